// Children, leaves, multi-parent classes and the sums over them.
#include "quality/class_hierarchy.hpp"

namespace tavoro::quality {

// Each x marks its known subsumers, then every known subsumer of a marked t that is itself marked is removed: the
// pairs (s, t) of the definition, found through t's list rather than tested one by one.
PositionLists reduce_to_direct_parents(const PositionLists& known) {
  constexpr std::uint32_t nobody = ~std::uint32_t{0};
  const auto n = static_cast<std::uint32_t>(known.size());
  PositionLists parents(n);
  std::vector<std::uint32_t> known_to(n, nobody);     // s -> the last x with s among x's known subsumers
  std::vector<std::uint32_t> removed_for(n, nobody);  // s -> the last x whose candidates s dropped out of
  for (std::uint32_t x = 0; x < n; ++x) {
    for (std::uint32_t s : known[x]) known_to[s] = x;
    for (std::uint32_t t : known[x])
      for (std::uint32_t s : known[t])
        if (known_to[s] == x && s != t) removed_for[s] = x;
    for (std::uint32_t s : known[x])
      if (removed_for[s] != x) parents[x].push_back(s);
  }
  return parents;
}

PositionLists collect_direct_children(const PositionLists& direct_parents) {
  PositionLists children(direct_parents.size());
  for (std::uint32_t x = 0; x < direct_parents.size(); ++x)
    for (std::uint32_t p : direct_parents[x]) children[p].push_back(x);
  return children;
}

std::vector<std::uint32_t> collect_leaf_ids(const ClassHierarchy& hierarchy) {
  std::vector<std::uint32_t> leaves;
  for (std::uint32_t x = 0; x < hierarchy.direct_children.size(); ++x)
    if (x != thing_position && hierarchy.direct_children[x].empty()) leaves.push_back(x);
  return leaves;
}

std::vector<std::uint32_t> collect_multi_parent_ids(const ClassHierarchy& hierarchy) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t x = 0; x < hierarchy.direct_parents.size(); ++x)
    if (x != thing_position && hierarchy.direct_parents[x].size() > 1) out.push_back(x);
  return out;
}

void count_hierarchy_relations(const ClassHierarchy& hierarchy, const std::vector<std::uint32_t>& leaves,
                               BasicMetrics& metrics) {
  const auto& parents = hierarchy.direct_parents;
  const auto& children = hierarchy.direct_children;
  metrics.num_leaf_classes = leaves.size();
  for (std::uint32_t x = 0; x < parents.size(); ++x) {
    metrics.sum_of_class_relationships += children[x].size();
    if (x != thing_position) metrics.sum_of_direct_ancestors += parents[x].size();
  }
  for (std::uint32_t leaf : leaves) metrics.sum_of_direct_ancestors_of_leaves += parents[leaf].size();
  if (!children.empty()) metrics.sum_of_thing_relationships = children[thing_position].size();
  for (std::uint32_t x : collect_multi_parent_ids(hierarchy)) {
    ++metrics.num_multi_parent_classes;
    metrics.sum_of_ancestors_of_multi_parent_classes += parents[x].size();
  }
}

}  // namespace tavoro::quality
