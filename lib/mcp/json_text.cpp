#include "mcp/json_text.hpp"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "mcp/json_string.hpp"
#include "mcp/reply.hpp"

namespace mcp {

namespace {

// Counts the text; the counting pass and the writing pass make the same decisions, so the size counted is the
// size written.
struct Counter {
  std::size_t size = 0;
  void put(char) { ++size; }
  void put(const char*, std::size_t n) { size += n; }
  void put(std::string_view s) { size += s.size(); }
  void put_string(std::string_view s) { size += json_string_size(s); }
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
    const auto [read, written] = escape_json_bytes(s, 0, at, limit, false);
    if (read != s.size()) std::abort();  // out of room: the count was wrong
    at = written;
    put('"');
  }
};

// The counter and the writer of a message's frame: the message without its streamed texts, whose places are
// noted instead.
struct FrameCounter : Counter {
  void put_streamed() {}
};
struct FrameCursor : Cursor {
  const char* start;
  std::vector<std::size_t>* places;
  void put_streamed() { places->push_back(static_cast<std::size_t>(at - start)); }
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
      if constexpr (requires { out.put_streamed(); }) {
        if (is_streamed_text_placeholder(j)) {
          out.put_streamed();
          return;
        }
      }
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

std::string serialize_frame(const Json& message, std::vector<std::size_t>& places) {
  places.clear();
  FrameCounter counter;
  put_value(message, counter);
  const std::size_t size = counter.size;
  std::string out;
  out.resize_and_overwrite(size + 8, [&](char* data, std::size_t) {
    FrameCursor cursor{{data, data + size + 8}, data, &places};
    put_value(message, cursor);
    if (cursor.at != data + size) std::abort();  // the count and the text disagree
    return size;
  });
  return out;
}

}  // namespace mcp
