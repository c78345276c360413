// SubstringSet: a fixed list of texts searched for in one pass over another text (an Aho-Corasick automaton).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavoro::quality {

class SubstringSet {
 public:
  // Each pattern carries a weight; a text repeated in the list is one pattern with the weights added up.
  struct Pattern {
    std::string text;
    std::uint64_t weight = 1;
  };
  explicit SubstringSet(const std::vector<Pattern>& patterns);

  // The sum of the weights of the patterns that occur in `text` at least once. The empty pattern occurs everywhere.
  // Not thread-safe: it keeps the marks of the last search.
  std::uint64_t weight_present(std::string_view text);

 private:
  static constexpr std::uint32_t root = 0;
  static constexpr std::uint32_t none = ~std::uint32_t{0};

  std::uint32_t next_state(std::uint32_t state, unsigned char byte) const;
  std::uint32_t edge(std::uint32_t state, unsigned char byte) const;  // goto only; none when absent

  // Node n's outgoing edges are edge_bytes/edge_targets[edge_begin[n], edge_begin[n + 1]), sorted by byte.
  std::vector<std::uint32_t> edge_begin_;
  std::vector<unsigned char> edge_bytes_;
  std::vector<std::uint32_t> edge_targets_;
  std::vector<std::uint32_t> root_next_;    // 256 entries: the root's transition for every byte
  std::vector<std::uint32_t> fail_;         // longest proper suffix that is a node
  std::vector<std::uint32_t> output_;       // nearest node on the fail chain (itself first) that ends a pattern
  std::vector<std::uint32_t> pattern_of_;   // pattern ended at a node, or none
  std::vector<std::uint64_t> weights_;      // by pattern
  std::vector<std::uint32_t> seen_;         // by pattern: the search that last found it
  std::uint32_t search_ = 0;
  std::uint64_t empty_weight_ = 0;
};

}  // namespace tavoro::quality
