/*
 * Validates UTF-8 and trims Unicode white space from string views, all resting on one decoder that
 * rejects overlong forms, surrogates and code points above U+10FFFF by returning length 0.
 * Validation skips ASCII eight bytes at a time and decodes the rest; trimming decodes forward,
 * stopping at the first invalid byte at the start and keeping any invalid byte at the end.
 */
#include "util/text.hpp"

#include <cstdint>

namespace tavoro {

namespace {

// Decodes one UTF-8 sequence at `pos`; returns its length, or 0 when the bytes there are not valid UTF-8.
std::size_t decode(std::string_view s, std::size_t pos, char32_t& out) {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  // Callers pass pos < s.size(), so n is at least 1; each branch checks n before reading
  // continuation bytes.
  const std::size_t n = s.size() - pos;
  const unsigned char c0 = b(pos);
  if (c0 < 0x80) {
    out = c0;
    return 1;
  }
  auto cont = [&](std::size_t i) { return (b(i) & 0xC0) == 0x80; };
  // Lead bytes 0xC0 and 0xC1 are left out because they can only start overlong two-byte forms.
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    if (n < 2 || !cont(pos + 1)) return 0;
    out = (char32_t(c0 & 0x1F) << 6) | (b(pos + 1) & 0x3F);
    return 2;
  }
  if (c0 >= 0xE0 && c0 <= 0xEF) {
    if (n < 3 || !cont(pos + 1) || !cont(pos + 2)) return 0;
    const unsigned char c1 = b(pos + 1);
    if (c0 == 0xE0 && c1 < 0xA0) return 0;  // overlong
    if (c0 == 0xED && c1 > 0x9F) return 0;  // surrogates
    out = (char32_t(c0 & 0x0F) << 12) | (char32_t(c1 & 0x3F) << 6) | (b(pos + 2) & 0x3F);
    return 3;
  }
  if (c0 >= 0xF0 && c0 <= 0xF4) {
    if (n < 4 || !cont(pos + 1) || !cont(pos + 2) || !cont(pos + 3)) return 0;
    const unsigned char c1 = b(pos + 1);
    if (c0 == 0xF0 && c1 < 0x90) return 0;  // overlong
    if (c0 == 0xF4 && c1 > 0x8F) return 0;  // above U+10FFFF
    out = (char32_t(c0 & 0x07) << 18) | (char32_t(c1 & 0x3F) << 12) | (char32_t(b(pos + 2) & 0x3F) << 6) |
          (b(pos + 3) & 0x3F);
    return 4;
  }
  return 0;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Fast path over ASCII, eight bytes at a time.
    while (i + 8 <= text.size()) {
      std::uint64_t w;
      __builtin_memcpy(&w, text.data() + i, 8);
      // A set high bit in any of the eight bytes hands position i to the decoder, which then
      // handles that word byte by byte.
      if (w & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= text.size()) break;
    char32_t c;
    const std::size_t len = decode(text, i, c);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_start_unicode(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t c;
    const std::size_t len = decode(text, i, c);
    if (len == 0 || !is_unicode_white_space(c)) break;
    i += len;
  }
  return text.substr(i);
}

std::string_view trim_unicode(std::string_view text) {
  text = trim_start_unicode(text);
  // Walk forward remembering where the last non-space character ended.
  std::size_t i = 0, end = 0;
  while (i < text.size()) {
    char32_t c;
    std::size_t len = decode(text, i, c);
    // An invalid byte counts as one non-space byte, so it stays inside the result and the walk
    // goes on after it.
    if (len == 0) {
      len = 1;
      end = i + 1;
    } else if (!is_unicode_white_space(c)) {
      end = i + len;
    }
    i += len;
  }
  return text.substr(0, end);
}

}  // namespace tavoro
