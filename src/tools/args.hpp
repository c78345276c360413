// The argument records of the twelve tools, and their decoding from a JSON arguments object.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavoro {

// The JSON reader's object: one value per key, keys in ascending byte order.
using JsonValue = nlohmann::json;
using JsonObject = nlohmann::json::object_t;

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

// Decodes the arguments object into record R: members in key order, the first undecodable value stops the walk,
// unknown keys are ignored, then defaults are applied and the first missing required field is reported.
template <class R>
std::expected<R, DecodeError> deserialize_tool_args(JsonObject args);

// How a JSON value is described in decoding messages ("integer `5`", "string \"x\"", "sequence", ...).
std::string describe_json_value(const JsonValue& value);
// A text in debug quoting: double quotes, escapes for quotes, backslashes and control or unprintable characters.
std::string debug_quoted(std::string_view text);

}  // namespace tavoro
