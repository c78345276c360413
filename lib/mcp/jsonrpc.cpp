/*
 * Turns message text into a classified JSON-RPC message, and builds the JSON of responses. Text
 * passes a cheap depth scan, then a parse that does not throw, then classify_message. That
 * function checks the object's shape in order: the jsonrpc version first, then method (request or
 * notification), otherwise result/error (response). Each failure becomes a RejectedMessage that
 * keeps the id only when it is a string or an integer, so error_response can answer it.
 * read_message_or_batch differs only in reading a non-empty array element by element.
 */
#include "mcp/jsonrpc.hpp"

namespace mcp {

namespace {

RejectedMessage invalid_request(std::optional<Json> id, std::string detail) {
  return RejectedMessage{std::move(id), RpcError{error_code::invalid_request, "Invalid Request: " + detail, {}}};
}

// Deepest nesting of arrays and objects in JSON text, counted without parsing (strings are skipped).
std::size_t nesting_depth(std::string_view text) {
  // Depth rises on each opening bracket outside a string. A stray closing bracket at depth 0 is
  // ignored rather than wrapping the unsigned count. E.g. `[{"a":"]"}]` gives 2, because the
  // quoted bracket is skipped.
  std::size_t depth = 0, deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      // A backslash skips the next character, so an escaped quote \" does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

bool is_valid_id(const Json& id) { return id.is_string() || id.is_number_integer(); }

std::expected<Json, RejectedMessage> parse_json(std::string_view text) {
  // The scan runs before Json::parse, so text nested deeper than the limit is refused without
  // being parsed at all.
  if (nesting_depth(text) > max_json_depth) {
    return std::unexpected(
        RejectedMessage{std::nullopt, RpcError{error_code::parse_error, "Parse error: JSON nested too deeply", {}}});
  }
  // With exceptions off, text that is not JSON gives a discarded value instead of throwing.
  Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) {
    return std::unexpected(RejectedMessage{std::nullopt, RpcError{error_code::parse_error, "Parse error", {}}});
  }
  return value;
}

}  // namespace

std::expected<Message, RejectedMessage> read_message(std::string_view text) {
  auto value = parse_json(text);
  if (!value) return std::unexpected(std::move(value.error()));
  return classify_message(std::move(*value));
}

std::expected<std::variant<Message, Batch>, RejectedMessage> read_message_or_batch(std::string_view text) {
  auto value = parse_json(text);
  if (!value) return std::unexpected(std::move(value.error()));
  // An empty array falls through to classify_message, where it is refused as "batches are not
  // supported".
  if (value->is_array() && !value->empty()) {
    Batch batch;
    for (auto& element : *value) {
      // An element that is itself an array is refused like any other non-object.
      if (element.is_array()) {
        batch.items.push_back(std::unexpected(invalid_request(std::nullopt, "a message must be a JSON object")));
      } else {
        batch.items.push_back(classify_message(std::move(element)));
      }
    }
    return batch;
  }
  auto message = classify_message(std::move(*value));
  if (!message) return std::unexpected(std::move(message.error()));
  return std::move(*message);
}

std::expected<Message, RejectedMessage> classify_message(Json value) {
  if (value.is_array()) return std::unexpected(invalid_request(std::nullopt, "batches are not supported"));
  if (!value.is_object()) return std::unexpected(invalid_request(std::nullopt, "a message must be a JSON object"));

  std::optional<Json> id;
  auto id_it = value.find("id");
  // An id of any other type (null, a float, an object) is left unset, so errors about this message
  // go out without an id.
  if (id_it != value.end() && is_valid_id(*id_it)) id = *id_it;

  auto version = value.find("jsonrpc");
  // The version is checked before method, so a bad version is refused even on an otherwise valid
  // request.
  if (version == value.end() || !version->is_string() || *version != "2.0") {
    return std::unexpected(invalid_request(id, "'jsonrpc' must be \"2.0\""));
  }

  auto method = value.find("method");
  if (method != value.end()) {
    if (!method->is_string()) return std::unexpected(invalid_request(id, "'method' must be a string"));
    Json params;  // null when absent
    auto params_it = value.find("params");
    // A params of null counts as absent, leaving params null.
    if (params_it != value.end() && !params_it->is_null()) {
      if (!params_it->is_object()) return std::unexpected(invalid_request(id, "'params' must be an object"));
      params = std::move(*params_it);
    }
    // A notification is decided by the key's absence, not the id's validity. An id present but
    // invalid, e.g. 1.5 or null, gives an error without id rather than a notification.
    if (id_it == value.end()) return Notification{method->get<std::string>(), std::move(params)};
    if (!id) return std::unexpected(invalid_request(std::nullopt, "'id' must be a string or an integer"));
    return Request{std::move(*id), method->get<std::string>(), std::move(params)};
  }

  bool has_result = value.contains("result");
  bool has_error = value.contains("error");
  // A response needs exactly one of result and error, plus a valid id; having both or neither is
  // refused.
  if (has_result != has_error && id) return Response{std::move(*id)};
  return std::unexpected(invalid_request(id, "neither a request, a notification nor a response"));
}

Json result_response(const Json& id, Json result) {
  Json message = Json::object();
  message["jsonrpc"] = "2.0";
  message["id"] = id;
  message["result"] = std::move(result);
  return message;
}

Json error_response(const std::optional<Json>& id, const RpcError& error) {
  Json message = Json::object();
  message["jsonrpc"] = "2.0";
  if (id) message["id"] = *id;
  message["error"] = error;
  return message;
}

Json error_response(const RejectedMessage& rejected) { return error_response(rejected.id, rejected.error); }

// serialize writes 1 as `1` and "1" as `"1"`, so the two ids get different keys.
std::string request_id_key(const Json& id) { return serialize(id); }

}  // namespace mcp
