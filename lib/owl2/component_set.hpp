// ComponentSet: an ontology as an unordered set of annotated components, and its by-kind view ComponentIndex.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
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
using ComponentTable = boost::unordered_set<AnnotatedComponent, AnnotatedComponentHash,
                                            std::equal_to<AnnotatedComponent>, NodePoolAllocator<AnnotatedComponent>>;

// The set of an ontology's components. It is the table above with a stamp that every change renews: no two states
// of any two sets share a stamp, so a view of the members (which stay where they are until erased) knows it is
// still in step when the stamp is the one it was built at.
class ComponentSet : private ComponentTable {
 public:
  using Table = ComponentTable;
  using Table::const_iterator, Table::iterator, Table::value_type, Table::key_type, Table::size_type,
      Table::node_type, Table::insert_return_type;
  using Table::begin, Table::end, Table::cbegin, Table::cend, Table::size, Table::empty, Table::find,
      Table::contains, Table::count, Table::reserve, Table::rehash, Table::bucket_count, Table::load_factor;

  ComponentSet() = default;
  ComponentSet(const ComponentSet& other) : Table(other) {}
  ComponentSet(ComponentSet&& other) noexcept : Table(std::move(other)) { other.touch(); }
  ComponentSet& operator=(const ComponentSet& other) {
    Table::operator=(other);
    touch();
    return *this;
  }
  ComponentSet& operator=(ComponentSet&& other) noexcept {
    Table::operator=(std::move(other));
    touch();
    other.touch();
    return *this;
  }

  // What the set is now: a stamp that no other state of any set has.
  std::uint64_t stamp() const { return stamp_; }

  template <class... A>
  auto insert(A&&... a) {
    touch();
    return Table::insert(std::forward<A>(a)...);
  }
  template <class... A>
  auto emplace(A&&... a) {
    touch();
    return Table::emplace(std::forward<A>(a)...);
  }
  template <class... A>
  auto erase(A&&... a) {
    touch();
    return Table::erase(std::forward<A>(a)...);
  }
  template <class... A>
  auto extract(A&&... a) {
    touch();
    return Table::extract(std::forward<A>(a)...);
  }
  void clear() {
    touch();
    Table::clear();
  }
  void swap(ComponentSet& other) noexcept {
    Table::swap(other);
    touch();
    other.touch();
  }
  friend void swap(ComponentSet& a, ComponentSet& b) noexcept { a.swap(b); }
  template <class Pred>
  friend size_type erase_if(ComponentSet& set, Pred pred) {
    set.touch();
    return boost::unordered::erase_if(static_cast<Table&>(set), pred);
  }
  friend bool operator==(const ComponentSet& a, const ComponentSet& b) {
    return static_cast<const Table&>(a) == static_cast<const Table&>(b);
  }

 private:
  static std::uint64_t next_stamp() noexcept;
  void touch() noexcept { stamp_ = next_stamp(); }

  std::uint64_t stamp_ = next_stamp();
};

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
