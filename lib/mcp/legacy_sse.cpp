// The older HTTP transport: a GET stream that names a message endpoint, and POSTs to that endpoint whose
// answers travel on the stream.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/write.hpp>
#include <fmt/format.h>

#include "mcp/http_security.hpp"
#include "mcp/http_server_impl.hpp"
#include "mcp/sse.hpp"

namespace mcp {

// Each GET stream creates its own session marked legacy. The session stays registered only while
// the stream is pumped, and is removed once pumping ends, whether it failed or not. The coroutine
// yields false on every path.
Task<bool> HttpServer::Impl::handle_legacy_stream(Connection& c, HttpRequest& request) {
  auto session = std::make_shared<HttpSession>();
  session->id = new_session_id();
  session->legacy = true;
  auto channel = std::make_shared<SseChannel>(c.stream.get_executor(), sse_channel_capacity);
  // The channel is attached before the session is added, so a POST that finds the session already
  // has a listener to publish to.
  attach(*session, session->id, Listener{channel, false});
  sessions.add(session);

  bool ok = co_await write_sse_head(c, request, {});
  if (ok) {
    // The endpoint event tells the client where to POST: messages_path, then ?sessionId= and this
    // session's id.
    std::string endpoint = options.messages_path + "?sessionId=" + session->id;
    ok = co_await write_sse_event(c, request, std::string_view(), "endpoint", endpoint);
  }
  if (ok) ok = co_await pump(c, request, *channel, nullptr);
  sessions.remove(session->id);
  // The stream's end is written only when the head, the endpoint event and the pump all succeeded.
  if (ok) co_await write_sse_end(c, request);
  co_return false;
}

Task<bool> HttpServer::Impl::handle_legacy_post(Connection& c, HttpRequest& request) {
  auto session_id = query_parameter(std::string_view(request.target().data(), request.target().size()), "sessionId");
  // The session id is read only from the query string; a missing or unknown one is answered with a
  // refusal reply.
  auto found = sessions.require_session(session_id, true, "sessionId query parameter");
  if (!found) co_return co_await write(c, refusal_reply(request, found.error()));
  std::shared_ptr<HttpSession> session = std::move(*found);
  auto content_type = header(request, "Content-Type");
  if (!content_type || media_type(*content_type) != "application/json") {
    co_return co_await write(c, error_reply(request, http::status::unsupported_media_type, error_code::invalid_request,
                                            "Unsupported Media Type: Content-Type must be application/json"));
  }
  auto parsed = read_message_or_batch(request.body());
  if (!parsed) co_return co_await write(c, rejected_body_reply(request, parsed.error()));
  // A batch or a request marks the session used; a lone notification or response does not.
  if (!std::holds_alternative<Message>(*parsed) || std::holds_alternative<Request>(std::get<Message>(*parsed)))
    session->used.store(true);
  if (auto* batch = std::get_if<Batch>(&*parsed)) {
    // Batches and requests are answered on detached coroutines that keep Impl and the session
    // alive through shared pointers. Their answers go out on the session's stream through publish,
    // while the POST itself gets 202 at once.
    asio::co_spawn(
        executor,
        [](std::shared_ptr<Impl> self, std::shared_ptr<HttpSession> s, Batch b) -> Task<void> {
          auto responses = co_await answer_batch(self->dispatcher, std::move(b), s->protocol,
                                                 self->options.transport_timeout);
          if (responses) self->publish(*s, s->id, std::move(*responses), false);
        }(shared_from_this(), session, std::move(*batch)),
        asio::detached);
  }
  auto* message = std::get_if<Message>(&*parsed);
  if (auto* notification = message ? std::get_if<Notification>(message) : nullptr) {
    // A notification is handled before the POST is answered; a client response gets only the 202.
    co_await dispatcher->handle_notification(std::move(*notification), *session->protocol);
  } else if (auto* as_request = message ? std::get_if<Request>(message) : nullptr) {
    asio::co_spawn(
        executor,
        [](std::shared_ptr<Impl> self, std::shared_ptr<HttpSession> s, Request r) -> Task<void> {
          Reply response = co_await reply_within(self->dispatcher, std::move(r), s->protocol,
                                                 self->options.transport_timeout);
          self->publish(*s, s->id, std::move(response), false);
        }(shared_from_this(), session, std::move(*as_request)),
        asio::detached);
  }
  // Each accepted POST gets 202 with the body "Accepted"; the answer itself travels on the GET
  // stream.
  HttpResponse reply = make_response(request, http::status::accepted);
  reply.set(http::field::content_type, "text/plain");
  reply.body() = "Accepted";
  reply.prepare_payload();
  co_return co_await write(c, std::move(reply));
}

}  // namespace mcp
