// A small HTTP client for the transport tests: every wait is bounded in time.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

namespace mcp::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

using HttpResponse = http::response<http::string_body>;

class HttpClient {
 public:
  explicit HttpClient(std::uint16_t port) : port_(port) {}

  // Nagle's algorithm is turned off so that small pieces sent with write_raw go out immediately.
  // The function returns false if either the connect or the option fails.
  bool connect() {
    boost::system::error_code ec;
    socket_.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), ec);
    if (!ec) socket_.set_option(tcp::no_delay(true), ec);
    return !ec;
  }

  // Errors are ignored, which lets a test send arbitrary bytes, such as a partial or malformed
  // request.
  void write_raw(std::string_view text) {
    boost::system::error_code ec;
    asio::write(socket_, asio::buffer(text.data(), text.size()), ec);
  }

  // A half-close: the server sees the end of the stream while this side can still read replies.
  void shutdown_send() {
    boost::system::error_code ec;
    socket_.shutdown(tcp::socket::shutdown_send, ec);
  }

  // prepare_payload sets Content-Length from the body. The result is nullopt if the write fails,
  // or if no complete response arrives within limit.
  std::optional<HttpResponse> send(http::request<http::string_body> request,
                                   std::chrono::milliseconds limit = 5s) {
    request.prepare_payload();
    boost::system::error_code ec;
    http::write(socket_, request, ec);
    if (ec) return std::nullopt;
    return read_response(limit);
  }

  std::optional<HttpResponse> read_response(std::chrono::milliseconds limit = 5s) {
    HttpResponse response;
    bool ok = bounded(limit, [&](bool& done, bool& good) {
      // buffer_ lives in the object, so bytes read past the end of one response are kept for the
      // next read_response call.
      http::async_read(socket_, buffer_, response, [&](boost::system::error_code ec, std::size_t) {
        done = true;
        good = !ec;
      });
    });
    if (!ok) return std::nullopt;
    return response;
  }

  // Reads raw bytes until `pattern` has arrived (counting from `from`), at most `limit`; returns all bytes read.
  const std::string& read_until(std::string_view pattern, std::chrono::milliseconds limit = 5s, std::size_t from = 0) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    // from lets a caller wait for a later occurrence of a pattern already present in raw_. The
    // loop also stops at the deadline or on a failed read, so the caller must check raw_ itself.
    while (raw_.find(pattern, from) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !read_some(left)) break;
    }
    return raw_;
  }

  // True when the server closes the connection within `limit`.
  bool closed_within(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      // A failed read counts as closed only if it was end of stream. A time-out or any other error
      // returns false, and data that keeps arriving simply keeps the loop going until the
      // deadline.
      if (!read_some(left)) return eof_;
    }
    return false;
  }

  std::string& raw() { return raw_; }

 private:
  // start begins one async operation whose handler sets done and good, and run_for runs it for up
  // to limit. restart is needed because io_ stops whenever it runs out of work. On a time-out,
  // cancel makes the pending operation complete as aborted, and the extra run_for lets that
  // handler run before the locals it captured by reference go out of scope.
  template <typename Start>
  bool bounded(std::chrono::milliseconds limit, Start start) {
    bool done = false, good = false;
    io_.restart();
    start(done, good);
    io_.run_for(limit);
    if (!done) {
      boost::system::error_code ec;
      socket_.cancel(ec);
      io_.restart();
      io_.run_for(1s);
    }
    return done && good;
  }

  bool read_some(std::chrono::milliseconds limit) {
    char chunk[8192];
    std::size_t got = 0;
    bool ok = bounded(limit, [&](bool& done, bool& good) {
      socket_.async_read_some(asio::buffer(chunk), [&](boost::system::error_code ec, std::size_t n) {
        done = true;
        good = !ec;
        got = n;
        if (ec == asio::error::eof) eof_ = true;
      });
    });
    // After a time-out got is 0, so nothing is appended. Bytes from a read that ended in EOF are
    // still kept.
    raw_.append(chunk, got);
    return ok;
  }

  std::uint16_t port_;
  asio::io_context io_;
  tcp::socket socket_{io_};
  beast::flat_buffer buffer_;
  std::string raw_;
  bool eof_ = false;
};

// The version number 11 means HTTP/1.1. POST requests get a JSON content type and an Accept header
// listing both JSON and event streams.
inline http::request<http::string_body> make_request(http::verb verb, std::string target, std::string body = {}) {
  http::request<http::string_body> request{verb, target, 11};
  request.set(http::field::host, "127.0.0.1");
  if (verb == http::verb::post) {
    request.set(http::field::content_type, "application/json");
    request.set(http::field::accept, "application/json, text/event-stream");
  }
  request.body() = std::move(body);
  return request;
}

// Produces the complete request text, with Content-Length set, ready to send whole or in pieces
// through write_raw.
inline std::string serialize_request(http::request<http::string_body> request) {
  request.prepare_payload();
  std::ostringstream out;
  out << request;
  return out.str();
}

}  // namespace mcp::testing
