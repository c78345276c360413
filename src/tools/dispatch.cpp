#include "tools/dispatch.hpp"

namespace tavoro {

namespace {

template <std::size_t I>
std::expected<OntologyTools, ToolCallError> decode_as(JsonObject args) {
  using Record = std::variant_alternative_t<I, OntologyTools>;
  auto record = deserialize_tool_args<Record>(std::move(args));
  if (!record) return std::unexpected(ToolCallError::decoding(std::move(record.error())));
  return OntologyTools(std::in_place_index<I>, std::move(*record));
}

template <std::size_t... I>
std::expected<OntologyTools, ToolCallError> dispatch(std::size_t index, JsonObject args, std::index_sequence<I...>) {
  using Decoder = std::expected<OntologyTools, ToolCallError> (*)(JsonObject);
  static constexpr Decoder decoders[] = {&decode_as<I>...};
  return decoders[index](std::move(args));
}

}  // namespace

ToolCallError invalid_tool_arguments_error(std::string_view tool_name, std::string_view message) {
  return ToolCallError::invalid_arguments(mcp::invalid_tool_arguments_error(tool_name, message));
}

std::expected<OntologyTools, ToolCallError> parse_tool_call(mcp::CallToolRequestParams request) {
  if (!request.arguments || !request.arguments->is_object())
    return std::unexpected(invalid_tool_arguments_error(request.name, "Missing 'arguments' field in the request"));
  // Into the reader's own object, whose keys are in ascending byte order.
  JsonValue value = JsonValue::parse(request.arguments->dump());
  JsonObject args = std::move(value.get_ref<JsonObject&>());
  for (std::size_t i = 0; i < tool_names.size(); ++i) {
    if (request.name == tool_names[i])
      return dispatch(i, std::move(args), std::make_index_sequence<std::variant_size_v<OntologyTools>>{});
  }
  return std::unexpected(ToolCallError::unknown_tool(request.name));
}

}  // namespace tavoro
