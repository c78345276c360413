// ComponentSet: an ontology as an unordered set of annotated components, and its by-kind view ComponentIndex.
#pragma once

#include <array>
#include <vector>

#include <boost/iterator/indirect_iterator.hpp>
#include <boost/unordered/unordered_set.hpp>

#include "owl2/hash.hpp"
#include "owl2/large_page_allocator.hpp"
#include "owl2/node_pool.hpp"
#include "owl2/model.hpp"

namespace owl2 {

struct ComponentIndex;
// Each member lives in a node of its own (from the node pool), so the table itself holds a pointer per bucket: a
// component is over a hundred bytes (its variant is as large as the largest kind), and a table holding them inline
// would be up to half empty after its last doubling.
using ComponentSet = boost::unordered_set<AnnotatedComponent, AnnotatedComponentHash, std::equal_to<AnnotatedComponent>,
                                         NodePoolAllocator<AnnotatedComponent>>;

// The components of one kind, in the structural order; a view into the set it was built from.
class ComponentGroup {
 public:
  using const_iterator = boost::indirect_iterator<std::vector<const AnnotatedComponent*>::const_iterator>;
  using iterator = const_iterator;

  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const AnnotatedComponent& operator[](std::size_t i) const { return *items_[i]; }
  const AnnotatedComponent& front() const { return *items_.front(); }

 private:
  friend ComponentIndex index_components_by_kind(const ComponentSet& set);
  friend class ComponentOrder;
  std::vector<const AnnotatedComponent*> items_;
};

// The components of one ontology grouped by kind, each group sorted by the structural order. It refers to the set
// it was built from, which must stay alive and unchanged while the index is used.
struct ComponentIndex {
  std::array<ComponentGroup, component_kind_count> by_kind;

  const ComponentGroup& of(ComponentKind k) const { return by_kind[static_cast<std::size_t>(k)]; }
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
