// Children, leaves, multi-parent classes and the sums over them.
#include "quality/class_hierarchy.hpp"

namespace tavoro::quality {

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
