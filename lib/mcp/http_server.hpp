// The HTTP transports: Streamable HTTP at one endpoint, and (optionally) the older SSE transport beside it.
//
// Streamable HTTP (`mcp_path`):
//   POST    one JSON-RPC message. A request is answered with application/json or, when the client accepts only
//           text/event-stream (or `prefer_sse_responses` is set), with an SSE stream that ends after the
//           response; notifications and responses get 202. A JSON answer with a streamed text (reply.hpp) is
//           written as its text is made: chunked, or on HTTP/1.0 ended by closing the connection. An SSE event
//           that the event store keeps is written whole; one it does not keep (legacy SSE, or no store) is
//           written as its text is made. `initialize` opens a session whose id comes back in
//           `Mcp-Session-Id`; every later request must carry it (400 without, 404 for an unknown or ended one).
//   GET     the session's server-to-client SSE stream (one at a time: 409 for a second); with `Last-Event-ID`
//           and an event store, the stream that event belongs to is resumed from the event after it.
//   DELETE  ends the session.
//   A JSON array (a batch) is served only for sessions on a protocol version that has batches (see
//   batches_allowed); others get 400 with -32600.
// Legacy SSE (`sse_path`, `messages_path`, when `sse_support`):
//   GET  sse_path opens a stream whose first event is `endpoint` naming "<messages_path>?sessionId=<id>";
//   POST there answers 202 and the JSON-RPC response travels on that stream as a `message` event.
//
// Every request: an `Origin` header that is not a loopback origin gets 403, and so does a `Host` header that
// names neither a loopback address nor the configured host (see is_allowed_host); an unsupported
// `MCP-Protocol-Version` gets 400 (an absent one is accepted); bodies over `max_body_bytes` get 413, malformed
// HTTP 400, JSON that does not parse 400 with a -32700 error. Open SSE streams get a comment every
// `keep_alive_interval`; a request whose handling takes longer than `transport_timeout` is answered with a
// -32001 error unless its handler has started it (see RequestTicket), and idle keep-alive connections are closed
// after the same time.
//
// Connections are served concurrently, each on a strand of the given executor, or, with
// `connection_executors`, of the one of those serving the fewest connections (single-threaded loops keep a
// connection's reads, handler and writes on one thread), or on a loop of its own from `own_loops`. A request's
// handler operation starts on its connection's strand and may continue on any thread of that executor. Responses
// of the legacy transport and of SSE-mode POSTs are handed to the stream's connection through a queue, so no
// socket is ever touched from two threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "mcp/event_loops.hpp"
#include "mcp/event_store.hpp"
#include "mcp/handler.hpp"
#include "mcp/records.hpp"
#include "mcp/server_error.hpp"

namespace mcp {

struct HttpServerOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 8080;  // 0 picks a free port (see HttpServer::port)
  bool sse_support = true;
  std::shared_ptr<EventStore> event_store;  // none: SSE events carry no ids and streams cannot be resumed
  std::string mcp_path = "/mcp";
  std::string sse_path = "/sse";
  std::string messages_path = "/messages";
  std::chrono::milliseconds keep_alive_interval{12'000};
  std::chrono::milliseconds transport_timeout{60'000};
  std::size_t max_body_bytes = std::size_t{64} << 20;
  // Sessions kept at once (legacy SSE connections included); beyond that one is ended to make room: an idle one
  // (no open stream, no request in progress) before a busy one, one that has had no request since `initialize`
  // (notifications do not count) before a used one, and among those the one unused for longest.
  std::size_t max_sessions = 10'000;
  // A session without an open stream that has had no request for this long is ended (checked every
  // `keep_alive_interval`).
  std::chrono::milliseconds session_idle_timeout{30 * 60'000};
  bool prefer_sse_responses = false;  // answer POSTs with SSE when the client accepts both kinds
  // Where connections are served; empty: the executor the server is bound with.
  std::vector<boost::asio::any_io_executor> connection_executors;
  // When set, a connection is served on a loop of its own from here while the pool has one to lend, and on the
  // executors above only beyond that; a plain JSON answer on such a connection tells its handler that the
  // calling thread is free (see RequestTicket). Not owned: it must outlive the server and its connections.
  LoopPool* own_loops = nullptr;
  // Called once the listening socket is bound, with the port it is bound to.
  std::function<void(std::uint16_t)> on_listening;
};

class HttpServer {
 public:
  // Checks the options and binds the listening socket; serving starts with `serve`.
  static std::expected<std::shared_ptr<HttpServer>, ServerError> bind(boost::asio::any_io_executor executor,
                                                                      InitializeResult details,
                                                                      std::shared_ptr<McpRequestHandler> handler,
                                                                      HttpServerOptions options);
  ~HttpServer();

  std::uint16_t port() const;
  // Serves until `stop`; returns once the connections have closed (requests in progress are answered first).
  Task<void> serve();
  // Stops accepting, ends the open SSE streams and the idle connections. Safe from any thread, repeatable.
  void stop();

  struct Impl;

 private:
  explicit HttpServer(std::shared_ptr<Impl> impl);
  std::shared_ptr<Impl> impl_;
};

// Binds, serves, and stops gracefully on SIGINT or SIGTERM, then returns success. Fails when the options are
// refused or the address cannot be bound.
Task<std::expected<void, ServerError>> run_http_server(InitializeResult details,
                                                       std::shared_ptr<McpRequestHandler> handler,
                                                       HttpServerOptions options);

}  // namespace mcp
