/*
 * Turns a tools/call request into an OntologyTools variant holding the decoded record of the named
 * tool. The tool's run function is then invoked for whichever record the variant holds.
 * `parse_tool_call` checks the arguments before the name and decodes through the tool's field
 * descriptions. `run_tool` visits the record and then the description's run variant, passing the
 * turn only to functions that accept one.
 */
#include "tools/dispatch.hpp"

namespace tavoro {

std::expected<OntologyTools, ToolCallError> parse_tool_call(mcp::CallToolRequestParams request) {
  // An absent or non-object `arguments` fails before any name lookup, even for names that match no
  // tool.
  if (!request.arguments || !request.arguments->is_object())
    return std::unexpected(invalid_tool_arguments_error(request.name, "Missing 'arguments' field in the request"));
  auto& args = request.arguments->get_ref<JsonObject&>();
  // Stays "unknown tool" unless some description's name equals the request's name exactly,
  // including case and spaces.
  std::expected<OntologyTools, ToolCallError> call = std::unexpected(ToolCallError::unknown_tool(request.name));
  find_tool([&]<class R>(const ToolDescription<R>& tool) {
    if (request.name != tool.name) return false;
    // The object is moved into the by-value parameter, so the request's arguments are consumed
    // here.
    auto record = deserialize_tool_args<R>(std::move(args));
    if (record) {
      call = OntologyTools(std::move(*record));
    } else {
      call = std::unexpected(ToolCallError::decoding(std::move(record.error())));
    }
    return true;
  });
  return call;
}

Task<ToolResult> run_tool(SharedManager manager, OntologyTools call, Turn* turn) {
  return std::visit(
      [&]<class R>(R& record) {
        return std::visit(
            [&]<class Run>(Run run) {
              // Tools whose run function takes a Turn* receive the call's turn, which may be null.
              // The others are called without it.
              if constexpr (std::is_invocable_v<Run, SharedManager, R, Turn*>) {
                return run(std::move(manager), std::move(record), turn);
              } else {
                return run(std::move(manager), std::move(record));
              }
            },
            tool_description<R>().run);
      },
      call);
}

}  // namespace tavoro
