// Errors that a request can end with.
//
// `RpcError` becomes a JSON-RPC error response. `ToolError` is a failed tool call: the client receives it as a
// successful `tools/call` response whose result has isError true and one text block holding `message`.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mcp/records.hpp"

namespace mcp {

// Every JSON-RPC error code the framework answers with.
namespace error_code {
inline constexpr int parse_error = -32700;       // the message is not JSON
inline constexpr int invalid_request = -32600;   // JSON, but no acceptable message (or not for this transport)
inline constexpr int method_not_found = -32601;  // no handler for the method
inline constexpr int invalid_params = -32602;    // the method's parameters are unusable
inline constexpr int internal_error = -32603;    // the handler failed
// The server-defined range: -32000 a request the HTTP transport refuses before reading it as a message
// (forbidden host or origin, unknown path or method, unsupported protocol version, missing session id, ...);
// -32001 a request that was not answered in time, and also a session id that names no open session.
inline constexpr int transport_error = -32000;
inline constexpr int request_timeout = -32001;
inline constexpr int session_not_found = -32001;
}  // namespace error_code

struct RpcError {
  int code = error_code::internal_error;
  std::string message;
  std::optional<Json> data;  // left out when unset
};

void to_json(Json& j, const RpcError& v);

struct ToolError {
  std::string message;
};

// -32602 "Invalid params"; callers usually replace the message with their own.
RpcError invalid_params_error(std::string message = "Invalid params");
RpcError method_not_found_error(std::string message = "Method not found");
RpcError internal_error(std::string message = "Internal error");

// The failed-arguments error of a tool call: the tool name is trimmed of white space (the Unicode White_Space
// set); an empty name gives "Invalid arguments: tool name cannot be empty" (the message is dropped), any other
// "Invalid arguments for tool '<name>': <message>".
ToolError invalid_tool_arguments_error(std::string_view tool_name, std::string_view message);

}  // namespace mcp
