// Streamable HTTP: POST, GET and DELETE at the MCP endpoint.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/write.hpp>
#include <fmt/format.h>

#include "mcp/http_security.hpp"
#include "mcp/http_server_impl.hpp"
#include "mcp/sse.hpp"

namespace mcp {

namespace {

// The carrier named in the 400 answer when the header is absent, giving "Bad Request:
// Mcp-Session-Id header is required".
constexpr std::string_view session_header_name = "Mcp-Session-Id header";

// Parses without throwing, so malformed or empty data (a priming event) is simply not a response;
// a stored event counts as a response when it is an object holding "result" or "error".
bool is_response_text(std::string_view data) {
  Json value = Json::parse(data, nullptr, false);
  return value.is_object() && (value.contains("result") || value.contains("error"));
}

}  // namespace

// Checks the body's media type and Accept before parsing. A batch goes to handle_mcp_batch,
// initialize makes a new session, and anything else needs the session named by the header.
// Notifications and client responses get 202; a request gets either a JSON body or an SSE stream
// of its own.
Task<bool> HttpServer::Impl::handle_mcp_post(Connection& c, HttpRequest& request) {
  auto content_type = header(request, "Content-Type");
  if (!content_type || media_type(*content_type) != "application/json") {
    co_return co_await write(c, error_reply(request, http::status::unsupported_media_type, error_code::invalid_request,
                                            "Unsupported Media Type: Content-Type must be application/json"));
  }
  Accepts accepts = read_accept(request);
  if (!accepts.json && !accepts.sse) {
    co_return co_await write(c, error_reply(request, http::status::not_acceptable, error_code::invalid_request,
                                            "Not Acceptable: accept application/json or text/event-stream"));
  }
  auto parsed = read_message_or_batch(request.body());
  if (!parsed) co_return co_await write(c, rejected_body_reply(request, parsed.error()));
  // SSE is chosen only when the client accepts it and either refuses JSON or the server prefers
  // SSE; Accept of both with prefer_sse_responses false gives a plain JSON body.
  bool use_sse = accepts.sse && (!accepts.json || options.prefer_sse_responses);
  if (auto* batch = std::get_if<Batch>(&*parsed)) co_return co_await handle_mcp_batch(c, request, std::move(*batch), use_sse);
  auto* message = &std::get<Message>(*parsed);

  auto* as_request = std::get_if<Request>(&*message);
  std::shared_ptr<HttpSession> session;
  // initialize is the one message served without a session header; its fresh session is listed
  // only once the answer succeeds.
  bool initializing = as_request && as_request->method == "initialize";
  if (initializing) {
    session = std::make_shared<HttpSession>();
    session->id = new_session_id();
    // The session's own stream, which a GET takes when no Last-Event-ID selects another.
    session->standalone_stream = new_session_id();
  } else {
    auto found = sessions.require_session(header(request, "Mcp-Session-Id"), false, session_header_name);
    if (!found) co_return co_await write(c, refusal_reply(request, found.error()));
    session = std::move(*found);
  }

  RequestInProgress in_progress(*session);
  // initialize leaves the session marked unused, so a full table evicts sessions that never went
  // past initialize before those in use.
  if (as_request && !initializing) session->used.store(true);
  if (auto* notification = std::get_if<Notification>(&*message)) {
    co_await dispatcher->handle_notification(std::move(*notification), *session->protocol);
  }
  // Anything that is not a request is acknowledged with 202 and no body; client responses are not
  // handled at all.
  if (!as_request) co_return co_await write(c, make_response(request, http::status::accepted));

  if (initializing) {
    Json response = co_await answer_within(dispatcher, std::move(*as_request), session->protocol,
                                           options.transport_timeout);
    // The session enters the table only on a result, so a failed initialize leaves nothing to look
    // up and no id in the answer.
    bool accepted = response.contains("result");
    if (accepted) sessions.add(session);
    // Empty when refused, so no session id reaches the SSE head either.
    std::string session_header = accepted ? session->id : std::string();
    if (use_sse) {
      if (!co_await write_sse_head(c, request, session_header)) co_return false;
      if (!co_await write_sse_event(c, request, std::string_view(), "message", serialize(response))) co_return false;
      co_return co_await write_sse_end(c, request);
    }
    HttpResponse reply = make_response(request, http::status::ok);
    reply.set(http::field::content_type, "application/json");
    if (accepted) reply.set("Mcp-Session-Id", session_header);
    reply.body() = serialize(response);
    reply.prepare_payload();
    co_return co_await write(c, std::move(reply));
  }

  if (!use_sse) {
    // The connection carries nothing else until this answer, so on a loop of its own the work may stay on its thread.
    Reply response = co_await reply_within(dispatcher, std::move(*as_request), session->protocol,
                                           options.transport_timeout, c.own_loop);
    co_return co_await write_reply(c, request, std::move(response));
  }

  // An SSE stream of its own for this request, ended by the response.
  std::string stream = new_session_id();
  // The listener is attached before the handler is spawned, so whatever is published on this
  // stream finds its channel; the true flag marks it as a request's stream, as in the GET path.
  auto channel = std::make_shared<SseChannel>(c.stream.get_executor(), sse_channel_capacity);
  attach(*session, stream, Listener{channel, true});
  bool ok = co_await write_sse_head(c, request, {});
  // Protocol versions are dates, so the string comparison orders them: "2025-06-18" is below
  // "2025-11-25" and gets no priming event.
  if (ok && options.event_store && session->protocol->protocol_version() >= "2025-11-25") {
    // The priming event gives the client an id to resume from before anything else has been sent.
    std::string id = options.event_store->store_event(session->id, stream, "");
    // An event with an id but empty data, stored like any other so a resume can start after it.
    ok = co_await write_sse_event(c, request, id, std::string_view(), "");
  }
  // The handler runs as a detached task so this coroutine can pump the channel meanwhile; the
  // captured shared pointers keep the server and session alive if the connection goes first.
  asio::co_spawn(
      executor,
      [](std::shared_ptr<Impl> self, std::shared_ptr<HttpSession> s, std::string st, Request r) -> Task<void> {
        Reply response = co_await reply_within(self->dispatcher, std::move(r), s->protocol,
                                               self->options.transport_timeout);
        self->publish(*s, st, std::move(response), true);
      }(shared_from_this(), session, stream, std::move(*as_request)),
      asio::detached);
  // A new stream has replayed nothing, so pump gets no set of ids.
  if (ok) ok = co_await pump(c, request, *channel, nullptr);
  // Detached whether or not the writes succeeded, so no listener is left on a dead connection.
  detach(*session, stream, channel);
  if (!ok) co_return false;
  co_return co_await write_sse_end(c, request);
}

Task<bool> HttpServer::Impl::handle_mcp_batch(Connection& c, HttpRequest& request, Batch batch, bool use_sse) {
  // A batch always needs an existing session, so an initialize inside a batch cannot create one.
  auto found = sessions.require_session(header(request, "Mcp-Session-Id"), false, session_header_name);
  if (!found) co_return co_await write(c, refusal_reply(request, found.error()));
  std::shared_ptr<HttpSession> session = std::move(*found);
  RequestInProgress in_progress(*session);
  session->used.store(true);
  auto responses = co_await answer_batch(dispatcher, std::move(batch), session->protocol, options.transport_timeout);
  // No responses at all (a batch of notifications only) is acknowledged with 202.
  if (!responses) co_return co_await write(c, make_response(request, http::status::accepted));
  if (!responses->is_array()) {  // the batch as a whole was refused
    HttpResponse reply = make_response(request, http::status::bad_request);
    reply.set(http::field::content_type, "application/json");
    reply.body() = serialize(*responses);
    co_return co_await write(c, std::move(reply));
  }
  // Each response goes out as its own "message" event, in the order answer_batch returned them.
  if (use_sse) {
    if (!co_await write_sse_head(c, request, {})) co_return false;
    for (const auto& response : *responses) {
      if (!co_await write_sse_event(c, request, std::string_view(), "message", serialize(response))) co_return false;
    }
    co_return co_await write_sse_end(c, request);
  }
  HttpResponse reply = make_response(request, http::status::ok);
  reply.set(http::field::content_type, "application/json");
  reply.body() = serialize(*responses);
  co_return co_await write(c, std::move(reply));
}

Task<bool> HttpServer::Impl::handle_mcp_get(Connection& c, HttpRequest& request) {
  if (!read_accept(request).sse) {
    co_return co_await write(c, error_reply(request, http::status::not_acceptable, error_code::invalid_request,
                                            "Not Acceptable: accept text/event-stream"));
  }
  auto found = sessions.require_session(header(request, "Mcp-Session-Id"), false, session_header_name);
  if (!found) co_return co_await write(c, refusal_reply(request, found.error()));
  std::shared_ptr<HttpSession> session = std::move(*found);

  // Which stream: the one a Last-Event-ID belongs to (when this session had it), else the session's own.
  std::string stream = session->standalone_stream;
  std::optional<std::string> last_event = header(request, "Last-Event-ID");
  if (last_event && options.event_store) {
    auto owner = options.event_store->stream_of(session->id, *last_event);
    // The session's stream set is guarded by its lock.
    std::lock_guard lock(session->mutex);
    if (owner && session->streams.contains(*owner)) stream = *owner;
    else last_event.reset();
  } else {
    last_event.reset();
  }
  // True only when a Last-Event-ID selected one of the session's request streams.
  bool request_stream = stream != session->standalone_stream;

  auto channel = std::make_shared<SseChannel>(c.stream.get_executor(), sse_channel_capacity);
  {
    std::lock_guard lock(session->mutex);
    // Each stream takes one listener at a time; a second GET for the same stream is refused with
    // 409 and leaves the first one alone.
    if (session->listeners.contains(stream)) {
      channel.reset();
    } else {
      // Recorded so that a later Last-Event-ID naming this stream is accepted.
      session->streams.insert(stream);
      session->listeners[stream] = Listener{channel, request_stream};
    }
  }
  if (!channel) {
    co_return co_await write(c, error_reply(request, http::status::conflict, error_code::transport_error,
                                            "Conflict: only one SSE stream is allowed per session"));
  }

  bool ok = co_await write_sse_head(c, request, {});
  bool finished = false;
  std::unordered_set<std::string> replayed;
  if (ok && last_event) {
    for (auto& event : options.event_store->events_after(session->id, *last_event)) {
      // A request stream whose stored events already include its response has ended, so nothing is
      // pumped after the replay.
      if (request_stream && is_response_text(event.data)) finished = true;
      // The ids already sent are handed to pump.
      replayed.insert(event.id);
      ok = co_await write_sse_event(c, request, event.id, "message", event.data);
      if (!ok) break;
    }
  } else if (ok && options.event_store && session->protocol->protocol_version() >= "2025-11-25") {
    std::string id = options.event_store->store_event(session->id, stream, "");
    ok = co_await write_sse_event(c, request, id, std::string_view(), "");
  }
  if (ok && !finished) ok = co_await pump(c, request, *channel, &replayed);
  // Detached on every path, so a later GET for this stream is not refused as a conflict.
  detach(*session, stream, channel);
  if (!ok) co_return false;
  co_await write_sse_end(c, request);
  // Ends with false in every case, unlike the POST stream, which returns write_sse_end's result.
  co_return false;
}

Task<bool> HttpServer::Impl::handle_mcp_delete(Connection& c, HttpRequest& request) {
  auto found = sessions.require_session(header(request, "Mcp-Session-Id"), false, session_header_name);
  if (!found) co_return co_await write(c, refusal_reply(request, found.error()));
  // Removing ends the session: its open streams are closed and the event store forgets it.
  sessions.remove((*found)->id);
  HttpResponse reply = make_response(request, http::status::ok);
  reply.prepare_payload();
  co_return co_await write(c, std::move(reply));
}

}  // namespace mcp
