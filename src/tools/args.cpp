/*
 * Decodes one JSON value into a record field of one of five kinds: text, list of texts, unsigned
 * count, flag or optional text. On a mismatch it builds the error text "invalid type: <value>,
 * expected <kind>". `describe_json_value` names the offending value, and string values are quoted
 * by `debug_quoted`, which escapes by `unicode::is_printable`. Texts are moved out of the JSON
 * value, so that value is spent after a successful decode. `members_in_key_order` sets the order
 * in which the decoding meets the members, and so decides which error is reported first.
 */
#include "tools/args.hpp"

#include <fmt/format.h>

#include "unicode/properties.hpp"
#include "unicode/utf8.hpp"

#include <algorithm>
#include <cstring>

namespace tavoro {

namespace {

// ---- decoding by kind ----------------------------------------------------------------------------------------

DecodeError invalid_type(const JsonValue& v, std::string_view expected) {
  return {fmt::format("invalid type: {}, expected {}", describe_json_value(v), expected)};
}

std::expected<void, DecodeError> expect_string(const JsonValue& v) {
  if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
  return {};
}

}  // namespace

// Walks the text one code point at a time. `decode_utf8` advances `i`, and `start` keeps the byte
// offset, so printable characters are copied as their original bytes. For example, "a", newline
// gives "\"a\\n\"".
std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    const char32_t c = unicode::decode_utf8(text, i);
    switch (c) {
      // The `continue` here continues the while loop, which skips the printable check below.
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\0': out += "\\0"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      default: break;
    }
    if (c == unicode::kInvalid) {
      out += "\\u{fffd}";  // the JSON reader passes only valid UTF-8; a stray byte shows as the replacement
    } else if (!unicode::is_printable(c)) {
      out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  out += '"';
  return out;
}

std::string describe_json_value(const JsonValue& v) {
  switch (v.type()) {
    case JsonValue::value_t::null: return "null";
    case JsonValue::value_t::boolean: return fmt::format("boolean `{}`", v.get<bool>());
    case JsonValue::value_t::number_integer: return fmt::format("integer `{}`", v.get<std::int64_t>());
    // Both integer kinds print alike. A non-negative number stored as unsigned and a negative one
    // stored as signed differ only in their sign.
    case JsonValue::value_t::number_unsigned: return fmt::format("integer `{}`", v.get<std::uint64_t>());
    case JsonValue::value_t::number_float: {
      // The reader's own shortest round-trip form, which keeps ".0" on whole numbers.
      return fmt::format("floating point `{}`", JsonValue(v.get<double>()).dump());
    }
    case JsonValue::value_t::string: return "string " + debug_quoted(v.get_ref<const std::string&>());
    case JsonValue::value_t::array: return "sequence";
    case JsonValue::value_t::object: return "map";
    // Reached only by value kinds outside the seven listed, such as binary.
    default: return "unknown";
  }
}

std::expected<void, DecodeError> decode_value(JsonValue& value, std::string& field) {
  if (auto ok = expect_string(value); !ok) return ok;
  // The text is moved, not copied, which leaves the JSON value's string emptied.
  field = std::move(value.get_ref<std::string&>());
  return {};
}

// Decodes into a local vector and assigns it only when every element succeeds, so on an error the
// field keeps its old contents. With ["x",7], "x" is decoded and then 7 fails with a string error.
std::expected<void, DecodeError> decode_value(JsonValue& value, std::vector<std::string>& field) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<std::string> texts;
  texts.reserve(value.size());
  for (auto& element : value) {
    if (auto ok = decode_value(element, texts.emplace_back()); !ok) return ok;
  }
  field = std::move(texts);
  return {};
}

// The unsigned kind is taken as it is, and a signed integer only when it is non-negative. Floats
// fail even when whole (100.0), as do strings, booleans and null.
std::expected<void, DecodeError> decode_value(JsonValue& value, std::uint64_t& field) {
  if (value.is_number_unsigned()) {
    field = value.get<std::uint64_t>();
    return {};
  }
  if (!value.is_number_integer()) return std::unexpected(invalid_type(value, "u64"));
  const auto n = value.get<std::int64_t>();
  if (n < 0) return std::unexpected(DecodeError{fmt::format("invalid value: integer `{}`, expected u64", n)});
  field = static_cast<std::uint64_t>(n);
  return {};
}

std::expected<void, DecodeError> decode_value(JsonValue& value, bool& field) {
  if (!value.is_boolean()) return std::unexpected(invalid_type(value, "a boolean"));
  field = value.get<bool>();
  return {};
}

std::expected<void, DecodeError> decode_value(JsonValue& value, std::optional<std::string>& field) {
  // An explicit null counts as given and leaves no value, the same as leaving the key out.
  if (value.is_null()) {
    field = std::nullopt;
    return {};
  }
  if (auto ok = expect_string(value); !ok) return ok;
  field = std::move(value.get_ref<std::string&>());
  return {};
}

// Returns pointers into `object`; they stay valid only while the object itself is not changed. For
// example, "axiom_str" sorts before "owl_file_path".
std::vector<JsonObject::value_type*> members_in_key_order(JsonObject& object) {
  std::vector<JsonObject::value_type*> members;
  members.reserve(object.size());
  for (auto& member : object) members.push_back(&member);
  // std::string compares its bytes as unsigned char: ascending byte order.
  std::sort(members.begin(), members.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  return members;
}

DecodeError missing_field(std::string_view name) { return {fmt::format("missing field `{}`", name)}; }

}  // namespace tavoro
