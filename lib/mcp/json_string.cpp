#include "mcp/json_string.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#include "unicode/utf8.hpp"

namespace mcp {

namespace {

static_assert(std::endian::native == std::endian::little, "the word scan takes the first byte as the lowest");

constexpr std::uint64_t ones = 0x0101010101010101ULL;
constexpr std::uint64_t highs = 0x8080808080808080ULL;
constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;

// Byte masks of a word: the high bit of each byte that qualifies, exact for every byte (no carry crosses a byte),
// so that they can be counted.
constexpr std::uint64_t zero_bytes(std::uint64_t v) { return ~(((v & low7) + low7) | v) & highs; }
constexpr std::uint64_t bytes_equal(std::uint64_t w, unsigned char c) { return zero_bytes(w ^ (c * ones)); }
constexpr std::uint64_t control_bytes(std::uint64_t w) { return ~(((w & low7) + 0x60 * ones) | w) & highs; }
// Bytes written as two: a quote, a backslash, a control character (the few that are not are handled one by one).
constexpr std::uint64_t escaped_bytes(std::uint64_t w) {
  return bytes_equal(w, '"') | bytes_equal(w, '\\') | control_bytes(w);
}
// How many bytes a mask flags (a multiplication sums the flags into the top byte; this build has no popcount
// instruction).
constexpr std::size_t flagged(std::uint64_t mask) { return static_cast<std::size_t>(((mask >> 7) * ones) >> 56); }
// The bytes before the k-th (k < 8).
constexpr std::uint64_t below(unsigned k) { return (std::uint64_t{1} << (8 * k)) - 1; }

std::uint64_t load_word(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

constexpr bool is_special(unsigned char c) { return c < 0x20 || c == '"' || c == '\\' || c >= 0x80; }
// The bytes an ASCII character gains when written: one for the short escapes, five for \u00xx.
constexpr unsigned escape_gain(unsigned char c) {
  if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t') return 1;
  return c < 0x20 ? 5 : 0;
}

// How many bytes of an ill-formed sequence one U+FFFD replaces: the lead and those continuation bytes that still
// begin a well-formed sequence (the ranges of RFC 3629's table), at least one byte and at most three.
std::size_t ill_formed_length(const unsigned char* p, std::size_t left) {
  const auto [len, lo, hi] = unicode::lead_byte(p[0]);
  if (len == 0 || left < 2 || p[1] < lo || p[1] > hi) return 1;
  std::size_t k = 2;
  while (k < len && k < left && (p[k] & 0xC0) == 0x80) ++k;
  return k;
}

// Advances i past the non-ASCII character at s[i]; false for an ill-formed sequence, which is written as U+FFFD.
bool step_non_ascii(std::string_view s, std::size_t& i) {
  const std::size_t start = i;
  if (unicode::decode_utf8(s, i) != unicode::kInvalid) return true;
  i = start + ill_formed_length(reinterpret_cast<const unsigned char*>(s.data()) + start, s.size() - start);
  return false;
}

void count_one(std::string_view s, std::size_t& i, std::size_t& size) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    size += escape_gain(c);
    ++i;
    return;
  }
  const std::size_t start = i;
  if (!step_non_ascii(s, i)) size = size + 3 - (i - start);
}

char* put(char* at, const char* p, std::size_t n) {
  std::memcpy(at, p, n);
  return at + n;
}

char* put_escape(char* at, unsigned char c) {
  switch (c) {
    case '"': return put(at, "\\\"", 2);
    case '\\': return put(at, "\\\\", 2);
    case '\b': return put(at, "\\b", 2);
    case '\f': return put(at, "\\f", 2);
    case '\n': return put(at, "\\n", 2);
    case '\r': return put(at, "\\r", 2);
    case '\t': return put(at, "\\t", 2);
    default: {
      constexpr const char* hex = "0123456789abcdef";
      const char text[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
      return put(at, text, 6);
    }
  }
}

// Writes the special byte or character at s[i] (at most six bytes); false, writing nothing, for a sequence that
// the end of s cuts short when the string goes on.
bool put_one(std::string_view s, std::size_t& i, char*& at, bool more) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    at = put_escape(at, c);
    ++i;
    return true;
  }
  if (more && unicode::lead_byte(c).length > s.size() - i) return false;
  const std::size_t start = i;
  at = step_non_ascii(s, i) ? put(at, s.data() + start, i - start) : put(at, "\xEF\xBF\xBD", 3);
  return true;
}

}  // namespace

std::size_t json_string_size(std::string_view s) {
  std::size_t size = s.size() + 2;
  std::size_t i = 0;
  while (i + 8 <= s.size()) {
    const std::uint64_t w = load_word(s.data() + i);
    const std::uint64_t escaped = escaped_bytes(w);
    // Non-ASCII bytes and the control characters other than a line feed are counted one by one.
    const std::uint64_t irregular = (w & highs) | (control_bytes(w) & ~bytes_equal(w, '\n'));
    if (irregular == 0) {
      size += flagged(escaped);
      i += 8;
      continue;
    }
    const unsigned k = static_cast<unsigned>(std::countr_zero(irregular)) / 8;
    size += flagged(escaped & below(k));
    i += k;
    count_one(s, i, size);
  }
  while (i < s.size()) count_one(s, i, size);
  return size;
}

// Words are stored whole and the position then moves by the bytes that belong to the text, so each step needs the
// room of a word.
EscapeStep escape_json_bytes(std::string_view s, std::size_t i, char* at, const char* limit, bool more) {
  const char* d = s.data();
  const std::size_t n = s.size();
  while (i < n && static_cast<std::size_t>(limit - at) >= escape_step_room) {
    if (i + 8 <= n) {
      const std::uint64_t w = load_word(d + i);
      std::memcpy(at, &w, 8);
      const std::uint64_t special = escaped_bytes(w) | (w & highs);
      if (special == 0) {
        at += 8;
        i += 8;
        continue;
      }
      const unsigned k = static_cast<unsigned>(std::countr_zero(special)) / 8;
      at += k;
      i += k;
      if (static_cast<std::size_t>(limit - at) < escape_step_room) break;
    } else if (!is_special(static_cast<unsigned char>(d[i]))) {
      *at++ = d[i++];
      continue;
    }
    if (!put_one(s, i, at, more)) break;
  }
  return {i, at};
}

void append_json_escaped(std::string_view s, std::string& out) {
  // Room for the worst case (every byte a \u00xx) and a word's slack; the text takes what it needs of it.
  const std::size_t old = out.size();
  out.resize_and_overwrite(old + 6 * s.size() + escape_step_room, [&](char* data, std::size_t size) {
    return static_cast<std::size_t>(escape_json_bytes(s, 0, data + old, data + size, false).written - data);
  });
}

void append_json_string(std::string_view s, std::string& out) {
  out.push_back('"');
  append_json_escaped(s, out);
  out.push_back('"');
}

}  // namespace mcp
