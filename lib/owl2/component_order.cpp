/*
 * Keeps the sorted by-kind view of a component set in step with edits made through it. Insert and
 * remove splice member pointers into the sorted groups while the view's recorded stamp still
 * matches the set. Once it stops matching, they leave the view marked unbuilt, so that index_of
 * rebuilds it by a full sort.
 */
#include "owl2/component_order.hpp"

#include <algorithm>

namespace owl2 {

namespace {

bool less(const AnnotatedComponent* a, const AnnotatedComponent* b) { return *a < *b; }

}  // namespace

void ComponentOrder::rebuild(const ComponentSet& set) {
  index_ = index_components_by_kind(set);
  built_ = true;
  stamp_ = set.stamp();
}

const ComponentIndex& ComponentOrder::index_of(const ComponentSet& set) {
  if (!matches(set)) rebuild(set);
  return index_;
}

std::size_t ComponentOrder::insert(ComponentSet& set, std::span<const AnnotatedComponent> components,
                                   std::vector<AnnotatedComponent>* changed) {
  // Taken before the loop because every insert renews the set's stamp; only the state before the
  // edits tells whether the view was in step.
  bool in_step = matches(set);
  std::size_t added = 0;
  for (const auto& given : components) {
    AnnotatedComponent c = given;
    normalize_component(c);
    auto [it, inserted] = set.insert(std::move(c));
    if (!inserted) continue;
    ++added;
    if (changed) changed->push_back(*it);
    // Members live in nodes of their own, so a regrowth of the table moves none of them and the view stays valid.
    if (!in_step) continue;
    auto& items = index_.by_kind[it->component.index()].items_;
    // upper_bound keeps the group sorted; the new member equals no other member, so it has exactly
    // one place.
    items.insert(std::upper_bound(items.begin(), items.end(), &*it, less), &*it);
  }
  if (in_step) stamp_ = set.stamp();
  // A view found out of step stays unbuilt even though some pointers were inserted, and index_of
  // rebuilds it.
  built_ = in_step;
  return added;
}

std::size_t ComponentOrder::remove(ComponentSet& set, std::span<const AnnotatedComponent> components,
                                   std::vector<AnnotatedComponent>* changed) {
  bool in_step = matches(set);
  std::size_t removed = 0;
  for (const auto& given : components) {
    AnnotatedComponent c = given;
    normalize_component(c);
    auto it = set.find(c);
    if (it == set.end()) continue;
    ++removed;
    if (in_step) {
      auto& items = index_.by_kind[it->component.index()].items_;
      auto at = std::lower_bound(items.begin(), items.end(), &*it, less);
      if (at != items.end() && *at == &*it) {
        items.erase(at);
      } else {
        // A member missing from where the view should hold it means the view no longer matches the
        // set; it is left for a rebuild.
        in_step = false;
      }
    }
    // Copied out before erase frees the member the iterator points at.
    if (changed) changed->push_back(*it);
    set.erase(it);
  }
  // Erasing moves no other member.
  if (in_step) stamp_ = set.stamp();
  built_ = in_step;
  return removed;
}

}  // namespace owl2
