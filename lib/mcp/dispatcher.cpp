/*
 * Turns parsed JSON-RPC messages into replies for an MCP server. Dispatcher::route checks and
 * reads a request's params, then hands them to the matching McpRequestHandler method by name.
 * reply wraps route so that any exception becomes an internal-error response. handle_notification
 * updates the ProtocolSession that all requests of one client share under its mutex: the
 * negotiated version, whether the initialized notification came, and which request ids are running
 * or cancelled. reply_within races each request against a time-out through a one-slot channel, and
 * answer_batch answers a batch's items in order through it.
 */
#include "mcp/dispatcher.hpp"

#include <exception>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace mcp {

namespace asio = boost::asio;

bool is_supported_protocol_version(std::string_view version) {
  // A linear scan over the supported versions, compared as exact strings.
  for (auto v : supported_protocol_versions) {
    if (v == version) return true;
  }
  return false;
}

std::string negotiate_protocol_version(std::string_view requested) {
  // An unsupported requested version does not fail the handshake: the server answers with its
  // latest version instead, and the result carries that choice back to the client.
  return std::string(is_supported_protocol_version(requested) ? requested : latest_protocol_version);
}

// Only these two versions accept batches; answer_batch refuses a batch under any other stored
// version.
bool batches_allowed(std::string_view version) { return version == "2025-03-26" || version == "2024-11-05"; }

// ---- ProtocolSession -----------------------------------------------------------------------------------------

std::string ProtocolSession::protocol_version() const {
  // Each accessor takes the mutex, because requests of one session may be handled on several
  // threads at once. A copy is returned so that no reference outlives the lock.
  std::lock_guard lock(mutex_);
  return protocol_version_;
}

void ProtocolSession::set_protocol_version(std::string version) {
  std::lock_guard lock(mutex_);
  protocol_version_ = std::move(version);
}

bool ProtocolSession::initialized() const {
  std::lock_guard lock(mutex_);
  return initialized_;
}

void ProtocolSession::mark_initialized() {
  std::lock_guard lock(mutex_);
  initialized_ = true;
}

void ProtocolSession::begin_request(const Json& id) {
  std::lock_guard lock(mutex_);
  // Running ids are stored as request_id_key strings, so that a cancellation naming the same id
  // finds the same key.
  running_.insert(request_id_key(id));
}

bool ProtocolSession::finish_request(const Json& id) {
  // Forgets the request and reports whether it was cancelled meanwhile. Erasing the cancelled mark
  // means a later request that reuses the id starts uncancelled. The key is built before the lock
  // so that the lock is held only for the set operations.
  std::string key = request_id_key(id);
  std::lock_guard lock(mutex_);
  running_.erase(key);
  return cancelled_.erase(key) > 0;
}

void ProtocolSession::cancel_request(const Json& id) {
  std::string key = request_id_key(id);
  std::lock_guard lock(mutex_);
  // Only a request still running can be cancelled; late or unknown cancellations are ignored.
  if (running_.contains(key)) cancelled_.insert(std::move(key));
}

// ---- parameter reading ---------------------------------------------------------------------------------------

