// The route walk exactly as the report defines it, one route at a time: the reference the shared counts are held to.
#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

#include "quality/class_hierarchy.hpp"
#include "quality/path_counts.hpp"

namespace tavoro::quality::testing {

inline PathTotals literal_path_walk(const PositionLists& parents, std::uint32_t thing,
                                    const std::vector<std::uint32_t>& leaves) {
  PathTotals t;
  auto count = [&](std::uint64_t n) {
    ++t.num_paths;
    t.sum_of_path_lengths += n;
    t.max_depth = std::max(t.max_depth, n);
  };
  for (std::uint32_t leaf : leaves) {
    std::vector<std::tuple<std::uint64_t, std::uint32_t, std::set<std::uint32_t>>> stack{{0, leaf, {}}};
    while (!stack.empty()) {
      auto [length, id, visited] = std::move(stack.back());
      stack.pop_back();
      if (id == thing) {
        count(length);
      } else if (parents[id].empty()) {
        count(length + 1);
      } else {
        for (std::uint32_t p : parents[id]) {
          if (visited.contains(p)) continue;
          auto next = visited;
          next.insert(p);
          stack.emplace_back(length + 1, p, std::move(next));
        }
      }
    }
  }
  return t;
}

}  // namespace tavoro::quality::testing
