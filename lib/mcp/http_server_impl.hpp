// The HTTP server's insides, shared by its source files (the core, Streamable HTTP, legacy SSE). Not part of the
// framework's interface.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include "mcp/dispatcher.hpp"
#include "mcp/http_request_parts.hpp"
#include "mcp/http_session.hpp"
#include "mcp/http_server.hpp"
#include "mcp/jsonrpc.hpp"
#include "mcp/message_text.hpp"
#include "mcp/session_table.hpp"

namespace mcp {

namespace http_detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using ErrorCode = boost::system::error_code;

inline constexpr auto as_result = asio::as_tuple(asio::use_awaitable);
inline constexpr std::size_t sse_channel_capacity = 1024;
inline constexpr std::size_t header_limit_bytes = 64 * 1024;

using HttpRequest = http::request<http::string_body>;
using HttpResponse = http::response<http::string_body>;

// A body that is a reply's text, made buffer by buffer as it is written (MessageText), so that a reply with a
// streamed text of hundreds of MB is never held whole. Its length is not known ahead: the response is chunked, or
// on HTTP/1.0 ends with the connection.
struct ReplyBody {
  using value_type = Reply;

  class writer {
   public:
    using const_buffers_type = asio::const_buffer;

    template <bool isRequest, class Fields>
    writer(const http::header<isRequest, Fields>&, const value_type& reply) : reply_(reply) {}

    void init(ErrorCode& ec) {
      text_.emplace(reply_);
      ec = {};
    }
    boost::optional<std::pair<const_buffers_type, bool>> get(ErrorCode& ec) {
      ec = {};
      const std::string_view piece = text_->next();
      if (piece.empty()) return boost::none;
      return std::make_pair(const_buffers_type(piece.data(), piece.size()), true);
    }

   private:
    const value_type& reply_;
    std::optional<MessageText> text_;
  };
};

struct Connection {
  explicit Connection(tcp::socket socket) : stream(std::move(socket)) {}
  beast::tcp_stream stream;
  bool reading = false;  // waiting for the next request; only touched on the connection's strand
  bool own_loop = false;  // served on a loop of its own (see HttpServerOptions::own_loops)
};

inline std::optional<std::string> header(const HttpRequest& request, std::string_view name) {
  auto it = request.find(beast::string_view(name.data(), name.size()));
  if (it == request.end()) return std::nullopt;
  return std::string(it->value());
}

// An absent Accept header accepts everything.
inline Accepts read_accept(const HttpRequest& request) {
  auto it = request.find(http::field::accept);
  if (it == request.end()) return {true, true};
  return mcp::read_accept(std::string_view(it->value().data(), it->value().size()));
}

}  // namespace http_detail

// ---- the server ----------------------------------------------------------------------------------------------

using namespace http_detail;

struct HttpServer::Impl : std::enable_shared_from_this<HttpServer::Impl> {
  Impl(asio::any_io_executor ex, std::shared_ptr<const Dispatcher> d, HttpServerOptions o)
      : executor(ex),
        accept_strand(asio::make_strand(ex)),
        ticker_strand(asio::make_strand(ex)),
        dispatcher(std::move(d)),
        options(std::move(o)),
        sessions(options.max_sessions, options.event_store),
        acceptor(accept_strand),
        ticker(ticker_strand),
        loops(options.connection_executors.empty() ? std::vector<asio::any_io_executor>{ex}
                                                   : options.connection_executors),
        loop_connections(loops.size()) {}

  asio::any_io_executor executor;
  asio::strand<asio::any_io_executor> accept_strand;
  asio::strand<asio::any_io_executor> ticker_strand;
  std::shared_ptr<const Dispatcher> dispatcher;
  HttpServerOptions options;
  SessionTable sessions;
  tcp::acceptor acceptor;
  asio::steady_timer ticker;
  std::uint16_t bound_port = 0;

  std::atomic<bool> stopping{false};
  std::atomic<std::size_t> open_connections{0};
  std::mutex connections_mutex;
  std::unordered_map<Connection*, std::weak_ptr<Connection>> connections;
  std::vector<asio::any_io_executor> loops;                  // where connections are served
  std::vector<std::atomic<std::size_t>> loop_connections;    // open connections per loop

  // ---- lifecycle ----

  Task<void> accept_loop();
  std::size_t least_busy_loop() const;
  Task<void> ping_loop();
  void stop();

  // ---- one connection ----

  Task<void> serve_connection(std::shared_ptr<Connection> connection);
  Task<bool> handle(Connection& c, HttpRequest& request);
  Task<bool> handle_mcp_post(Connection& c, HttpRequest& request);
  Task<bool> handle_mcp_batch(Connection& c, HttpRequest& request, Batch batch, bool use_sse);
  Task<bool> handle_mcp_get(Connection& c, HttpRequest& request);
  Task<bool> handle_mcp_delete(Connection& c, HttpRequest& request);
  Task<bool> handle_legacy_stream(Connection& c, HttpRequest& request);
  Task<bool> handle_legacy_post(Connection& c, HttpRequest& request);

  // ---- streams ----

  // Hands a response to the stream's connection as a `message` event. An event kept for replay (by the event store)
  // is kept whole; one that is not keeps its streamed texts, for the connection to write in pieces.
  void publish(HttpSession& session, const std::string& stream, Reply message, bool final);

  // ---- writing ----

  HttpResponse make_response(const HttpRequest& request, http::status status);
  HttpResponse error_reply(const HttpRequest& request, http::status status, int code, std::string message);
  HttpResponse refusal_reply(const HttpRequest& request, const SessionRefusal& refusal);
  // 400 carrying the JSON-RPC error that the reader gave for a body that is no message.
  HttpResponse rejected_body_reply(const HttpRequest& request, const RejectedMessage& rejected);
  Task<bool> write(Connection& c, HttpResponse response);
  // A 200 application/json answer carrying the reply: whole when nothing in it is streamed, else in pieces.
  Task<bool> write_reply(Connection& c, const HttpRequest& request, Reply reply);
  Task<bool> write_sse_head(Connection& c, const HttpRequest& request, const std::string& session_id);
  Task<bool> write_sse(Connection& c, const HttpRequest& request, std::string_view text);
  // One event, its data written from where it lies (no joined copy of a large answer).
  Task<bool> write_sse_event(Connection& c, const HttpRequest& request, std::string_view id, std::string_view event,
                             std::string_view data);
  // One event whose data is a reply's text, written buffer by buffer as it is made.
  Task<bool> write_sse_reply(Connection& c, const HttpRequest& request, std::string_view id, std::string_view event,
                             const Reply& reply);
  Task<bool> write_sse_pieces(Connection& c, const HttpRequest& request, const std::array<asio::const_buffer, 3>& pieces);
  Task<bool> write_sse_end(Connection& c, const HttpRequest& request);
  Task<bool> pump(Connection& c, const HttpRequest& request, SseChannel& channel,
                  const std::unordered_set<std::string>* skip);
  void attach(HttpSession& session, const std::string& stream, Listener listener);
  void detach(HttpSession& session, const std::string& stream, const std::shared_ptr<SseChannel>& channel);
};

}  // namespace mcp
