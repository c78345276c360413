// The automaton is built as a trie, given its failure links breadth first, and flattened into sorted edge arrays
// with a full transition row for the root, the state most searches return to.
#include "quality/substring_set.hpp"

#include <algorithm>
#include <deque>
#include <utility>

namespace tavoro::quality {

SubstringSet::SubstringSet(const std::vector<Pattern>& patterns) {
  // The trie, with unsorted edge lists while it grows.
  std::vector<std::vector<std::pair<unsigned char, std::uint32_t>>> children(1);
  pattern_of_.assign(1, none);
  for (const auto& p : patterns) {
    if (p.text.empty()) {
      empty_weight_ += p.weight;
      continue;
    }
    std::uint32_t node = root;
    for (unsigned char byte : p.text) {
      auto& list = children[node];
      auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == byte; });
      if (it != list.end()) {
        node = it->second;
        continue;
      }
      const auto fresh = static_cast<std::uint32_t>(children.size());
      list.emplace_back(byte, fresh);
      children.emplace_back();
      pattern_of_.push_back(none);
      node = fresh;
    }
    if (pattern_of_[node] == none) {
      pattern_of_[node] = static_cast<std::uint32_t>(weights_.size());
      weights_.push_back(0);
    }
    weights_[pattern_of_[node]] += p.weight;
  }
  seen_.assign(weights_.size(), 0);

  const std::size_t n = children.size();
  edge_begin_.assign(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    std::sort(children[i].begin(), children[i].end());
    edge_begin_[i + 1] = edge_begin_[i] + static_cast<std::uint32_t>(children[i].size());
  }
  edge_bytes_.reserve(edge_begin_[n]);
  edge_targets_.reserve(edge_begin_[n]);
  for (const auto& list : children)
    for (const auto& [byte, target] : list) {
      edge_bytes_.push_back(byte);
      edge_targets_.push_back(target);
    }
  root_next_.assign(256, root);
  for (const auto& [byte, target] : children[root]) root_next_[byte] = target;

  fail_.assign(n, root);
  output_.assign(n, none);
  std::deque<std::uint32_t> queue;
  for (const auto& [byte, target] : children[root]) queue.push_back(target);
  while (!queue.empty()) {
    const std::uint32_t node = queue.front();
    queue.pop_front();
    output_[node] = pattern_of_[node] != none ? node : output_[fail_[node]];
    for (const auto& [byte, target] : children[node]) {
      fail_[target] = next_state(fail_[node], byte);
      queue.push_back(target);
    }
  }
}

std::uint32_t SubstringSet::edge(std::uint32_t state, unsigned char byte) const {
  const auto first = edge_bytes_.begin() + edge_begin_[state];
  const auto last = edge_bytes_.begin() + edge_begin_[state + 1];
  const auto it = std::lower_bound(first, last, byte);
  if (it == last || *it != byte) return none;
  return edge_targets_[static_cast<std::size_t>(it - edge_bytes_.begin())];
}

std::uint32_t SubstringSet::next_state(std::uint32_t state, unsigned char byte) const {
  while (state != root) {
    const std::uint32_t target = edge(state, byte);
    if (target != none) return target;
    state = fail_[state];
  }
  return root_next_[byte];
}

std::uint64_t SubstringSet::weight_present(std::string_view text) {
  if (++search_ == 0) {  // the marks wrapped around: start them afresh
    std::fill(seen_.begin(), seen_.end(), 0);
    search_ = 1;
  }
  std::uint64_t total = empty_weight_;
  if (weights_.empty()) return total;
  std::uint32_t state = root;
  for (unsigned char byte : text) {
    state = next_state(state, byte);
    // Every pattern on the output chain ends here. A pattern already found in this text had its whole chain
    // walked then, so the walk stops at the first one seen.
    for (std::uint32_t node = output_[state]; node != none; node = output_[fail_[node]]) {
      const std::uint32_t p = pattern_of_[node];
      if (seen_[p] == search_) break;
      seen_[p] = search_;
      total += weights_[p];
    }
  }
  return total;
}

}  // namespace tavoro::quality