namespace {

using ParamsResult = std::expected<void, RpcError>;

// Every params failure in this file is an invalid-params RpcError whose message starts with
// "Invalid params: ".
RpcError bad_params(std::string_view detail) { return invalid_params_error("Invalid params: " + std::string(detail)); }

// Params that are missing or not an object, and a cursor that is absent or null, all give params
// without a cursor. Only a cursor of another type is refused.
std::expected<PaginatedRequestParams, RpcError> read_paginated(const Json& params) {
  PaginatedRequestParams out;
  if (params.is_object()) {
    auto it = params.find("cursor");
    if (it != params.end() && !it->is_null()) {
      if (!it->is_string()) return std::unexpected(bad_params("'cursor' must be a string"));
      out.cursor = it->get<std::string>();
    }
  }
  return out;
}

// Fails when params is not an object, lacks the key, or holds a non-string there. For example,
// {"name": 3} gives "Invalid params: 'name' must be a string".
std::expected<std::string, RpcError> read_required_string(const Json& params, const char* key) {
  if (!params.is_object()) return std::unexpected(bad_params(std::string("missing '") + key + "'"));
  auto it = params.find(key);
  if (it == params.end()) return std::unexpected(bad_params(std::string("missing '") + key + "'"));
  if (!it->is_string()) return std::unexpected(bad_params(std::string("'") + key + "' must be a string"));
  return it->get<std::string>();
}

// Takes params by non-const reference because the arguments object is moved out of the request
// rather than copied. route reads nothing from request.params after this call.
std::expected<CallToolRequestParams, RpcError> read_call_tool(Json& params) {
  auto name = read_required_string(params, "name");
  if (!name) return std::unexpected(name.error());
  CallToolRequestParams out{std::move(*name), std::nullopt};
  auto it = params.find("arguments");
  if (it != params.end() && !it->is_null()) {
    if (!it->is_object()) return std::unexpected(bad_params("'arguments' must be an object"));
    out.arguments = std::move(*it);
  }
  return out;
}

std::expected<GetPromptRequestParams, RpcError> read_get_prompt(const Json& params) {
  auto name = read_required_string(params, "name");
  if (!name) return std::unexpected(name.error());
  GetPromptRequestParams out{std::move(*name), std::nullopt};
  auto it = params.find("arguments");
  if (it != params.end() && !it->is_null()) {
    if (!it->is_object()) return std::unexpected(bad_params("'arguments' must be an object"));
    std::map<std::string, std::string> arguments;
    // A single non-string value refuses the whole prompt request, so no partial argument map is
    // ever passed on.
    for (const auto& [key, value] : it->items()) {
      if (!value.is_string()) return std::unexpected(bad_params("prompt argument values must be strings"));
      arguments.emplace(key, value.get<std::string>());
    }
    out.arguments = std::move(arguments);
  }
  return out;
}

template <typename T, typename E>
Json response_to(const Json& id, std::expected<T, E> outcome) {
  if (outcome) return result_response(id, Json(std::move(*outcome)));
  return error_response(id, outcome.error());
}

bool asks_for_task(const Json& params) {
  // A task member that is present and not null counts as asking for task-augmented execution,
  // which route refuses before reading anything else.
  if (!params.is_object()) return false;
  auto it = params.find("task");
  return it != params.end() && !it->is_null();
}

}  // namespace

// ---- Dispatcher ----------------------------------------------------------------------------------------------

Dispatcher::Dispatcher(InitializeResult details, std::shared_ptr<McpRequestHandler> handler)
    : details_(std::move(details)), handler_(std::move(handler)) {}

// Copies the configured details and replaces only the protocol version with the negotiated one.
// The version is also stored in the session so that later checks, such as answer_batch's, see it.
// The session is marked initialized only when notifications/initialized arrives.
Json Dispatcher::initialize(const Request& request, ProtocolSession& session) const {
  auto requested = read_required_string(request.params, "protocolVersion");
  if (!requested) return error_response(request.id, requested.error());
  InitializeResult result = details_;
  result.protocol_version = negotiate_protocol_version(*requested);
  session.set_protocol_version(result.protocol_version);
  return result_response(request.id, Json(result));
}

