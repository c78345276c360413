// One client of the HTTP transports (a Streamable HTTP session or a legacy SSE connection) and the SSE streams
// it has open. Not part of the framework's interface.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <boost/asio/experimental/concurrent_channel.hpp>

#include "mcp/dispatcher.hpp"

namespace mcp::http_detail {

// One item for an open SSE stream.
struct SseItem {
  bool ping = false;
  bool final = false;  // the response that ends a request's stream
  std::string id;
  std::string event;
  std::string data;
  Reply streamed;  // when it has streamed texts, the event's data is this reply's text instead
};
using SseChannel = boost::asio::experimental::concurrent_channel<void(boost::system::error_code, SseItem)>;

struct Listener {
  std::shared_ptr<SseChannel> channel;
  bool request_stream = false;  // ends with its response, not when the server stops
};

struct HttpSession {
  std::string id;
  bool legacy = false;
  std::string standalone_stream;  // the id of the session's GET stream
  std::shared_ptr<ProtocolSession> protocol = std::make_shared<ProtocolSession>();
  std::atomic<std::int64_t> last_used{std::chrono::steady_clock::now().time_since_epoch().count()};
  std::atomic<bool> used{false};   // has had a request (not only notifications) since `initialize`
  std::atomic<int> requests{0};    // requests being handled now

  std::mutex mutex;
  bool ended = false;  // removed from the server; nothing more is stored for it
  std::unordered_map<std::string, Listener> listeners;  // stream id -> the connection writing that stream
  std::unordered_set<std::string> streams;             // every stream the session has had (for resumption)
};

// Counts a request of the session as in progress for as long as it lives.
struct RequestInProgress {
  explicit RequestInProgress(HttpSession& s) : session(s) { session.requests.fetch_add(1); }
  ~RequestInProgress() { session.requests.fetch_sub(1); }
  RequestInProgress(const RequestInProgress&) = delete;
  RequestInProgress& operator=(const RequestInProgress&) = delete;
  HttpSession& session;
};

}  // namespace mcp::http_detail
