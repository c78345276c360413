/*
 * Implements the multibyte half of the decoder, plus the encoder, validator and repair built on
 * it. lead_byte gives a lead's length and the allowed range of its second byte. That one range
 * check rejects overlong forms, surrogates and values above U+10FFFF. find_invalid_utf8 and
 * to_valid_utf8 both walk the text with decode_utf8, so they share its one-byte step on bad input.
 */
#include "unicode/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace unicode {

LeadByte lead_byte(unsigned char b0) {
  const auto byte = [](unsigned v) { return static_cast<unsigned char>(v); };
  if (b0 >= 0xC2 && b0 <= 0xDF) return {2, 0x80, 0xBF};
  // After E0 the second byte must be at least A0, since lower values would be overlong. After ED
  // it must be at most 9F, since higher values encode surrogates.
  if (b0 >= 0xE0 && b0 <= 0xEF) return {3, byte(b0 == 0xE0 ? 0xA0 : 0x80), byte(b0 == 0xED ? 0x9F : 0xBF)};
  // After F0 the second byte must be at least 90, which excludes overlong forms. After F4 it must
  // be at most 8F, which keeps the value at most U+10FFFF.
  if (b0 >= 0xF0 && b0 <= 0xF4) return {4, byte(b0 == 0xF0 ? 0x90 : 0x80), byte(b0 == 0xF4 ? 0x8F : 0xBF)};
  return {0, 0, 0};
}

namespace detail {

char32_t decode_utf8_multibyte(std::string_view s, std::size_t& i) {
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char b0 = at(0);
  const std::size_t left = s.size() - i;
  // Only the lead and the second byte need a range check; the rest are plain continuation bytes.
  const auto [len, lo, hi] = lead_byte(b0);
  // left < len is tested before at(1), so a lead at the very end is never read past.
  if (len == 0 || left < len || at(1) < lo || at(1) > hi) {
    ++i;
    return kInvalid;
  }
  // 0x7F >> len keeps the lead's payload bits: 0x1F for length 2, 0x0F for 3, 0x07 for 4.
  char32_t c = b0 & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    if ((at(k) & 0xC0) != 0x80) {
      // Only the lead is consumed, so the offending byte starts the next decode.
      ++i;
      return kInvalid;
    }
    c = (c << 6) | (at(k) & 0x3F);
  }
  i += len;
  return c;
}

}  // namespace detail

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // For example, 0x20AC gives E2, then 0x82 from bits 6 to 11, then 0xAC.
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

std::size_t find_invalid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    // ASCII eight bytes at a time: most of the text this library sees is ASCII.
    while (i + 8 <= s.size()) {
      std::uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      // Any high bit stops the fast path, and that word is then decoded sequence by sequence from
      // i.
      if (w & 0x8080808080808080ULL) break;
      i += 8;
    }
    // The word loop can end exactly at the end, and decode_utf8 needs i below s.size().
    if (i >= s.size()) break;
    const std::size_t start = i;
    if (decode_utf8(s, i) == kInvalid) return start;
  }
  return std::string_view::npos;
}

std::string to_valid_utf8(std::string_view s) {
  std::string out;
  // This fits valid input exactly; each rejected byte adds two bytes more.
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t start = i;
    if (decode_utf8(s, i) == kInvalid)
      out += "\xEF\xBF\xBD";
    else
      out.append(s.substr(start, i - start));
  }
  return out;
}

}  // namespace unicode
