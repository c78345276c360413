// The strongly connected components of a directed graph (Tarjan's algorithm), shared by the checks that look for
// cycles of superclasses and by the route counts of the quality evaluation. The walk keeps its own stack instead of
// recursing, so that long chains cannot exhaust the call stack; it is linear in nodes and edges.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace tavoro {

struct StrongComponents {
  // Every node, component by component, in Tarjan's order: a component comes after every component that its edges
  // lead to. The members of one component stand in the order the walk closed them.
  std::vector<std::uint32_t> members;
  // Where each component starts in `members`, and one more entry for the end.
  std::vector<std::size_t> starts{0};
  // Each node's component.
  std::vector<std::uint32_t> component_of;

  std::size_t size() const { return starts.size() - 1; }
  std::span<const std::uint32_t> component(std::size_t i) const {
    return std::span<const std::uint32_t>(members).subspan(starts[i], starts[i + 1] - starts[i]);
  }
};

// The graph has the nodes 0 to `node_count` - 1; `out_edges(v)` gives the range of nodes that v has edges to.
// Roots are taken in ascending order and edges in the order given.
template <class OutEdges>
StrongComponents strong_components(std::uint32_t node_count, const OutEdges& out_edges) {
  constexpr std::uint32_t unvisited = ~std::uint32_t{0};
  std::vector<std::uint32_t> index(node_count, unvisited), low(node_count, 0);
  std::vector<std::uint8_t> on_stack(node_count, 0);
  std::vector<std::uint32_t> stack;
  std::vector<std::pair<std::uint32_t, std::size_t>> frames;  // (node, next edge to look at)
  StrongComponents out;
  out.members.reserve(node_count);
  out.component_of.assign(node_count, unvisited);
  std::uint32_t counter = 0;
  auto enter = [&](std::uint32_t v) {
    index[v] = low[v] = counter++;
    stack.push_back(v);
    on_stack[v] = 1;
    frames.emplace_back(v, 0);
  };
  for (std::uint32_t root = 0; root < node_count; ++root) {
    if (index[root] != unvisited) continue;
    enter(root);
    while (!frames.empty()) {
      const auto [v, next] = frames.back();
      const auto& edges = out_edges(v);
      if (next < std::size(edges)) {
        ++frames.back().second;
        const std::uint32_t w = edges[next];
        if (index[w] == unvisited) {
          enter(w);
        } else if (on_stack[w]) {
          low[v] = std::min(low[v], index[w]);
        }
        continue;
      }
      frames.pop_back();
      if (!frames.empty()) low[frames.back().first] = std::min(low[frames.back().first], low[v]);
      if (low[v] != index[v]) continue;
      const auto number = static_cast<std::uint32_t>(out.size());
      std::uint32_t w;
      do {
        w = stack.back();
        stack.pop_back();
        on_stack[w] = 0;
        out.component_of[w] = number;
        out.members.push_back(w);
      } while (w != v);
      out.starts.push_back(out.members.size());
    }
  }
  return out;
}

}  // namespace tavoro