Task<Reply> Dispatcher::route(Request& request, ProtocolSession& session, std::shared_ptr<RequestTicket> ticket) const {
  const std::string& method = request.method;
  const Json& id = request.id;
  // initialize and ping are answered here without consulting the handler. Every method not named
  // below goes to handle_other_request with its raw params.
  if (method == "initialize") co_return initialize(request, session);
  if (method == "ping") co_return result_response(id, Json::object());

  if (method == "tools/call") {
    if (asks_for_task(request.params)) {
      co_return error_response(id, bad_params("task-augmented execution is not supported by this server"));
    }
    auto params = read_call_tool(request.params);
    if (!params) co_return error_response(id, params.error());
    // The ticket goes with the tool call's params to the handler; other methods do not receive it.
    params->ticket = std::move(ticket);
    auto outcome = co_await handler_->call_tool(std::move(*params));
    // A failing tool call is still a successful JSON-RPC response: its message becomes a tool
    // result marked as an error. The other methods' failures become JSON-RPC errors instead.
    if (outcome) co_return tool_result_reply(id, std::move(*outcome));
    co_return result_response(id, Json(tool_error_result(std::move(outcome.error().message))));
  }
  if (method == "tools/list" || method == "prompts/list" || method == "resources/list") {
    auto params = read_paginated(request.params);
    if (!params) co_return error_response(id, params.error());
    if (method == "tools/list") co_return response_to(id, co_await handler_->list_tools(std::move(*params)));
    if (method == "prompts/list") co_return response_to(id, co_await handler_->list_prompts(std::move(*params)));
    co_return response_to(id, co_await handler_->list_resources(std::move(*params)));
  }
  if (method == "prompts/get") {
    auto params = read_get_prompt(request.params);
    if (!params) co_return error_response(id, params.error());
    co_return response_to(id, co_await handler_->get_prompt(std::move(*params)));
  }
  if (method == "resources/read") {
    auto uri = read_required_string(request.params, "uri");
    if (!uri) co_return error_response(id, uri.error());
    // Arguments are built in locals before the co_await: GCC 12 mishandles braced temporaries there.
    ReadResourceRequestParams params;
    params.uri = std::move(*uri);
    auto outcome = co_await handler_->read_resource(std::move(params));
    co_return response_to(id, std::move(outcome));
  }
  std::string name = method;
  auto outcome = co_await handler_->handle_other_request(std::move(name), std::move(request.params));
  co_return response_to(id, std::move(outcome));
}

Task<Json> Dispatcher::handle_request(Request request, ProtocolSession& session,
                                      std::shared_ptr<RequestTicket> ticket) const {
  // Gives the same answer as reply, turned into one complete JSON value.
  co_return whole_message(co_await reply(std::move(request), session, std::move(ticket)));
}

// request is held by value here and route only borrows it, so request.id is still readable for the
// error response after route has thrown. Any exception, including one that is not a
// std::exception, ends in an internal-error answer, so every request gets a reply.
Task<Reply> Dispatcher::reply(Request request, ProtocolSession& session, std::shared_ptr<RequestTicket> ticket) const {
  std::string failure;
  try {
    co_return co_await route(request, session, std::move(ticket));
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "unknown exception";
  }
  co_return error_response(request.id, internal_error("Internal error: " + failure));
}

Task<void> Dispatcher::handle_notification(Notification notification, ProtocolSession& session) const {
  // A cancellation counts only with a string or integer requestId, the two id kinds request_id_key
  // is given here. Every notification, including these two, is also passed to the handler's hook.
  if (notification.method == "notifications/initialized") {
    session.mark_initialized();
  } else if (notification.method == "notifications/cancelled" && notification.params.is_object()) {
    auto it = notification.params.find("requestId");
    if (it != notification.params.end() && (it->is_string() || it->is_number_integer())) session.cancel_request(*it);
  }
  try {
    co_await handler_->on_notification(std::move(notification.method), std::move(notification.params));
  } catch (...) {
    // A notification has no answer, so a failing hook has nobody to tell.
  }
}

// ---- answer_within -------------------------------------------------------------------------------------------

