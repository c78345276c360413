// The parent graph is cut into strongly connected groups (Tarjan's algorithm, without recursion). A route never
// comes back to a group it has left, so the classes visited before a group play no part inside it: each class's
// totals are those of its parents, one step longer, and only inside a group of more than one class do the routes
// have to be followed one at a time with their own visited sets. owl:Thing ends every route, so its parents
// are never followed.
#include "quality/path_counts.hpp"

#include <algorithm>
#include <limits>

namespace tavoro::quality {

namespace {

constexpr std::uint64_t max_count = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint32_t unvisited = ~std::uint32_t{0};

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

// The strongly connected groups of the parent graph in Tarjan's order: a group comes after every group that its
// parents lead to. `group_of` gets each class's group number.
std::vector<std::vector<std::uint32_t>> parent_groups(const PositionLists& parents, std::uint32_t thing,
                                                      std::vector<std::uint32_t>& group_of) {
  const auto n = static_cast<std::uint32_t>(parents.size());
  std::vector<std::uint32_t> index(n, unvisited), low(n, 0);
  std::vector<std::uint8_t> on_stack(n, 0);
  std::vector<std::uint32_t> stack;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> frames;  // (class, next parent to look at)
  std::vector<std::vector<std::uint32_t>> groups;
  group_of.assign(n, unvisited);
  std::uint32_t counter = 0;
  auto out_edges = [&](std::uint32_t v) -> const std::vector<std::uint32_t>& {
    static const std::vector<std::uint32_t> none;
    return v == thing ? none : parents[v];
  };
  for (std::uint32_t start = 0; start < n; ++start) {
    if (index[start] != unvisited) continue;
    frames.emplace_back(start, 0);
    index[start] = low[start] = counter++;
    stack.push_back(start);
    on_stack[start] = 1;
    while (!frames.empty()) {
      auto& [v, next] = frames.back();
      const auto& edges = out_edges(v);
      if (next < edges.size()) {
        const std::uint32_t p = edges[next++];
        if (index[p] == unvisited) {
          index[p] = low[p] = counter++;
          stack.push_back(p);
          on_stack[p] = 1;
          frames.emplace_back(p, 0);
        } else if (on_stack[p]) {
          low[v] = std::min(low[v], index[p]);
        }
        continue;
      }
      const std::uint32_t done = v;
      frames.pop_back();
      if (!frames.empty()) low[frames.back().first] = std::min(low[frames.back().first], low[done]);
      if (low[done] != index[done]) continue;
      std::vector<std::uint32_t> group;
      std::uint32_t w;
      do {
        w = stack.back();
        stack.pop_back();
        on_stack[w] = 0;
        group_of[w] = static_cast<std::uint32_t>(groups.size());
        group.push_back(w);
      } while (w != done);
      groups.push_back(std::move(group));
    }
  }
  return groups;
}

// The routes from `entry`, a member of a group of several classes, walked one by one inside the group; a parent
// outside the group contributes its own totals.
Routes routes_through_group(std::uint32_t entry, const std::vector<std::uint32_t>& group, const PositionLists& parents,
                            std::uint32_t thing, const std::vector<std::uint32_t>& group_of,
                            const std::vector<Routes>& routes) {
  // Members by their place in the group, for the visited sets.
  std::vector<std::uint32_t> sorted = group;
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
  std::vector<std::uint32_t> group_of;
  const auto groups = parent_groups(direct_parents, thing, group_of);
  std::vector<Routes> routes(direct_parents.size());
  for (const auto& group : groups) {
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
