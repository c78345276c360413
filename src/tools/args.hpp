// The argument records of the twelve tools, and the decoding of one JSON value into one record field.
//
// A call's arguments arrive as the MCP layer's own JSON value and are decoded from it in place: the tools read the
// same value type, so nothing is written out and read back on the way.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "mcp/records.hpp"

namespace tavoro {

// The MCP layer's JSON value. Its objects hold one value per key (a repeated key keeps the value written last) in
// the order the client wrote them; the decoding walks them in ascending byte order of keys.
using JsonValue = mcp::Json;
using JsonObject = mcp::Json::object_t;

struct AddAxiom {
  std::string owl_file_path;
  std::string axiom_str;
};
struct AddAxioms {
  std::string owl_file_path;
  std::vector<std::string> axiom_strs;
};
struct RemoveAxiom {
  std::string owl_file_path;
  std::string axiom_str;
};
struct FindAxioms {
  std::string owl_file_path;
  std::string pattern;
  std::uint64_t limit = 100;
  bool include_labels = false;
  std::optional<std::string> annotation_property;
};
struct GetAllAxioms {
  std::string owl_file_path;
  std::uint64_t limit = 100;
  bool include_labels = false;
  std::optional<std::string> annotation_property;
};
struct AddPrefix {
  std::string owl_file_path;
  std::string prefix;
  std::string uri;
};
struct OntologyMetadata {
  std::string owl_file_path;
};
struct GetLabelsForIri {
  std::string owl_file_path;
  std::string iri;
  std::optional<std::string> annotation_property;
};
struct SetOntologyIri {
  std::string owl_file_path;
  std::optional<std::string> iri;
  std::optional<std::string> version_iri;
};
struct TestQuality {
  std::string owl_file_path;
};
struct TestPitfalls {
  std::string owl_file_path;
  std::optional<std::string> pitfalls;
};
struct SparqlQuery {
  std::vector<std::string> owl_file_paths;
  std::string query;
};

// A failed decoding; `message` is the whole text the caller shows.
struct DecodeError {
  std::string message;
};

// One value into a field of its kind; a text or list of texts is moved out of the value.
std::expected<void, DecodeError> decode_value(JsonValue& value, std::string& field);
std::expected<void, DecodeError> decode_value(JsonValue& value, std::vector<std::string>& field);
std::expected<void, DecodeError> decode_value(JsonValue& value, std::uint64_t& field);
std::expected<void, DecodeError> decode_value(JsonValue& value, bool& field);
std::expected<void, DecodeError> decode_value(JsonValue& value, std::optional<std::string>& field);

// The members of an object in ascending byte order of their keys.
std::vector<JsonObject::value_type*> members_in_key_order(JsonObject& object);
// The message of a required field that the arguments leave out.
DecodeError missing_field(std::string_view name);

// How a JSON value is described in decoding messages ("integer `5`", "string \"x\"", "sequence", ...).
std::string describe_json_value(const JsonValue& value);
// A text in debug quoting: double quotes, escapes for quotes, backslashes and control or unprintable characters.
std::string debug_quoted(std::string_view text);

}  // namespace tavoro
