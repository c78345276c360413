// The request-handler interface: what a server built on this framework implements.
//
// Each operation is a coroutine run on the server's executor. Several operations may run at once, on several
// threads when the io_context runs on several threads, all on the same handler object; a handler that keeps
// shared state must guard it (an asynchronous lock is fine: an operation may suspend for as long as it needs,
// other requests keep being served meanwhile).
//
// Every operation has a default. The list and read operations answer -32601 "No handler is implemented for
// '<method>'." unless overridden, `call_tool` a failed result "Unknown tool: <name>"; notifications are ignored.
//
// `initialize` and `ping` are answered by the framework, never by the handler.
//
// A request answered within a time-out is answered "Request timed out" when the time runs out, and what the
// handler still does is dropped. A tool call whose work waits for its turn (behind a lock) should call
// `params.ticket->start()` when its turn comes and do the work only if that succeeds: it is then never carried
// out after its time-out answer, and once started it is answered when it ends (see RequestTicket).
//
// Two pitfalls of coroutines with the compiler this project uses (GCC 12):
// - a braced temporary inside a co_await or co_return expression (`co_await f(Params{...})`,
//   `co_return Result{{a, b}}`) can be destroyed twice; build such values in locals first;
// - a lambda coroutine must not capture: its captures live in the lambda object, which is gone once the
//   coroutine first suspends; pass what it needs as parameters instead.
#pragma once

#include <expected>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "mcp/errors.hpp"
#include "mcp/records.hpp"

namespace mcp {

template <typename T>
using Task = boost::asio::awaitable<T>;

class McpRequestHandler {
 public:
  virtual ~McpRequestHandler() = default;

  virtual Task<std::expected<ListToolsResult, RpcError>> list_tools(PaginatedRequestParams params);
  // A ToolError reaches the client as a successful response with isError true and one text block.
  virtual Task<std::expected<CallToolResult, ToolError>> call_tool(CallToolRequestParams params);
  virtual Task<std::expected<ListPromptsResult, RpcError>> list_prompts(PaginatedRequestParams params);
  virtual Task<std::expected<GetPromptResult, RpcError>> get_prompt(GetPromptRequestParams params);
  virtual Task<std::expected<ListResourcesResult, RpcError>> list_resources(PaginatedRequestParams params);
  virtual Task<std::expected<ReadResourceResult, RpcError>> read_resource(ReadResourceRequestParams params);

  // Any request the framework does not route to an operation above: known protocol methods such as
  // `logging/setLevel` answer "No handler is implemented for '<method>'.", every other method
  // "No handler is implemented for custom requests." (both -32601).
  virtual Task<std::expected<Json, RpcError>> handle_other_request(std::string method, Json params);

  // Every notification from the client, after the framework has read it (`notifications/initialized`,
  // `notifications/cancelled`, ...). Default: nothing.
  virtual Task<void> on_notification(std::string method, Json params);
};

// The default answer for a request with no handler: -32601 naming the method when it is one of the protocol's
// methods, the custom-request text otherwise.
RpcError unhandled_request_error(std::string_view method);

}  // namespace mcp
