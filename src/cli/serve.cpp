#include "cli/serve.hpp"

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "handler/ontology_server_handler.hpp"
#include "logging/log.hpp"
#include "mcp/event_loops.hpp"
#include "mcp/event_store.hpp"
#include "mcp/http_server.hpp"
#include "mcp/stdio_server.hpp"
#include "ontology/watcher.hpp"

namespace tavoro {

namespace {

constexpr std::string_view serve_target = "tavoro::serve";

void write_stderr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

mcp::InitializeResult server_details() {
  mcp::InitializeResult details;
  details.protocol_version = "2025-11-25";
  details.capabilities.prompts = mcp::PromptsCapability{};
  details.capabilities.resources = mcp::ResourcesCapability{};
  details.capabilities.tools = mcp::ToolsCapability{};
  details.server_info.name = "tavoro";
  details.server_info.version = std::string(program_version);
  details.server_info.title = "Tavoro Server";
  details.server_info.description = "High-performance MCP server for OWL ontology management, written in C++.";
  details.instructions =
      "Use the OWL tools to load, query and modify OWL ontology files. Axioms are expressed in OWL Functional "
      "Syntax.";
  return details;
}

boost::asio::awaitable<int> run_server(ServeCommand command, SharedManager manager,
                                       boost::asio::any_io_executor warm_queries) {
  auto pool = co_await boost::asio::this_coro::executor;
  start_watcher(pool, manager);
  // Serve mode runs its streams of requests on single-threaded loops beside the shared pool: a request's read,
  // protocol work and write then follow each other on one thread, where the pool would wake another thread for
  // every step. Each loop is made on first use and lives as long as the process, since a call may still be under
  // way on it when the server returns.
  //
  // The tool calls run on the pool, off the loops that read requests (see ToolPlacement); a query runs on the
  // thread kept warm for queries when that one is free.
  ToolPlacement placement;
  placement.store_calls = pool;
  placement.queries = pool;
  placement.warm_queries = std::move(warm_queries);
  auto handler = std::make_shared<OntologyServerHandler>(manager, std::move(placement));

  // A client that goes away makes writes fail with an error the server reports, instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);

  std::expected<void, mcp::ServerError> run;
  if (command.transport == Transport::stdio) {
    mcp::StdioServerOptions options;
    options.request_timeout = std::chrono::seconds(60);
    // One stream of messages, on one loop like an HTTP connection.
    static mcp::EventLoops stdio_loop(1);
    auto server = mcp::run_stdio_server(server_details(), handler, options);
    run = co_await boost::asio::co_spawn(stdio_loop.executors().front(), std::move(server), boost::asio::use_awaitable);
  } else {
    mcp::HttpServerOptions options;
    options.host = command.host;
    options.port = command.port;
    options.sse_support = command.sse_support;
    options.event_store = std::make_shared<mcp::InMemoryEventStore>();
    static mcp::EventLoops connection_loops;  // one per hardware thread
    options.connection_executors = connection_loops.executors();
    // The first connections at once each get a loop of their own, where their tool calls run without a hand-off;
    // beyond that many, connections share the loops above.
    static mcp::LoopPool own_loops(64);
    options.own_loops = &own_loops;
    options.on_listening = [host = command.host](std::uint16_t port) {
      logging::log_event(logging::Level::info, serve_target, fmt::format("Bound to {}:{}", host, port));
    };
    write_stderr(fmt::format("Tavoro Server listening on http://{}:{}\n", command.host, command.port));
    if (command.sse_support) write_stderr("SSE endpoint enabled (legacy support)\n");
    run = co_await mcp::run_http_server(server_details(), handler, std::move(options));
  }
  if (!run) {
    write_stderr(fmt::format("Server error: {}\n", run.error().message));
    co_return 1;
  }
  co_return 0;
}

}  // namespace tavoro
