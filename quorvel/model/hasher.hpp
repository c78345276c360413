// The reasoner's one hash function: fixed constants, no seed, so every table built from it depends only on what it
// holds, never on the process.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quorvel {

class Hasher {
 public:
  static constexpr std::uint64_t multiplier = 0xf1357aea2e62a9c5ULL;
  static constexpr int rotation = 26;

  constexpr void word(std::uint64_t w) { h_ = (h_ + w) * multiplier; }

  // Bytes go in eight at a time (little-endian), the tail zero-padded, then the length, so that texts that differ
  // only in trailing zero bytes still differ.
  void bytes(std::string_view s) {
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      std::uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      word(w);
    }
    if (i < s.size()) {
      std::uint64_t w = 0;
      std::memcpy(&w, s.data() + i, s.size() - i);
      word(w);
    }
    word(s.size());
  }

  constexpr std::uint64_t finish() const { return std::rotl(h_, rotation); }

 private:
  std::uint64_t h_ = 0;
};

constexpr std::uint64_t hash_word(std::uint64_t w) {
  Hasher h;
  h.word(w);
  return h.finish();
}

}  // namespace quorvel
