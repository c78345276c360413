#include "mcp/json_text.hpp"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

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

// Counts the text; the counting pass and the writing pass make the same decisions, so the size counted is the
// size written.
struct Counter {
  std::size_t size = 0;
  void put(char) { ++size; }
  void put(const char*, std::size_t n) { size += n; }
  void put(std::string_view s) { size += s.size(); }

  void put_string(std::string_view s) {
    size += s.size() + 2;
    const auto* d = reinterpret_cast<const unsigned char*>(s.data());
    std::size_t i = 0;
    while (i + 8 <= s.size()) {
      std::uint64_t w;
      std::memcpy(&w, d + i, 8);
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
      count_one(s, i);
    }
    while (i < s.size()) count_one(s, i);
  }

  void count_one(std::string_view s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      size += escape_gain(c);
      ++i;
      return;
    }
    const std::size_t start = i;
    if (!step_non_ascii(s, i)) size = size + 3 - (i - start);
  }
};

// Writes the text into storage of the counted size and some slack: words are stored whole and the position then
// moves by the bytes that belong to the text. A write past the storage would mean that the count was wrong; it is
// stopped before it happens.
struct Cursor {
  char* at;
  char* limit;

  void room(std::size_t n) const {
    if (static_cast<std::size_t>(limit - at) < n) std::abort();
  }
  void put(char c) {
    room(1);
    *at++ = c;
  }
  void put(const char* p, std::size_t n) {
    room(n);
    std::memcpy(at, p, n);
    at += n;
  }
  void put(std::string_view s) { put(s.data(), s.size()); }

  void put_string(std::string_view s) {
    put('"');
    const char* d = s.data();
    std::size_t i = 0;
    while (i + 8 <= s.size()) {
      std::uint64_t w;
      std::memcpy(&w, d + i, 8);
      room(8);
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
      put_one(s, i);
    }
    while (i < s.size()) {
      if (is_special(static_cast<unsigned char>(d[i]))) {
        put_one(s, i);
      } else {
        put(d[i++]);
      }
    }
    put('"');
  }

  void put_one(std::string_view s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      put_escape(c);
      ++i;
      return;
    }
    const std::size_t start = i;
    if (step_non_ascii(s, i)) {
      put(s.data() + start, i - start);
    } else {
      put("\xEF\xBF\xBD", 3);
    }
  }

  void put_escape(unsigned char c) {
    switch (c) {
      case '"': put("\\\"", 2); return;
      case '\\': put("\\\\", 2); return;
      case '\b': put("\\b", 2); return;
      case '\f': put("\\f", 2); return;
      case '\n': put("\\n", 2); return;
      case '\r': put("\\r", 2); return;
      case '\t': put("\\t", 2); return;
      default: {
        constexpr const char* hex = "0123456789abcdef";
        const char text[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
        put(text, 6);
      }
    }
  }
};

template <typename Out, typename Number>
void put_number(Number n, Out& out) {
  char text[24];
  const auto [last, ec] = std::to_chars(text, text + sizeof text, n);
  out.put(text, static_cast<std::size_t>(last - text));
}

template <typename Out>
void put_value(const Json& j, Out& out) {
  using Kind = Json::value_t;
  switch (j.type()) {
    case Kind::object: {
      out.put('{');
      bool first = true;
      for (const auto& [key, value] : j.get_ref<const Json::object_t&>()) {
        if (!first) out.put(',');
        first = false;
        out.put_string(key);
        out.put(':');
        put_value(value, out);
      }
      out.put('}');
      return;
    }
    case Kind::array: {
      out.put('[');
      bool first = true;
      for (const auto& value : j.get_ref<const Json::array_t&>()) {
        if (!first) out.put(',');
        first = false;
        put_value(value, out);
      }
      out.put(']');
      return;
    }
    case Kind::string: out.put_string(j.get_ref<const Json::string_t&>()); return;
    case Kind::boolean: out.put(j.get<bool>() ? std::string_view("true") : std::string_view("false")); return;
    case Kind::null: out.put(std::string_view("null")); return;
    case Kind::number_integer: put_number(j.get<Json::number_integer_t>(), out); return;
    case Kind::number_unsigned: put_number(j.get<Json::number_unsigned_t>(), out); return;
    default:
      // Floating-point numbers (in nlohmann's shortest round-trip form), binary values and discarded values
      // are rare in messages; the library writes them.
      out.put(j.dump(-1, ' ', false, Json::error_handler_t::replace));
      return;
  }
}

}  // namespace

std::size_t serialized_size(const Json& message) {
  Counter counter;
  put_value(message, counter);
  return counter.size;
}

void serialize_to(const Json& message, std::string& out) {
  const std::size_t size = serialized_size(message);
  const std::size_t old = out.size();
  // Eight bytes of slack for the last word stored whole.
  out.resize_and_overwrite(old + size + 8, [&](char* data, std::size_t) {
    Cursor cursor{data + old, data + old + size + 8};
    put_value(message, cursor);
    if (cursor.at != data + old + size) std::abort();  // the count and the text disagree
    return old + size;
  });
}

std::string serialize(const Json& message) {
  std::string out;
  serialize_to(message, out);
  return out;
}

}  // namespace mcp
