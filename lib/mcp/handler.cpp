/*
 * Supplies the default of every handler operation: the list, read and get operations and any other
 * request answer a method-not-found error from unhandled_request_error, an unknown tool gives a
 * failed tool result rather than an error response, and notifications are accepted and ignored, so
 * a server need override only what it serves.
 */
#include "mcp/handler.hpp"

#include <array>

#include <fmt/format.h>

namespace mcp {

namespace {

// The client-to-server request methods of the protocol.
constexpr std::array<std::string_view, 17> known_methods = {
    "initialize",     "ping",          "resources/list", "resources/templates/list", "resources/read",
    "resources/subscribe", "resources/unsubscribe", "prompts/list", "prompts/get", "tools/list",
    "tools/call",     "logging/setLevel", "completion/complete", "tasks/get", "tasks/result",
    "tasks/cancel",   "tasks/list",
};

}  // namespace

RpcError unhandled_request_error(std::string_view method) {
  // A linear scan over the protocol's request names picks the message; "logging/setLevel" gives
  // "No handler is implemented for 'logging/setLevel'.", while "my/custom" gets the generic
  // custom-request text.
  for (auto known : known_methods) {
    if (known == method) {
      return method_not_found_error(fmt::format("No handler is implemented for '{}'.", method));
    }
  }
  return method_not_found_error("No handler is implemented for custom requests.");
}

Task<std::expected<ListToolsResult, RpcError>> McpRequestHandler::list_tools(PaginatedRequestParams) {
  co_return std::unexpected(unhandled_request_error("tools/list"));
}

Task<std::expected<CallToolResult, ToolError>> McpRequestHandler::call_tool(CallToolRequestParams params) {
  // Returning a ToolError rather than an RpcError makes an unrecognized name a failed call; name
  // "x" gives "Unknown tool: x".
  co_return std::unexpected(ToolError{fmt::format("Unknown tool: {}", params.name)});
}

Task<std::expected<ListPromptsResult, RpcError>> McpRequestHandler::list_prompts(PaginatedRequestParams) {
  co_return std::unexpected(unhandled_request_error("prompts/list"));
}

Task<std::expected<GetPromptResult, RpcError>> McpRequestHandler::get_prompt(GetPromptRequestParams) {
  co_return std::unexpected(unhandled_request_error("prompts/get"));
}

Task<std::expected<ListResourcesResult, RpcError>> McpRequestHandler::list_resources(PaginatedRequestParams) {
  co_return std::unexpected(unhandled_request_error("resources/list"));
}

Task<std::expected<ReadResourceResult, RpcError>> McpRequestHandler::read_resource(ReadResourceRequestParams) {
  co_return std::unexpected(unhandled_request_error("resources/read"));
}

Task<std::expected<Json, RpcError>> McpRequestHandler::handle_other_request(std::string method, Json) {
  co_return std::unexpected(unhandled_request_error(method));
}

Task<void> McpRequestHandler::on_notification(std::string, Json) { co_return; }

}  // namespace mcp
