/*
 * Runs the HTTP transport. bind checks the options, turns the host into an endpoint and opens a
 * listening acceptor. serve spawns ping_loop and accept_loop on their strands, then waits until
 * every connection has ended. accept_loop puts each socket on a loop lease or on the least busy
 * shared loop and spawns serve_connection. serve_connection reads requests and hands each to
 * handle, which checks Host and Origin and routes to the MCP or legacy SSE handlers. Session
 * listeners carry events from publish to pump, which writes them as SSE, and stop ends all of this
 * once.
 */
#include "mcp/http_server.hpp"

#include <csignal>
#include <tuple>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <fmt/format.h>

#include "mcp/http_security.hpp"
#include "mcp/http_server_impl.hpp"
#include "mcp/sse.hpp"

namespace mcp {

// ---- streams --------------------------------------------------------------------------------------------

void HttpServer::Impl::publish(HttpSession& session, const std::string& stream, Reply message, bool final) {
  // Builds one "message" event. With an event store on a non-legacy session, or for a reply
  // without separate texts, the message is serialized whole so it can be stored and replayed.
  // Otherwise the Reply itself is moved in, and pump writes it piece by piece through
  // write_sse_reply.
  SseItem item;
  item.final = final;
  item.event = "message";
  const bool kept = options.event_store && !session.legacy;
  if (kept || message.texts.empty()) {
    item.data = serialize(whole_message(std::move(message)));
  } else {
    item.streamed = std::move(message);
  }
  std::shared_ptr<SseChannel> channel;
  {
    // The ended check, the storing and the listener lookup share one lock, so an event is stored
    // only for a live session. The send itself happens after the lock is released.
    std::lock_guard lock(session.mutex);
    if (session.ended) return;  // an answer that comes after the session's end is kept nowhere
    // The store's id becomes the SSE id, which is the id that pump's skip set compares against.
    if (kept) item.id = options.event_store->store_event(session.id, stream, item.data);
    auto it = session.listeners.find(stream);
    if (it != session.listeners.end()) channel = it->second.channel;
  }
  // A full or missing listener loses the live event; with an event store the client can still resume it.
  if (channel) channel->try_send(ErrorCode{}, std::move(item));
}

// streams records every stream name that has been attached, while a new listener replaces any
// earlier one for the same stream.
void HttpServer::Impl::attach(HttpSession& session, const std::string& stream, Listener listener) {
  std::lock_guard lock(session.mutex);
  session.streams.insert(stream);
  session.listeners[stream] = std::move(listener);
}

void HttpServer::Impl::detach(HttpSession& session, const std::string& stream,
                              const std::shared_ptr<SseChannel>& channel) {
  std::lock_guard lock(session.mutex);
  auto it = session.listeners.find(stream);
  // Erases only when the entry still holds this channel, so an older request cannot remove a
  // listener that a later attach put in its place.
  if (it != session.listeners.end() && it->second.channel == channel) session.listeners.erase(it);
}

// ---- writing -------------------------------------------------------------------------------------------------

HttpResponse HttpServer::Impl::make_response(const HttpRequest& request, http::status status) {
  HttpResponse response{status, request.version()};
  // Once stopping is set, every answer tells the client to close the connection.
  response.keep_alive(request.keep_alive() && !stopping.load());
  // The Origin is echoed as sent; handle refuses non-loopback origins first and strips these
  // headers from its refusals.
  if (auto origin = header(request, "Origin")) {
    response.set(http::field::access_control_allow_origin, *origin);
    response.set(http::field::access_control_expose_headers, "Mcp-Session-Id, MCP-Protocol-Version");
    response.set(http::field::vary, "Origin");
  }
  return response;
}

HttpResponse HttpServer::Impl::error_reply(const HttpRequest& request, http::status status, int code,
                                           std::string message) {
  HttpResponse response = make_response(request, status);
  response.set(http::field::content_type, "application/json");
  // The error carries no request id.
  response.body() = serialize(error_response(std::nullopt, RpcError{code, std::move(message), {}}));
  response.prepare_payload();
  return response;
}

HttpResponse HttpServer::Impl::refusal_reply(const HttpRequest& request, const SessionRefusal& refusal) {
  return error_reply(request, refusal.status, refusal.code, refusal.message);
}

HttpResponse HttpServer::Impl::rejected_body_reply(const HttpRequest& request, const RejectedMessage& rejected) {
  HttpResponse response = make_response(request, http::status::bad_request);
  response.set(http::field::content_type, "application/json");
  // No prepare_payload here; write calls it, so the length is set there.
  response.body() = serialize(error_response(rejected));
  return response;
}

Task<bool> HttpServer::Impl::write(Connection& c, HttpResponse response) {
  // The time-out covers only this write and is cleared afterwards. The result is true only for a
  // successful write of a keep-alive response, which is what lets serve_connection read another
  // request.
  response.prepare_payload();
  bool keep_alive = response.keep_alive();
  c.stream.expires_after(options.transport_timeout);
  auto [ec, n] = co_await http::async_write(c.stream, response, as_result);
  c.stream.expires_never();
  co_return !ec && keep_alive;
}

Task<bool> HttpServer::Impl::write_reply(Connection& c, const HttpRequest& request, Reply reply) {
  HttpResponse head = make_response(request, http::status::ok);
  head.set(http::field::content_type, "application/json");
  // Without separate texts the message goes as an ordinary string body. Otherwise ReplyBody
  // streams it: HTTP/1.1 uses chunked encoding, and HTTP/1.0 marks the end of the body by closing
  // the connection.
  if (reply.texts.empty()) {
    head.body() = serialize(reply.message);
    co_return co_await write(c, std::move(head));
  }
  http::response<ReplyBody> response(std::move(head.base()), std::move(reply));
  if (request.version() >= 11) {
    response.chunked(true);
  } else {
    response.keep_alive(false);
  }
  const bool keep_alive = response.keep_alive();
  c.stream.expires_after(options.transport_timeout);
  auto [ec, n] = co_await http::async_write(c.stream, response, as_result);
  c.stream.expires_never();
  co_return !ec && keep_alive;
}

Task<bool> HttpServer::Impl::write_sse_head(Connection& c, const HttpRequest& request, const std::string& session_id) {
  // Writes only the header through the serializer. The body follows through write_sse_pieces, as
  // chunks on HTTP/1.1 or as raw bytes on HTTP/1.0. The session id header is set only when the id
  // is non-empty.
  http::response<http::empty_body> response{http::status::ok, request.version()};
  response.set(http::field::content_type, "text/event-stream");
  response.set(http::field::cache_control, "no-cache");
  response.keep_alive(request.keep_alive() && !stopping.load());
  if (request.version() >= 11) response.chunked(true);
  if (!session_id.empty()) response.set("Mcp-Session-Id", session_id);
  if (auto origin = header(request, "Origin")) {
    response.set(http::field::access_control_allow_origin, *origin);
    response.set(http::field::access_control_expose_headers, "Mcp-Session-Id, MCP-Protocol-Version");
  }
  http::response_serializer<http::empty_body> serializer{response};
  c.stream.expires_after(options.transport_timeout);
  auto [ec, n] = co_await http::async_write_header(c.stream, serializer, as_result);
  c.stream.expires_never();
  co_return !ec;
}

Task<bool> HttpServer::Impl::write_sse(Connection& c, const HttpRequest& request, std::string_view text) {
  // The pieces are a local, not a braced argument of co_await (see handler.hpp on GCC 12).
  const std::array<asio::const_buffer, 3> pieces = {asio::buffer(text.data(), text.size()), asio::const_buffer(),
                                                    asio::const_buffer()};
  co_return co_await write_sse_pieces(c, request, pieces);
}

Task<bool> HttpServer::Impl::write_sse_event(Connection& c, const HttpRequest& request, std::string_view id,
                                             std::string_view event, std::string_view data) {
  const std::string head = sse_event_head(id, event);
  // Head, data and terminator go out as a single write, which on HTTP/1.1 is a single chunk.
  const std::array<asio::const_buffer, 3> pieces = {asio::buffer(head), asio::buffer(data.data(), data.size()),
                                                    asio::buffer(sse_event_end.data(), sse_event_end.size())};
  co_return co_await write_sse_pieces(c, request, pieces);
}

Task<bool> HttpServer::Impl::write_sse_reply(Connection& c, const HttpRequest& request, std::string_view id,
                                             std::string_view event, const Reply& reply) {
  // The head goes with the first buffer, the blank line that ends the event on its own.
  const std::string head = sse_event_head(id, event);
  MessageText text(reply);
  const std::string_view first = text.next();
  const std::array<asio::const_buffer, 3> opening = {asio::buffer(head), asio::buffer(first.data(), first.size()),
                                                     asio::const_buffer()};
  if (!co_await write_sse_pieces(c, request, opening)) co_return false;
  // Each further piece from MessageText is its own write, and the loop ends at the first empty
  // piece. If any write fails, the event is left unfinished and false is returned.
  for (auto piece = text.next(); !piece.empty(); piece = text.next()) {
    const std::array<asio::const_buffer, 3> pieces = {asio::buffer(piece.data(), piece.size()), asio::const_buffer(),
                                                      asio::const_buffer()};
    if (!co_await write_sse_pieces(c, request, pieces)) co_return false;
  }
  co_return co_await write_sse(c, request, sse_event_end);
}

Task<bool> HttpServer::Impl::write_sse_pieces(Connection& c, const HttpRequest& request,
                                              const std::array<asio::const_buffer, 3>& pieces) {
  c.stream.expires_after(options.transport_timeout);
  ErrorCode ec;
  // HTTP/1.1 wraps the three buffers into one chunk; HTTP/1.0 has no chunking, so the bytes go as
  // they are.
  if (request.version() >= 11) {
    std::tie(ec, std::ignore) = co_await asio::async_write(c.stream, http::make_chunk(pieces), as_result);
  } else {
    std::tie(ec, std::ignore) = co_await asio::async_write(c.stream, pieces, as_result);
  }
  c.stream.expires_never();
  co_return !ec;
}

// Ends an SSE response; true when the connection can serve another request.
Task<bool> HttpServer::Impl::write_sse_end(Connection& c, const HttpRequest& request) {
  if (request.version() < 11) co_return false;  // the stream ends with the connection
  c.stream.expires_after(options.transport_timeout);
  auto [ec, n] = co_await asio::async_write(c.stream, http::make_chunk_last(), as_result);
  c.stream.expires_never();
  // After the zero-length last chunk, the connection is reused only if the client asked for
  // keep-alive and the server is not stopping.
  co_return !ec && request.keep_alive() && !stopping.load();
}

// Writes the items of `channel` until a final item (true), the channel closing (true) or a failed write (false).
Task<bool> HttpServer::Impl::pump(Connection& c, const HttpRequest& request, SseChannel& channel,
                                  const std::unordered_set<std::string>* skip) {
  for (;;) {
    auto [ec, item] = co_await channel.async_receive(as_result);
    // A receive error, such as a closed channel, counts as a normal end rather than a write
    // failure.
    if (ec) co_return true;
    // Items whose ids are in skip are dropped; items without an id are never skipped.
    if (skip && !item.id.empty() && skip->contains(item.id)) continue;
    // An if rather than a conditional expression: GCC 12 mishandles co_await inside one.
    if (item.ping) {
      if (!co_await write_sse(c, request, sse_keep_alive_comment)) co_return false;
    } else if (!item.streamed.texts.empty()) {
      if (!co_await write_sse_reply(c, request, item.id, item.event, item.streamed)) co_return false;
    } else if (!co_await write_sse_event(c, request, item.id, item.event, item.data)) {
      co_return false;
    }
    // A final item ends the stream after it has been written.
    if (item.final) co_return true;
  }
}

// ---- routing -------------------------------------------------------------------------------------------------

Task<bool> HttpServer::Impl::handle(Connection& c, HttpRequest& request) {
  // A page whose name was made to resolve to this machine sends its own name as the Host (DNS rebinding).
  if (auto host = header(request, "Host"); host && !is_allowed_host(*host, options.host)) {
    // Removing the CORS headers from this refusal keeps a browser page from reading the answer.
    HttpResponse reply = error_reply(request, http::status::forbidden, error_code::transport_error, "Forbidden: host not allowed");
    reply.erase(http::field::access_control_allow_origin);
    reply.erase(http::field::access_control_expose_headers);
    co_return co_await write(c, std::move(reply));
  }
  // A request with no Origin, as from a non-browser client, passes; so does one with no Host,
  // above.
  if (auto origin = header(request, "Origin"); origin && !is_loopback_origin(*origin)) {
    HttpResponse reply = error_reply(request, http::status::forbidden, error_code::transport_error, "Forbidden: origin not allowed");
    reply.erase(http::field::access_control_allow_origin);
    reply.erase(http::field::access_control_expose_headers);
    co_return co_await write(c, std::move(reply));
  }
  // A view into the request's own storage, valid as long as request is.
  std::string_view target(request.target().data(), request.target().size());
  std::string_view path = target_path(target);
  auto method = request.method();

  // Preflight requests are answered for any path before routing; a max-age of 86400 seconds is one
  // day.
  if (method == http::verb::options) {
    HttpResponse reply = make_response(request, http::status::no_content);
    reply.set(http::field::access_control_allow_methods, "GET, POST, DELETE, OPTIONS");
    reply.set(http::field::access_control_allow_headers,
              "Content-Type, Accept, Authorization, Mcp-Session-Id, MCP-Protocol-Version, Last-Event-ID");
    reply.set(http::field::access_control_max_age, "86400");
    reply.prepare_payload();
    co_return co_await write(c, std::move(reply));
  }

  if (path == options.mcp_path) {
    // A missing version header passes; only one that is present and unsupported is refused with
    // 400.
    if (auto version = header(request, "MCP-Protocol-Version"); version && !is_supported_protocol_version(*version)) {
      co_return co_await write(c, error_reply(request, http::status::bad_request, error_code::transport_error,
                                              fmt::format("Bad Request: unsupported protocol version '{}'", *version)));
    }
    if (method == http::verb::post) co_return co_await handle_mcp_post(c, request);
    if (method == http::verb::get) co_return co_await handle_mcp_get(c, request);
    if (method == http::verb::delete_) co_return co_await handle_mcp_delete(c, request);
    HttpResponse reply = error_reply(request, http::status::method_not_allowed, error_code::transport_error, "Method Not Allowed");
    reply.set(http::field::allow, "GET, POST, DELETE");
    co_return co_await write(c, std::move(reply));
  }
  // The legacy endpoints exist only with sse_support. mcp_path is checked first, so it wins if the
  // paths are equal.
  if (options.sse_support && path == options.sse_path) {
    if (method == http::verb::get) co_return co_await handle_legacy_stream(c, request);
    HttpResponse reply = error_reply(request, http::status::method_not_allowed, error_code::transport_error, "Method Not Allowed");
    reply.set(http::field::allow, "GET");
    co_return co_await write(c, std::move(reply));
  }
  if (options.sse_support && path == options.messages_path) {
    if (method == http::verb::post) co_return co_await handle_legacy_post(c, request);
    HttpResponse reply = error_reply(request, http::status::method_not_allowed, error_code::transport_error, "Method Not Allowed");
    reply.set(http::field::allow, "POST");
    co_return co_await write(c, std::move(reply));
  }
  co_return co_await write(c, error_reply(request, http::status::not_found, error_code::transport_error, "Not Found"));
}

// ---- connections ---------------------------------------------------------------------------------------------

namespace {

// Ends a connection after an error answer without resetting it, so the client gets to read the answer even
// when it was still sending: stop sending, then read and drop what still arrives for a moment.
Task<void> close_softly(beast::tcp_stream& stream) {
  // Stops after 4 MiB (4 << 20 = 4194304 bytes) have been drained or after 500 ms, whichever comes
  // first. The expiry is set once, so it covers the whole loop.
  ErrorCode ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  stream.expires_after(std::chrono::milliseconds(500));
  std::array<char, 16384> sink;
  std::size_t drained = 0;
  while (drained < (std::size_t{4} << 20)) {
    auto [ec, n] = co_await stream.async_read_some(asio::buffer(sink), as_result);
    if (ec) break;
    drained += n;
  }
  stream.close();
}

http::response<http::string_body> plain_error(http::status status, std::string message) {
  // The request could not be parsed, so the answer is always HTTP/1.1 and always closes the
  // connection.
  http::response<http::string_body> response{status, 11};
  response.keep_alive(false);
  response.set(http::field::content_type, "application/json");
  response.body() = serialize(error_response(std::nullopt, RpcError{error_code::transport_error, std::move(message), {}}));
  response.prepare_payload();
  return response;
}

}  // namespace

Task<void> HttpServer::Impl::serve_connection(std::shared_ptr<Connection> connection) {
  Connection& c = *connection;
  beast::flat_buffer buffer;
  bool soft_close = false;
  for (;;) {
    if (stopping.load()) break;
    // A fresh parser for each request, each with the body and header limits applied.
    http::request_parser<http::string_body> parser;
    parser.body_limit(options.max_body_bytes);
    parser.header_limit(header_limit_bytes);
    c.stream.expires_after(options.transport_timeout);
    // stop cancels a connection only while this flag is set, that is, while it waits for a request
    // and not while it writes a response.
    c.reading = true;
    auto [ec, n] = co_await http::async_read_header(c.stream, buffer, parser, as_result);
    // The body often came with the header: parse what is buffered here rather than in another read.
    parser.eager(true);
    // need_more means the buffered bytes ran out in the middle of the body; it is cleared so the
    // read below can continue. Stopping when used is 0 avoids a loop that makes no progress.
    while (!ec && !parser.is_done() && buffer.size() > 0) {
      std::size_t used = parser.put(buffer.data(), ec);
      buffer.consume(used);
      if (ec == http::error::need_more) {
        ec = {};
        break;
      }
      if (used == 0) break;
    }
    if (!ec && !parser.is_done()) {
      // A client that waits for leave to send its body gets it at once instead of after its own delay.
      auto expect = parser.get().find(http::field::expect);
      // iequals compares without case. After "100 Continue", async_read reads the rest of the body
      // into the same parser.
      if (expect != parser.get().end() && beast::iequals(expect->value(), "100-continue")) {
        static constexpr std::string_view go_on = "HTTP/1.1 100 Continue\r\n\r\n";
        std::tie(ec, std::ignore) = co_await asio::async_write(c.stream, asio::buffer(go_on.data(), go_on.size()), as_result);
      }
      if (!ec) std::tie(ec, std::ignore) = co_await http::async_read(c.stream, buffer, parser, as_result);
    }
    c.reading = false;
    c.stream.expires_never();
    // A body over the limit gets 413 and oversized headers get 431. Other errors get 400 only if
    // some bytes arrived and the cause was not a time-out, a cancellation or a reset. Without an
    // answer the connection is closed at once, without the drain.
    if (ec) {
      std::optional<http::response<http::string_body>> answer;
      if (ec == http::error::body_limit) {
        answer = plain_error(http::status::payload_too_large, "Payload Too Large");
      } else if (ec == http::error::header_limit) {
        answer = plain_error(http::status::request_header_fields_too_large, "Request Header Fields Too Large");
      } else if (parser.got_some() && ec != beast::error::timeout && ec != asio::error::operation_aborted &&
                 ec != asio::error::connection_reset) {
        answer = plain_error(http::status::bad_request, "Bad Request: malformed HTTP request");
      }
      if (answer) {
        // The expiry is left armed; close_softly sets its own.
        c.stream.expires_after(options.transport_timeout);
        co_await http::async_write(c.stream, *answer, as_result);
        soft_close = true;
      }
      break;
    }
    HttpRequest request = parser.release();
    bool keep_alive = false;
    try {
      keep_alive = co_await handle(c, request);
    } catch (const std::exception&) {
      // Nothing a client sends may bring the server down: the connection ends, the server goes on.
      keep_alive = false;
    }
    // handle's result decides whether the connection reads another request.
    if (!keep_alive) break;
  }
  if (soft_close) {
    co_await close_softly(c.stream);
  } else {
    ErrorCode ignored;
    c.stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    c.stream.close();
  }
}

// Linear scan in which ties keep the lower index. For example, counts {3, 1, 1} give 1, and a
// single loop always gives 0.
std::size_t HttpServer::Impl::least_busy_loop() const {
  std::size_t best = 0;
  for (std::size_t i = 1; i < loops.size(); ++i) {
    if (loop_connections[i].load() < loop_connections[best].load()) best = i;
  }
  return best;
}

Task<void> HttpServer::Impl::accept_loop() {
  asio::steady_timer backoff(accept_strand);
  for (;;) {
    // A loop of its own when one is to be had, else a share of the least busy of the common loops.
    std::shared_ptr<LoopPool::Lease> own = options.own_loops ? options.own_loops->lease() : nullptr;
    const std::size_t loop = least_busy_loop();
    // Each connection gets its own strand on the chosen executor.
    auto [ec, socket] = co_await acceptor.async_accept(asio::make_strand(own ? own->executor() : loops[loop]),
                                                       as_result);
    // operation_aborted is what stop causes by closing the acceptor.
    if (stopping.load() || ec == asio::error::operation_aborted || !acceptor.is_open()) break;
    if (ec) {
      // Out of descriptors or similar: wait a little instead of spinning.
      backoff.expires_after(std::chrono::milliseconds(20));
      co_await backoff.async_wait(as_result);
      continue;
    }
    ErrorCode ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    auto connection = std::make_shared<Connection>(std::move(socket));
    connection->own_loop = own != nullptr;
    {
      std::lock_guard lock(connections_mutex);
      // The map stores each connection by its raw pointer and is used by stop to reach live
      // connections. The spawned coroutine holds the owning shared_ptr.
      connections[connection.get()] = connection;
    }
    open_connections.fetch_add(1);
    // Only connections on shared loops are counted, matching the decrement in the completion
    // handler.
    if (!own) loop_connections[loop].fetch_add(1);
    auto self = shared_from_this();
    asio::co_spawn(connection->stream.get_executor(), serve_connection(connection),
                   [self, raw = connection.get(), loop, own = std::move(own)](std::exception_ptr) {
                     {
                       std::lock_guard lock(self->connections_mutex);
                       self->connections.erase(raw);
                     }
                     if (!own) self->loop_connections[loop].fetch_sub(1);
                     self->open_connections.fetch_sub(1);
                   });
  }
}

Task<void> HttpServer::Impl::ping_loop() {
  while (!stopping.load()) {
    // Each tick expires idle sessions, then sends a ping to every listener. A full channel drops
    // its ping through try_send.
    ticker.expires_after(options.keep_alive_interval);
    co_await ticker.async_wait(as_result);
    if (stopping.load()) break;
    sessions.expire(options.session_idle_timeout);
    for (auto& session : sessions.snapshot()) {
      std::lock_guard lock(session->mutex);
      for (auto& [stream, listener] : session->listeners) {
        SseItem ping;
        ping.ping = true;
        listener.channel->try_send(ErrorCode{}, std::move(ping));
      }
    }
  }
}

void HttpServer::Impl::stop() {
  // exchange lets only the first call act; later calls, including the destructor's, return at
  // once.
  if (stopping.exchange(true)) return;
  auto self = shared_from_this();
  // The acceptor and the ticker are used only on their own strands, so closing and cancelling are
  // posted there.
  asio::post(accept_strand, [self] {
    ErrorCode ignored;
    self->acceptor.close(ignored);
  });
  asio::post(ticker_strand, [self] { self->ticker.cancel(); });
  // Snapshots keep the locks short, and a failed weak lock skips connections that have already
  // ended.
  std::vector<std::shared_ptr<HttpSession>> current = sessions.snapshot();
  std::vector<std::shared_ptr<Connection>> open;
  {
    std::lock_guard lock(connections_mutex);
    for (auto& [raw, weak] : connections) {
      if (auto connection = weak.lock()) open.push_back(std::move(connection));
    }
  }
  // Long-lived streams end now; a request's own stream still gets its response.
  for (auto& session : current) {
    std::lock_guard lock(session->mutex);
    for (auto& [stream, listener] : session->listeners) {
      // Listeners marked request_stream stay open, so pending POST answers are still written.
      if (!listener.request_stream) listener.channel->close();
    }
  }
  for (auto& connection : open) {
    asio::post(connection->stream.get_executor(), [connection] {
      // Only connections waiting for a request are cancelled. Those writing a response finish it;
      // the response went out with keep-alive off, and the loop checks stopping before the next
      // read.
      if (connection->reading) connection->stream.cancel();
    });
  }
}

// ---- HttpServer ----------------------------------------------------------------------------------------------

HttpServer::HttpServer(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Destroying the server also stops it.
HttpServer::~HttpServer() { impl_->stop(); }

std::uint16_t HttpServer::port() const { return impl_->bound_port; }

void HttpServer::stop() { impl_->stop(); }

Task<void> HttpServer::serve() {
  // The copy keeps Impl alive even if the HttpServer is destroyed while serve runs.
  auto impl = impl_;
  // The ping loop is detached; stop cancels the ticker to end it.
  asio::co_spawn(impl->ticker_strand, impl->ping_loop(), asio::detached);
  co_await asio::co_spawn(impl->accept_strand, impl->accept_loop(), asio::use_awaitable);
  impl->stop();  // the loop can also end on its own (the acceptor failing)
  asio::steady_timer wait(co_await asio::this_coro::executor);
  // Polls every 5 ms until the completion handler of every connection has run.
  while (impl->open_connections.load() > 0) {
    wait.expires_after(std::chrono::milliseconds(5));
    co_await wait.async_wait(as_result);
  }
}

std::expected<std::shared_ptr<HttpServer>, ServerError> HttpServer::bind(asio::any_io_executor executor,
                                                                         InitializeResult details,
                                                                         std::shared_ptr<McpRequestHandler> handler,
                                                                         HttpServerOptions options) {
  // Every option is checked before any socket is opened.
  if (!handler) return std::unexpected(ServerError{"no request handler was given"});
  for (const std::string* path : {&options.mcp_path, &options.sse_path, &options.messages_path}) {
    if (path->empty() || path->front() != '/') {
      return std::unexpected(ServerError{fmt::format("invalid endpoint path '{}': it must start with '/'", *path)});
    }
  }
  if (options.max_sessions == 0) return std::unexpected(ServerError{"the session limit must be at least 1"});
  if (options.session_idle_timeout.count() <= 0) {
    return std::unexpected(ServerError{"the session idle time-out must be positive"});
  }
  if (options.keep_alive_interval.count() <= 0 || options.transport_timeout.count() <= 0) {
    return std::unexpected(ServerError{"the keep-alive interval and the transport time-out must be positive"});
  }

  ErrorCode ec;
  tcp::endpoint endpoint;
  // A numeric address is used directly. A name is resolved synchronously, and the first result is
  // used.
  auto address = asio::ip::make_address(options.host, ec);
  if (!ec) {
    endpoint = tcp::endpoint(address, options.port);
  } else {
    tcp::resolver resolver(executor);
    auto results = resolver.resolve(options.host, std::to_string(options.port), ec);
    if (ec || results.empty()) {
      return std::unexpected(ServerError{fmt::format("invalid host '{}': {}", options.host,
                                                     ec ? ec.message() : std::string("no address found"))});
    }
    endpoint = results.begin()->endpoint();
  }

  auto impl = std::make_shared<Impl>(executor, std::make_shared<const Dispatcher>(std::move(details), std::move(handler)),
                                     std::move(options));
  // Captures ec by reference, so the message reports the error of the step that just failed.
  auto fail = [&](std::string_view step) {
    return std::unexpected(ServerError{fmt::format("failed to {} {}:{}: {}", step, impl->options.host,
                                                   endpoint.port(), ec.message())});
  };
  impl->acceptor.open(endpoint.protocol(), ec);
  if (ec) return fail("open a socket for");
  // Permits binding while older sockets on the port linger; a failure of this option is
  // overwritten by the bind below.
  impl->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  impl->acceptor.bind(endpoint, ec);
  if (ec) return fail("bind");
  impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return fail("listen on");
  // With port 0 the system picks the port, and bound_port reports the one actually bound.
  impl->bound_port = impl->acceptor.local_endpoint(ec).port();
  return std::shared_ptr<HttpServer>(new HttpServer(std::move(impl)));
}

Task<std::expected<void, ServerError>> run_http_server(InitializeResult details,
                                                       std::shared_ptr<McpRequestHandler> handler,
                                                       HttpServerOptions options) {
  auto executor = co_await asio::this_coro::executor;
  // Copied before options is moved into bind.
  auto on_listening = options.on_listening;
  auto server = HttpServer::bind(executor, std::move(details), std::move(handler), std::move(options));
  if (!server) co_return std::unexpected(server.error());

  auto signals = std::make_shared<asio::signal_set>(executor, SIGINT, SIGTERM);
  // A weak pointer, so the signal wait does not keep the server alive; the cancel below completes
  // it with an error, and it then does nothing.
  std::weak_ptr<HttpServer> weak = *server;
  signals->async_wait([weak](const ErrorCode& ec, int) {
    if (ec) return;
    if (auto s = weak.lock()) s->stop();
  });
  // Reports the bound port after a successful bind and before serving begins.
  if (on_listening) on_listening((*server)->port());
  co_await (*server)->serve();
  ErrorCode ignored;
  signals->cancel(ignored);
  co_return std::expected<void, ServerError>{};
}

}  // namespace mcp