Task<Reply> reply_within(std::shared_ptr<const Dispatcher> dispatcher, Request request,
                         std::shared_ptr<ProtocolSession> session, std::chrono::milliseconds timeout,
                         bool caller_thread_is_free) {
  using Channel = asio::experimental::concurrent_channel<void(boost::system::error_code, Reply)>;

  // Runs the request as its own coroutine on the same executor and waits for whichever reaches the
  // channel first: its reply or the time-out's error. try_send on the full one-slot channel fails,
  // which is how the later answer is dropped.
  auto executor = co_await asio::this_coro::executor;
  // Holds one answer: the task's or the time-out's, whichever comes first; the other is dropped.
  auto channel = std::make_shared<Channel>(executor, 1);
  // The ticket is shared by the task and the timer; the timer can withdraw the request only
  // through it.
  auto ticket = std::make_shared<RequestTicket>();
  ticket->caller_thread_is_free = caller_thread_is_free;
  // id is copied before request is moved into the task, because the error answers built here still
  // need it.
  Json id = request.id;
  asio::co_spawn(
      executor,
      [](std::shared_ptr<const Dispatcher> d, Request r, std::shared_ptr<ProtocolSession> s,
         std::shared_ptr<RequestTicket> t) -> Task<Reply> {
        co_return co_await d->reply(std::move(r), *s, std::move(t));
      }(dispatcher, std::move(request), session, ticket),
      [channel, id](std::exception_ptr error, Reply response) {
        // A task ending in an exception still yields an answer: an internal error under the
        // request's id.
        if (error) response = error_response(id, internal_error());
        channel->try_send(boost::system::error_code{}, std::move(response));
      });

  // A quick handler has already answered (co_spawn starts it inline): no timer needed then.
  std::optional<Reply> ready;
  // try_receive only takes a value already waiting and never suspends; with an empty channel,
  // ready stays empty.
  channel->try_receive([&](boost::system::error_code ec, Reply response) {
    if (!ec) ready = std::move(response);
  });
  if (ready) co_return std::move(*ready);

  // The timer answers only for a request it can withdraw; one under way is answered when it ends, since the
  // time-out must not report as failed what may yet succeed.
  asio::steady_timer timer(executor, timeout);
  timer.async_wait([channel, ticket, id](boost::system::error_code ec) {
    if (ec || !ticket->withdraw()) return;
    channel->try_send(boost::system::error_code{},
                      error_response(id, RpcError{error_code::request_timeout, "Request timed out", {}}));
  });
  // Suspends until one answer arrives. Cancelling the timer afterwards makes its handler run with
  // an error code, so it sends nothing.
  auto [ec, response] = co_await channel->async_receive(asio::as_tuple(asio::use_awaitable));
  timer.cancel();
  // An error from the channel itself has no reply to pass on, so it becomes an internal error
  // under the request's id.
  if (ec) co_return error_response(id, internal_error());
  co_return std::move(response);
}

Task<Json> answer_within(std::shared_ptr<const Dispatcher> dispatcher, Request request,
                         std::shared_ptr<ProtocolSession> session, std::chrono::milliseconds timeout,
                         bool caller_thread_is_free) {
  // Gives the same answer as reply_within, as one complete JSON value.
  co_return whole_message(co_await reply_within(std::move(dispatcher), std::move(request), std::move(session), timeout,
                                                caller_thread_is_free));
}

}  // namespace mcp

namespace mcp {

Task<std::optional<Json>> answer_batch(std::shared_ptr<const Dispatcher> dispatcher, Batch batch,
                                       std::shared_ptr<ProtocolSession> session, std::chrono::milliseconds timeout) {
  // The version stored at initialize decides. Under any other version the whole batch gets a
  // single error with no request id instead of per-item answers.
  if (!batches_allowed(session->protocol_version())) {
    RpcError refused{error_code::invalid_request, "Invalid Request: batches are not supported by this protocol version", {}};
    co_return error_response(std::nullopt, refused);
  }
  Json responses = Json::array();
  // Items are handled strictly in order, each awaited before the next. A batch's answers therefore
  // take the sum of their times, with each request under its own time-out.
  for (auto& item : batch.items) {
    if (!item) {
      // An item that failed to parse gets an error entry built from its parse error alone.
      responses.push_back(error_response(item.error()));
    } else if (auto* request = std::get_if<Request>(&*item)) {
      if (request->method == "initialize") {
        // The handshake opens a session; it is never part of a batch.
        RpcError refused{error_code::invalid_request, "Invalid Request: initialize cannot be sent in a batch", {}};
        responses.push_back(error_response(request->id, refused));
        continue;
      }
      // Each request gets its own ticket and time-out through answer_within; its answer is
      // appended in item order.
      responses.push_back(co_await answer_within(dispatcher, std::move(*request), session, timeout));
    } else if (auto* notification = std::get_if<Notification>(&*item)) {
      // Notifications run in place and add no entry to the responses.
      co_await dispatcher->handle_notification(std::move(*notification), *session);
    }
  }
  // A batch of only notifications, or an empty one, yields no response at all, signalled by
  // nullopt.
  if (responses.empty()) co_return std::nullopt;
  co_return responses;
}

}  // namespace mcp
