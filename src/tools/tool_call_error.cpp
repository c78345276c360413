/*
 * Builds an invalid-arguments ToolCallError from the message that
 * mcp::invalid_tool_arguments_error forms for the tool's name.
 */
#include "tools/tool_call_error.hpp"

namespace tavoro {

ToolCallError invalid_tool_arguments_error(std::string_view tool_name, std::string_view message) {
  return ToolCallError::invalid_arguments(mcp::invalid_tool_arguments_error(tool_name, message));
}

}  // namespace tavoro
