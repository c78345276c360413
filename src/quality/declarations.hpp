// The told part of the evaluation: what an ontology declares and the counts read straight off its components.
#pragma once

#include <cstddef>
#include <cstdint>

#include <boost/unordered/unordered_flat_set.hpp>

#include "owl2/component_set.hpp"

namespace tavoro::quality {

struct IriHash {
  std::size_t operator()(const owl2::Iri& iri) const { return iri.hash(); }
};
using IriSet = boost::unordered_flat_set<owl2::Iri, IriHash>;

struct DeclaredEntities {
  IriSet class_iris;             // declared classes, owl:Thing and owl:Nothing left out
  IriSet object_property_iris;   // a property declared twice is here once
  IriSet data_property_iris;
  std::uint64_t num_instances = 0;          // declaration components: repeats with other annotations count again
  std::uint64_t num_object_properties = 0;
  std::uint64_t num_data_properties = 0;
};

DeclaredEntities collect_declared_entities(const owl2::ComponentSet& components);

struct ToldCounts {
  std::uint64_t sum_of_annotations = 0;    // rdfs:label and rdfs:comment assertions on a declared class
  std::uint64_t sum_of_attributes = 0;     // ObjectPropertyDomain and DataPropertyDomain axioms
  std::uint64_t told_subclass_count = 0;   // SubClassOf(A B) of declared A and declared B or owl:Thing
};

ToldCounts count_told_facts(const owl2::ComponentSet& components, const IriSet& class_iris);

}  // namespace tavoro::quality
