#include "mcp/json_text.hpp"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "unicode/utf8.hpp"

namespace mcp {

namespace {

static_assert(std::endian::native == std::endian::little, "the word scan takes the first byte as the lowest");

// Where the writer puts its bytes: the counting pass and the writing pass share every decision, so the size
// counted is the size written.
struct Counter {
  std::size_t size = 0;
  void put(char) { ++size; }
  void put(const char*, std::size_t n) { size += n; }
  void put(std::string_view s) { size += s.size(); }
};

struct Cursor {
  char* at;
  void put(char c) { *at++ = c; }
  void put(const char* p, std::size_t n) {
    std::memcpy(at, p, n);
    at += n;
  }
  void put(std::string_view s) { put(s.data(), s.size()); }
};

constexpr std::uint64_t ones = 0x0101010101010101ULL;
constexpr std::uint64_t highs = 0x8080808080808080ULL;

// The high bit of every zero byte of v. A borrow can set bits only above the first zero byte, so the lowest set
// bit is exact.
constexpr std::uint64_t zero_bytes(std::uint64_t v) { return (v - ones) & ~v & highs; }

// The high bit of the bytes of w that are not copied as they are (a quote, a backslash, a control character or a
// non-ASCII byte); as in zero_bytes, the lowest set bit is exact.
constexpr std::uint64_t special_bytes(std::uint64_t w) {
  return (((w - 0x20 * ones) & ~w) | zero_bytes(w ^ ('"' * ones)) | zero_bytes(w ^ ('\\' * ones)) | w) & highs;
}

constexpr bool is_special(unsigned char c) { return c < 0x20 || c == '"' || c == '\\' || c >= 0x80; }

// The first byte from p on that is not copied as it is, or end.
const char* find_special(const char* p, const char* end) {
  while (end - p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if (const std::uint64_t m = special_bytes(w)) return p + std::countr_zero(m) / 8;
    p += 8;
  }
  while (p < end && !is_special(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// How many bytes of an ill-formed sequence one U+FFFD replaces: the lead and those continuation bytes that still
// begin a well-formed sequence (the ranges of RFC 3629's table), at least one byte.
std::size_t ill_formed_length(const unsigned char* p, std::size_t left) {
  const unsigned char b0 = p[0];
  std::size_t len;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 1;
  }
  if (left < 2 || p[1] < lo || p[1] > hi) return 1;
  std::size_t k = 2;
  while (k < len && k < left && (p[k] & 0xC0) == 0x80) ++k;
  return k;
}

template <typename Out>
void put_escape(unsigned char c, Out& out) {
  switch (c) {
    case '"': out.put("\\\"", 2); return;
    case '\\': out.put("\\\\", 2); return;
    case '\b': out.put("\\b", 2); return;
    case '\f': out.put("\\f", 2); return;
    case '\n': out.put("\\n", 2); return;
    case '\r': out.put("\\r", 2); return;
    case '\t': out.put("\\t", 2); return;
    default: {
      constexpr const char* hex = "0123456789abcdef";
      const char text[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
      out.put(text, 6);
    }
  }
}

template <typename Out>
void put_string(std::string_view s, Out& out) {
  out.put('"');
  const char* p = s.data();
  const char* const end = p + s.size();
  const char* run = p;  // the first byte not yet written
  for (;;) {
    p = find_special(p, end);
    if (p == end) break;
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
      out.put(run, static_cast<std::size_t>(p - run));
      put_escape(c, out);
      run = ++p;
      continue;
    }
    std::size_t i = static_cast<std::size_t>(p - s.data());
    if (unicode::decode_utf8(s, i) != unicode::kInvalid) {  // a well-formed character stays in the run
      p = s.data() + i;
      continue;
    }
    out.put(run, static_cast<std::size_t>(p - run));
    out.put("\xEF\xBF\xBD", 3);
    p += ill_formed_length(reinterpret_cast<const unsigned char*>(p), static_cast<std::size_t>(end - p));
    run = p;
  }
  out.put(run, static_cast<std::size_t>(end - run));
  out.put('"');
}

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
        put_string(key, out);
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
    case Kind::string: put_string(j.get_ref<const Json::string_t&>(), out); return;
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
  out.resize_and_overwrite(old + size, [&](char* data, std::size_t) {
    Cursor cursor{data + old};
    put_value(message, cursor);
    return old + size;
  });
}

std::string serialize(const Json& message) {
  std::string out;
  serialize_to(message, out);
  return out;
}

}  // namespace mcp
