/*
 * Builds the errors a request can end with: the JSON form of an RpcError, helpers that pair a
 * standard code with a message and no data, and the text of a tool call's failed-arguments error.
 */
#include "mcp/errors.hpp"

#include "unicode/trim.hpp"

namespace mcp {

void to_json(Json& j, const RpcError& v) {
  j = Json::object();
  j["code"] = v.code;
  j["message"] = v.message;
  // The data member is written only when set, so an error without data serializes as just code and
  // message.
  if (v.data) j["data"] = *v.data;
}

RpcError invalid_params_error(std::string message) {
  return RpcError{error_code::invalid_params, std::move(message), std::nullopt};
}

RpcError method_not_found_error(std::string message) {
  return RpcError{error_code::method_not_found, std::move(message), std::nullopt};
}

RpcError internal_error(std::string message) {
  return RpcError{error_code::internal_error, std::move(message), std::nullopt};
}

ToolError invalid_tool_arguments_error(std::string_view tool_name, std::string_view message) {
  std::string_view name = unicode::trim_white_space(tool_name);
  if (name.empty()) return ToolError{"Invalid arguments: tool name cannot be empty"};
  std::string text = "Invalid arguments for tool '";
  text.append(name);
  text.append("': ");
  text.append(message);
  return ToolError{std::move(text)};
}

}  // namespace mcp
