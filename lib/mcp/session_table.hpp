// The sessions of the HTTP server: looked up by id on every request, bounded in number, ended when idle for too
// long. The table has its own lock; a session's streams are guarded by the session's lock. Not part of the
// framework's interface.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/beast/http/status.hpp>

#include "mcp/event_store.hpp"
#include "mcp/http_session.hpp"

namespace mcp::http_detail {

// Why a request found no session to serve it: the HTTP status, the JSON-RPC code and the message to answer with.
struct SessionRefusal {
  boost::beast::http::status status;
  int code;
  std::string message;
};

class SessionTable {
 public:
  SessionTable(std::size_t max_sessions, std::shared_ptr<EventStore> event_store)
      : max_sessions_(max_sessions), event_store_(std::move(event_store)) {}

  // The session named by `id`, the value of what carries it (`carrier`: "Mcp-Session-Id header", "sessionId query
  // parameter"): 400 when the request has none, 404 when no such session of this transport is listed. A session
  // found counts as used now.
  std::expected<std::shared_ptr<HttpSession>, SessionRefusal> require_session(const std::optional<std::string>& id,
                                                                              bool legacy,
                                                                              std::string_view carrier);
  // Lists the session; when full, one other session is ended to make room (see HttpServerOptions::max_sessions).
  void add(std::shared_ptr<HttpSession> session);
  // Unlists and ends the session; false when it was not listed.
  bool remove(const std::string& id);
  // Ends the sessions that have been idle for longer than `limit`.
  void expire(std::chrono::milliseconds limit);
  // Every session listed now.
  std::vector<std::shared_ptr<HttpSession>> snapshot() const;

 private:
  // Closes the session's streams and frees what the event store kept for it; the caller has unlisted it.
  void end(HttpSession& session);

  std::size_t max_sessions_;
  std::shared_ptr<EventStore> event_store_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<HttpSession>> sessions_;
};

}  // namespace mcp::http_detail
