// The error of a failed tool call, shared by the MCP handler, the command line and every tool function.
#pragma once

#include <string>
#include <string_view>

#include "mcp/errors.hpp"
#include "ontology/error.hpp"
#include "tools/args.hpp"

namespace tavoro {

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

}  // namespace tavoro
