// The parent graph is cut into strongly connected groups (Tarjan's algorithm, without recursion). A route never
// comes back to a group it has left, so the classes visited before a group play no part inside it: each class's
// totals are those of its parents, one step longer, and only inside a group of more than one class do the routes
// have to be followed one at a time with their own visited sets. owl:Thing ends every route, so its parents
// are never followed.
#include "quality/path_counts.hpp"

#include <algorithm>
#include <limits>
#include <span>

#include "util/strong_components.hpp"

namespace tavoro::quality {

namespace {

constexpr std::uint64_t max_count = std::numeric_limits<std::uint64_t>::max();

std::uint64_t add(std::uint64_t a, std::uint64_t b) { return a > max_count - b ? max_count : a + b; }
std::uint64_t multiply(std::uint64_t a, std::uint64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > max_count / b ? max_count : a * b;
}

// The totals of the routes from one class onward, counted from that class (length 0 there).
struct Routes {
  std::uint64_t count = 0;
  std::uint64_t length_sum = 0;
  std::uint64_t longest = 0;  // meaningful only when count > 0

  void add_routes(const Routes& r, std::uint64_t steps) {
    if (r.count == 0) return;
    longest = count == 0 ? r.longest + steps : std::max(longest, r.longest + steps);
    count = add(count, r.count);
    length_sum = add(length_sum, add(r.length_sum, multiply(r.count, steps)));
  }
  void add_route(std::uint64_t length) { add_routes(Routes{1, 0, 0}, length); }
};

// The routes from `entry`, a member of a group of several classes, walked one by one inside the group; a parent
// outside the group contributes its own totals.
Routes routes_through_group(std::uint32_t entry, std::span<const std::uint32_t> group, const PositionLists& parents,
                            std::uint32_t thing, const std::vector<std::uint32_t>& group_of,
                            const std::vector<Routes>& routes) {
  // Members by their place in the group, for the visited sets.
  std::vector<std::uint32_t> sorted(group.begin(), group.end());
  std::sort(sorted.begin(), sorted.end());
  auto member = [&](std::uint32_t v) {
    return static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), v) - sorted.begin());
  };
  struct Item {
    std::uint32_t v;
    std::uint64_t depth;
    std::vector<bool> visited;
  };
  Routes out;
  std::vector<Item> stack;
  stack.push_back({entry, 0, std::vector<bool>(sorted.size(), false)});
  stack.back().visited[member(entry)] = true;
  while (!stack.empty()) {
    Item item = std::move(stack.back());
    stack.pop_back();
    if (item.v == thing) {
      out.add_route(item.depth);
      continue;
    }
    if (parents[item.v].empty()) {
      out.add_route(item.depth + 1);
      continue;
    }
    for (std::uint32_t p : parents[item.v]) {
      if (group_of[p] != group_of[entry]) {
        out.add_routes(routes[p], item.depth + 1);
        continue;
      }
      const std::size_t m = member(p);
      if (item.visited[m]) continue;
      Item next{p, item.depth + 1, item.visited};
      next.visited[m] = true;
      stack.push_back(std::move(next));
    }
  }
  return out;
}

}  // namespace

PathTotals count_paths(const PositionLists& direct_parents, std::uint32_t thing,
                       const std::vector<std::uint32_t>& leaves) {
  // The groups come in Tarjan's order, each after the groups its parents lead to. owl:Thing's parents are not
  // followed.
  static const std::vector<std::uint32_t> no_parents;
  const auto groups = strong_components(static_cast<std::uint32_t>(direct_parents.size()),
                                        [&](std::uint32_t v) -> const std::vector<std::uint32_t>& {
                                          return v == thing ? no_parents : direct_parents[v];
                                        });
  const std::vector<std::uint32_t>& group_of = groups.component_of;
  std::vector<Routes> routes(direct_parents.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const auto group = groups.component(g);
    if (group.size() > 1) {
      for (std::uint32_t v : group) routes[v] = routes_through_group(v, group, direct_parents, thing, group_of, routes);
      continue;
    }
    const std::uint32_t v = group.front();
    Routes& r = routes[v];
    if (v == thing) {
      r.add_route(0);
    } else if (direct_parents[v].empty()) {
      r.add_route(1);
    } else {
      // A class that is its own parent is already on every route that reaches it.
      for (std::uint32_t p : direct_parents[v])
        if (p != v) r.add_routes(routes[p], 1);
    }
  }
  PathTotals totals;
  Routes all;
  for (std::uint32_t leaf : leaves) all.add_routes(routes[leaf], 0);
  totals.num_paths = all.count;
  totals.sum_of_path_lengths = all.length_sum;
  totals.max_depth = all.count > 0 ? all.longest : 0;
  return totals;
}

}  // namespace tavoro::quality
