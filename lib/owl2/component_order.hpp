// ComponentOrder: the by-kind, sorted view of one ComponentSet, kept in step with the edits made through it, so that
// writing the set after an edit costs a write and not a sort.
//
// The view points at the set's members, which live in nodes of their own and so stay where they are while the table
// regrows. It is in step with the set while the set's stamp is the one recorded when the view was last brought in
// step: any change made to the set by other means renews the stamp, and the view is then rebuilt by a sort, so the
// view is never wrong, only sometimes slow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "owl2/component_set.hpp"

namespace owl2 {

class ComponentOrder {
 public:
  // The view of `set`, rebuilt first when it is not in step with it.
  const ComponentIndex& index_of(const ComponentSet& set);

  // insert_component and remove_component for each component in turn, keeping the view in step; the number of
  // components that were added (or removed). `changed`, when given, receives those components as the set holds
  // them, so that a caller can take the edit back.
  std::size_t insert(ComponentSet& set, std::span<const AnnotatedComponent> components,
                     std::vector<AnnotatedComponent>* changed = nullptr);
  std::size_t remove(ComponentSet& set, std::span<const AnnotatedComponent> components,
                     std::vector<AnnotatedComponent>* changed = nullptr);

  // Drops the view; the next index_of rebuilds it.
  void forget() { built_ = false; }

 private:
  // Whether the view was last brought in step with `set` as it is now.
  bool matches(const ComponentSet& set) const { return built_ && stamp_ == set.stamp(); }
  void rebuild(const ComponentSet& set);

  ComponentIndex index_;
  bool built_ = false;
  std::uint64_t stamp_ = 0;
};

}  // namespace owl2
