// One typed tool call (OntologyTools), the error of a failed call (ToolCallError), and the dispatch by tool name.
#pragma once

#include <array>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "mcp/errors.hpp"
#include "mcp/records.hpp"
#include "ontology/error.hpp"
#include "tools/args.hpp"

namespace tavoro {

using OntologyTools = std::variant<AddAxiom, AddAxioms, RemoveAxiom, FindAxioms, GetAllAxioms, AddPrefix,
                                   OntologyMetadata, GetLabelsForIri, SetOntologyIri, TestQuality, TestPitfalls,
                                   SparqlQuery>;

// The twelve tool names, in the order of OntologyTools.
inline constexpr std::array<std::string_view, 12> tool_names = {
    "add_axiom",         "add_axioms",         "remove_axiom",     "find_axioms",
    "get_all_axioms",    "add_prefix",         "ontology_metadata", "get_labels_for_iri",
    "set_ontology_iri",  "test_quality",       "test_pitfalls",    "sparql_query"};

// A failed tool call; its message is all that the client or the command-line user reads.
class ToolCallError {
 public:
  static ToolCallError invalid_arguments(mcp::ToolError e) { return ToolCallError(std::move(e.message)); }
  static ToolCallError decoding(DecodeError e) { return ToolCallError(std::move(e.message)); }
  static ToolCallError unknown_tool(std::string_view name) { return ToolCallError("Unknown tool: " + std::string(name)); }
  static ToolCallError ontology(const OntologyError& e) { return ToolCallError(e.display()); }

  const std::string& message() const { return message_; }

 private:
  explicit ToolCallError(std::string message) : message_(std::move(message)) {}
  std::string message_;
};

ToolCallError invalid_tool_arguments_error(std::string_view tool_name, std::string_view message);

// Matches the name against the twelve tools and decodes the arguments into that tool's record.
std::expected<OntologyTools, ToolCallError> parse_tool_call(mcp::CallToolRequestParams request);

}  // namespace tavoro
