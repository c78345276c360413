// The routes from the leaves up to owl:Thing: how many, their total length and the longest, without listing them.
#pragma once

#include <cstdint>
#include <vector>

#include "quality/class_hierarchy.hpp"

namespace tavoro::quality {

struct PathTotals {
  std::uint64_t num_paths = 0;            // stops at the largest 64-bit value instead of wrapping
  std::uint64_t sum_of_path_lengths = 0;  // likewise
  std::uint64_t max_depth = 0;            // 0 without routes

  friend bool operator==(const PathTotals&, const PathTotals&) = default;
};

// The totals of the walk that climbs from each leaf along direct parents, never entering a class twice on one route:
// a route ends at owl:Thing (`thing`), or at a class without parents, with one step more for the climb to
// owl:Thing; a route whose every next parent is already on it ends without counting.
//
// Each class's totals are worked out once and shared by every route through it, so the time is linear in the size
// of the parent lists. The exception is a group of classes that are each other's parents (equivalent classes):
// within such a group the routes depend on where they came from and are walked one by one.
PathTotals count_paths(const PositionLists& direct_parents, std::uint32_t thing,
                       const std::vector<std::uint32_t>& leaves);

}  // namespace tavoro::quality
