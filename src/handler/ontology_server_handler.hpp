// OntologyServerHandler: the MCP request handler of serve mode. It answers tools (list, call), the two prompts and
// the one resource; every other request gets the framework's default answer.
#pragma once

#include <atomic>
#include <optional>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "handler/file_edit_lines.hpp"
#include "mcp/handler.hpp"
#include "ontology/manager.hpp"
#include "runtime/async_shared_mutex.hpp"

namespace tavoro {

inline constexpr std::string_view active_resource_uri = "resource://active";

// The fixed catalogues.
std::vector<mcp::PromptDescriptor> prompt_catalogue();
std::vector<mcp::ResourceDescriptor> resource_catalogue();

// The text of a prompt, or nothing for an unknown name; an absent argument reads as "?".
std::optional<std::string> prompt_text(std::string_view name, const std::map<std::string, std::string>& arguments);

// Where tool calls run; an unset executor runs them on the caller's.
struct ToolPlacement {
  // The calls that take their turn at the store. Off the loop that read them, that loop goes on serving requests
  // that need no lock (ping, the lists, prompts, cancellations); on a pool, calls that only read run side by side.
  // A call whose caller's thread is free meanwhile (see mcp::RequestTicket) stays on it.
  std::optional<boost::asio::any_io_executor> store_calls;
  // SPARQL queries, which evaluate after releasing the lock: on a pool several evaluate at once.
  std::optional<boost::asio::any_io_executor> queries;
  // Where a SPARQL query runs while no other query runs there, ahead of `queries`: one thread whose memory stays
  // warm from its last call (in serve, the process's main thread; see keep_freed_memory_for_reuse). A query that
  // comes while it is busy goes to `queries` instead of waiting for it.
  std::optional<boost::asio::any_io_executor> warm_queries;
};

class OntologyServerHandler final : public mcp::McpRequestHandler {
 public:
  explicit OntologyServerHandler(SharedManager manager, ToolPlacement placement = {})
      : manager_(std::move(manager)), placement_(std::move(placement)) {}

  mcp::Task<std::expected<mcp::ListToolsResult, mcp::RpcError>> list_tools(mcp::PaginatedRequestParams) override;
  mcp::Task<std::expected<mcp::CallToolResult, mcp::ToolError>> call_tool(mcp::CallToolRequestParams) override;
  mcp::Task<std::expected<mcp::ListPromptsResult, mcp::RpcError>> list_prompts(mcp::PaginatedRequestParams) override;
  mcp::Task<std::expected<mcp::GetPromptResult, mcp::RpcError>> get_prompt(mcp::GetPromptRequestParams) override;
  mcp::Task<std::expected<mcp::ListResourcesResult, mcp::RpcError>> list_resources(
      mcp::PaginatedRequestParams) override;
  mcp::Task<std::expected<mcp::ReadResourceResult, mcp::RpcError>> read_resource(
      mcp::ReadResourceRequestParams) override;

 private:
  SharedManager manager_;
  ToolPlacement placement_;
  // The queue of the calls that use the store, in arrival order. A call takes its turn here before it asks for the
  // store, so one whose time-out strikes while it waits can be withdrawn and never run. Calls that only read take
  // their turn shared with the reads beside them, an edit alone: an edit waits for the reads that came before it,
  // and a read that comes after an edit sees it. Only an edit that finds its file locked by another process gives
  // its turn back while it waits for that lock (see begin_file_edit): the calls behind it go on meanwhile.
  std::shared_ptr<AsyncSharedMutex> turns_ = std::make_shared<AsyncSharedMutex>();
  // Keeps the edits of one file in their order even when one of them waits for another process.
  std::shared_ptr<FileEditLines> edit_lines_ = std::make_shared<FileEditLines>();
  // Whether a query runs on placement_.warm_queries.
  std::atomic<bool> warm_queries_busy_ = false;
};

}  // namespace tavoro
