// ComponentSet: an ontology as an unordered set of annotated components, and its by-kind view ComponentIndex.
#pragma once

#include <array>
#include <vector>

#include <boost/unordered/unordered_flat_set.hpp>

#include "owl2/hash.hpp"
#include "owl2/model.hpp"

namespace owl2 {

using ComponentSet = boost::unordered_flat_set<AnnotatedComponent, AnnotatedComponentHash>;

// The components of one ontology grouped by kind; each group sorted by the structural order.
struct ComponentIndex {
  std::array<std::vector<AnnotatedComponent>, component_kind_count> by_kind;

  const std::vector<AnnotatedComponent>& of(ComponentKind k) const { return by_kind[static_cast<std::size_t>(k)]; }
};

// Inserts `c`; false when an equal component was already there.
bool insert_component(ComponentSet& set, AnnotatedComponent c);
// Removes the component equal to `c` (annotations included); false when there was none.
bool remove_component(ComponentSet& set, const AnnotatedComponent& c);
ComponentSet clone_component_set(const ComponentSet& set);
void clear_component_set(ComponentSet& set);
ComponentIndex index_components_by_kind(const ComponentSet& set);

// The ontology ID component of the set, if any.
const OntologyID* find_ontology_id(const ComponentSet& set);

}  // namespace owl2
