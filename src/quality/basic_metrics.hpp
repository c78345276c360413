// BasicMetrics: the seventeen counts of an ontology that the OQuaRE metrics are computed from.
#pragma once

#include <cstdint>

namespace tavoro::quality {

// The field order is the order of the report's keys, which are the field names.
struct BasicMetrics {
  std::uint64_t num_classes = 0;                  // distinct declared class IRIs, owl:Thing and owl:Nothing left out
  std::uint64_t num_leaf_classes = 0;             // classes without direct children
  std::uint64_t num_paths = 0;                    // routes from a leaf up to owl:Thing
  std::uint64_t num_instances = 0;                // named-individual declarations
  std::uint64_t num_object_properties = 0;        // object-property declarations
  std::uint64_t num_data_properties = 0;          // data-property declarations
  std::uint64_t max_depth = 0;                    // longest route; 0 without routes
  std::uint64_t sum_of_path_lengths = 0;          // lengths of all routes added up
  std::uint64_t sum_of_annotations = 0;           // rdfs:label and rdfs:comment assertions on declared classes
  std::uint64_t sum_of_attributes = 0;            // object- and data-property domain axioms
  std::uint64_t sum_of_class_relationships = 0;   // direct children of every class, owl:Thing included
  std::uint64_t sum_of_direct_ancestors = 0;      // direct parents of every class but owl:Thing
  std::uint64_t sum_of_direct_ancestors_of_leaves = 0;
  std::uint64_t sum_of_thing_relationships = 0;   // direct children of owl:Thing
  std::uint64_t num_multi_parent_classes = 0;     // classes with more than one direct parent
  std::uint64_t sum_of_ancestors_of_multi_parent_classes = 0;
  std::uint64_t num_property_usages = 0;          // mentions of declared properties beyond their declarations

  friend bool operator==(const BasicMetrics&, const BasicMetrics&) = default;
};

}  // namespace tavoro::quality
