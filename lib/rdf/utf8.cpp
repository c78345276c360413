/*
 * Decodes and validates one UTF-8 character at a time, and encodes a code point as one to four
 * bytes; each rejected sequence advances the index by just one byte.
 */
#include "rdf/utf8.hpp"

namespace rdf {

std::uint32_t decode_utf8(std::string_view s, std::size_t& i) {
  constexpr std::uint32_t bad = kBadUtf8;
  auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  // Count of continuation bytes the lead byte announces; a lead of 0x80–0xBF is itself a
  // continuation byte, so n becomes -1.
  int n = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
  if (n < 0 || b0 > 0xF4) {
    ++i;
    return bad;
  }
  // Keeps only the lead byte's payload bits: 0x1F for n=1, 0x0F for n=2, 0x07 for n=3.
  std::uint32_t c = b0 & (0x3F >> n);
  for (int k = 1; k <= n; ++k) {
    if (i + static_cast<std::size_t>(k) >= s.size()) {
      ++i;
      return bad;
    }
    auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return bad;
    }
    c = (c << 6) | (b & 0x3F);
  }
  static constexpr std::uint32_t min_for_length[] = {0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms, e.g. C0 80 decodes to 0, below the 0x80 a two-byte form needs.
  if (c < min_for_length[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return bad;
  }
  i += static_cast<std::size_t>(n) + 1;
  return c;
}

void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace rdf
