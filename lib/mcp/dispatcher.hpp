// The protocol core shared by every transport: answers `initialize` and `ping`, routes the other requests to the
// handler, and turns the handler's results and errors into response messages.
#pragma once

#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

#include "mcp/handler.hpp"
#include "mcp/jsonrpc.hpp"
#include "mcp/records.hpp"
#include "mcp/reply.hpp"

namespace mcp {

// Newest first.
inline constexpr std::array<std::string_view, 4> supported_protocol_versions = {"2025-11-25", "2025-06-18",
                                                                                "2025-03-26", "2024-11-05"};
inline constexpr std::string_view latest_protocol_version = supported_protocol_versions[0];

bool is_supported_protocol_version(std::string_view version);
// The version answered to a client that asks for `requested`: the same one when supported, else the latest.
std::string negotiate_protocol_version(std::string_view requested);

// Whether a client on `version` may send batches (JSON arrays of messages): the versions before 2025-06-18.
bool batches_allowed(std::string_view version);

// What the framework remembers about one client connection (a standard-streams run or one HTTP session).
// Safe to use from several requests at once.
class ProtocolSession {
 public:
  // The negotiated version; empty before `initialize` has been answered.
  std::string protocol_version() const;
  void set_protocol_version(std::string version);
  bool initialized() const;  // `notifications/initialized` seen
  void mark_initialized();

  // Cancellation bookkeeping: a request is tracked from begin to finish; `finish_request` tells whether a
  // `notifications/cancelled` for it arrived meanwhile (its response is then not sent).
  void begin_request(const Json& id);
  bool finish_request(const Json& id);
  void cancel_request(const Json& id);

 private:
  mutable std::mutex mutex_;
  std::string protocol_version_;
  bool initialized_ = false;
  std::unordered_set<std::string> running_;
  std::unordered_set<std::string> cancelled_;
};

class Dispatcher {
 public:
  Dispatcher(InitializeResult details, std::shared_ptr<McpRequestHandler> handler);

  // The response message for one request; never throws (a handler exception becomes -32603). A tool call gets
  // `ticket` in its parameters. A tool result's streamed text blocks are left to their sources.
  Task<Reply> reply(Request request, ProtocolSession& session, std::shared_ptr<RequestTicket> ticket = nullptr) const;
  // The same response whole.
  Task<Json> handle_request(Request request, ProtocolSession& session,
                            std::shared_ptr<RequestTicket> ticket = nullptr) const;
  Task<void> handle_notification(Notification notification, ProtocolSession& session) const;

  const InitializeResult& details() const { return details_; }

 private:
  Task<Reply> route(Request& request, ProtocolSession& session, std::shared_ptr<RequestTicket> ticket) const;
  Json initialize(const Request& request, ProtocolSession& session) const;

  InitializeResult details_;
  std::shared_ptr<McpRequestHandler> handler_;
};

// Runs `request` as a task of its own on the caller's executor and waits for its response at most `timeout`.
// Past that, a request still waiting for its turn (see RequestTicket) is withdrawn and answered with a -32001
// "Request timed out" error, its late response dropped; one that has started is answered when it ends. The task
// keeps running to its end (it is not cancelled: a handler may be holding locks). `caller_thread_is_free` goes to
// the request's ticket (see RequestTicket). The response's streamed text blocks are left to their sources, so that
// a transport can write them in pieces.
Task<Reply> reply_within(std::shared_ptr<const Dispatcher> dispatcher, Request request,
                         std::shared_ptr<ProtocolSession> session, std::chrono::milliseconds timeout,
                         bool caller_thread_is_free = false);
// The same response whole, for a transport that needs it in one piece.
Task<Json> answer_within(std::shared_ptr<const Dispatcher> dispatcher, Request request,
                         std::shared_ptr<ProtocolSession> session, std::chrono::milliseconds timeout,
                         bool caller_thread_is_free = false);

// Serves a batch: notifications first-come, then each request in turn (each within `timeout`). Gives the array
// of responses, or nothing when the batch held no request and no bad element. A session whose version does not
// allow batches gets one -32600 error instead.
Task<std::optional<Json>> answer_batch(std::shared_ptr<const Dispatcher> dispatcher, Batch batch,
                                       std::shared_ptr<ProtocolSession> session, std::chrono::milliseconds timeout);

}  // namespace mcp
