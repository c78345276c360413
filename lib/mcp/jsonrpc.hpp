// JSON-RPC 2.0 framing: reading one message from text, and building responses.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "mcp/errors.hpp"
#include "mcp/json_text.hpp"
#include "mcp/records.hpp"

namespace mcp {

// A request: `id` is a string or an integer, `params` an object or null (absent).
struct Request {
  Json id;
  std::string method;
  Json params;
};

struct Notification {
  std::string method;
  Json params;
};

// A response from the client (to a request the server sent). The server sends none, so these are only
// acknowledged.
struct Response {
  Json id;
};

using Message = std::variant<Request, Notification, Response>;

// A message that cannot be accepted, with the error response that answers it. `id` is the request's id when it
// could be read, so the response carries it; otherwise the response has no id.
struct RejectedMessage {
  std::optional<Json> id;
  RpcError error;
};

// Parses message text. Text that is not JSON (or nests deeper than the framework accepts) gives -32700; JSON
// that is not a well-formed request, notification or response gives -32600; an array (a batch) also gives -32600.
std::expected<Message, RejectedMessage> read_message(std::string_view text);

// A JSON array of messages; each element is read on its own, so one bad element does not spoil the others.
struct Batch {
  std::vector<std::expected<Message, RejectedMessage>> items;
};

// Like read_message, but a non-empty array is read as a batch instead of being refused. Whether a batch is then
// served depends on the protocol version (see batches_allowed).
std::expected<std::variant<Message, Batch>, RejectedMessage> read_message_or_batch(std::string_view text);

// Classifies an already-parsed JSON value (same rules as read_message after parsing).
std::expected<Message, RejectedMessage> classify_message(Json value);

Json result_response(const Json& id, Json result);
Json error_response(const std::optional<Json>& id, const RpcError& error);
Json error_response(const RejectedMessage& rejected);

// The key under which a request id is tracked: 1 and "1" are different ids.
std::string request_id_key(const Json& id);

inline constexpr std::size_t max_json_depth = 512;

}  // namespace mcp
