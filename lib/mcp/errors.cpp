#include "mcp/errors.hpp"

namespace mcp {

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes the well-formed UTF-8 sequence of `len` bytes at `p`; anything malformed decodes to a value that is
// not white space, so it is never trimmed.
char32_t decode(const unsigned char* p, std::size_t len) {
  if (len == 1) return p[0] < 0x80 ? p[0] : 0xFFFD;
  char32_t c = p[0] & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (p[i] & 0x3F);
  }
  return c;
}

std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

std::string_view trim_unicode_white_space(std::string_view text) {
  auto bytes = [&](std::size_t i) { return reinterpret_cast<const unsigned char*>(text.data()) + i; };
  while (!text.empty()) {
    std::size_t len = sequence_length(*bytes(0));
    if (len > text.size() || !is_white_space(decode(bytes(0), len))) break;
    text.remove_prefix(len);
  }
  while (!text.empty()) {
    // Step back over continuation bytes to the lead byte of the last sequence (at most four bytes).
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (*bytes(start) & 0xC0) == 0x80) --start;
    std::size_t len = text.size() - start;
    if (sequence_length(*bytes(start)) != len || !is_white_space(decode(bytes(start), len))) break;
    text.remove_suffix(len);
  }
  return text;
}

void to_json(Json& j, const RpcError& v) {
  j = Json::object();
  j["code"] = v.code;
  j["message"] = v.message;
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
  std::string_view name = trim_unicode_white_space(tool_name);
  if (name.empty()) return ToolError{"Invalid arguments: tool name cannot be empty"};
  std::string text = "Invalid arguments for tool '";
  text.append(name);
  text.append("': ");
  text.append(message);
  return ToolError{std::move(text)};
}

}  // namespace mcp
