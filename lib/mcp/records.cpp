/*
 * Gives each MCP record its JSON form for nlohmann's to_json lookup, building an object key by key
 * in insertion order. Unset optionals, and the lists marked as omissible, are left out through
 * put_optional and put_nonempty. Lists that must appear even when empty go through list_of. A text
 * block with a source is read whole here, so the resulting Json holds the entire text. The rvalue
 * overloads move text instead of copying it, and the helpers at the end build common content and
 * tool results.
 */
#include "mcp/records.hpp"

#include "mcp/errors.hpp"

namespace mcp {

namespace {

template <typename T>
void put_optional(Json& j, const char* key, const std::optional<T>& value) {
  // Only a set value is written; an unset one leaves the key absent rather than writing null.
  if (value) j[key] = *value;
}

template <typename T>
void put_nonempty(Json& j, const char* key, const std::vector<T>& values) {
  // An empty vector writes no key at all, unlike list_of, which writes [].
  if (values.empty()) return;
  Json list = Json::array();
  for (const auto& v : values) list.push_back(v);
  j[key] = std::move(list);
}

template <typename T>
Json list_of(const std::vector<T>& values) {
  Json list = Json::array();
  for (const auto& v : values) list.push_back(v);
  return list;
}

}  // namespace

void to_json(Json& j, const Icon& v) {
  j = Json::object();
  j["src"] = v.src;
  put_optional(j, "mimeType", v.mime_type);
  // sizes is left out when empty, the same rule as put_nonempty, but assigned straight from the
  // string vector.
  if (!v.sizes.empty()) j["sizes"] = v.sizes;
}

void to_json(Json& j, const Implementation& v) {
  j = Json::object();
  j["name"] = v.name;
  j["version"] = v.version;
  put_optional(j, "title", v.title);
  put_optional(j, "description", v.description);
  put_nonempty(j, "icons", v.icons);
  put_optional(j, "websiteUrl", v.website_url);
}

void to_json(Json& j, const ToolsCapability& v) {
  j = Json::object();
  put_optional(j, "listChanged", v.list_changed);
}

void to_json(Json& j, const PromptsCapability& v) {
  j = Json::object();
  put_optional(j, "listChanged", v.list_changed);
}

void to_json(Json& j, const ResourcesCapability& v) {
  j = Json::object();
  put_optional(j, "subscribe", v.subscribe);
  put_optional(j, "listChanged", v.list_changed);
}

void to_json(Json& j, const ServerCapabilities& v) {
  j = Json::object();
  put_optional(j, "completions", v.completions);
  put_optional(j, "experimental", v.experimental);
  put_optional(j, "logging", v.logging);
  put_optional(j, "prompts", v.prompts);
  put_optional(j, "resources", v.resources);
  put_optional(j, "tools", v.tools);
}

void to_json(Json& j, const InitializeResult& v) {
  j = Json::object();
  j["protocolVersion"] = v.protocol_version;
  j["capabilities"] = v.capabilities;
  j["serverInfo"] = v.server_info;
  put_optional(j, "instructions", v.instructions);
}

void to_json(Json& j, const TextContent& v) {
  j = Json::object();
  j["type"] = "text";
  // A set source takes precedence over text, and the source's whole text is read into the Json.
  j["text"] = v.source ? read_whole(*v.source) : v.text;
}

void to_json(Json& j, TextContent&& v) {
  j = Json::object();
  j["type"] = "text";
  j["text"] = v.source ? read_whole(*v.source) : std::move(v.text);
}

void to_json(Json& j, const ToolDescriptor& v) {
  // A tool descriptor is written with its members in ascending byte order of their names.
  j = Json::object();
  // Reordering these lines changes the output, since ordered_json keeps keys in insertion order.
  put_optional(j, "annotations", v.annotations);
  put_optional(j, "description", v.description);
  j["inputSchema"] = v.input_schema;
  j["name"] = v.name;
  put_optional(j, "outputSchema", v.output_schema);
  put_optional(j, "title", v.title);
}

void to_json(Json& j, const ListToolsResult& v) {
  j = Json::object();
  // tools is always written, as [] when there are none.
  j["tools"] = list_of(v.tools);
  put_optional(j, "nextCursor", v.next_cursor);
}

void to_json(Json& j, const CallToolRequestParams& v) {
  j = Json::object();
  j["name"] = v.name;
  put_optional(j, "arguments", v.arguments);
}

void to_json(Json& j, const CallToolResult& v) {
  j = Json::object();
  j["content"] = list_of(v.content);
  put_optional(j, "isError", v.is_error);
}

void to_json(Json& j, CallToolResult&& v) {
  j = Json::object();
  Json content = Json::array();
  // Reserving up front avoids regrowth. Each block is moved, so the TextContent&& overload moves
  // its text rather than copying it.
  content.get_ref<Json::array_t&>().reserve(v.content.size());
  for (auto& block : v.content) content.push_back(Json(std::move(block)));
  j["content"] = std::move(content);
  put_optional(j, "isError", v.is_error);
}

void to_json(Json& j, const PromptArgument& v) {
  j = Json::object();
  j["name"] = v.name;
  put_optional(j, "title", v.title);
  put_optional(j, "description", v.description);
  put_optional(j, "required", v.required);
}

void to_json(Json& j, const PromptDescriptor& v) {
  j = Json::object();
  j["name"] = v.name;
  put_optional(j, "title", v.title);
  put_optional(j, "description", v.description);
  put_nonempty(j, "arguments", v.arguments);
}

void to_json(Json& j, const ListPromptsResult& v) {
  j = Json::object();
  j["prompts"] = list_of(v.prompts);
  put_optional(j, "nextCursor", v.next_cursor);
}

void to_json(Json& j, const PromptMessage& v) {
  j = Json::object();
  j["role"] = v.role;
  j["content"] = v.content;
}

void to_json(Json& j, const GetPromptResult& v) {
  j = Json::object();
  put_optional(j, "description", v.description);
  j["messages"] = list_of(v.messages);
}

void to_json(Json& j, const ResourceDescriptor& v) {
  j = Json::object();
  j["uri"] = v.uri;
  j["name"] = v.name;
  put_optional(j, "title", v.title);
  put_optional(j, "description", v.description);
  put_optional(j, "mimeType", v.mime_type);
  // size is written only when known.
  put_optional(j, "size", v.size);
}

void to_json(Json& j, const ListResourcesResult& v) {
  j = Json::object();
  j["resources"] = list_of(v.resources);
  put_optional(j, "nextCursor", v.next_cursor);
}

void to_json(Json& j, const TextResourceContents& v) {
  j = Json::object();
  j["uri"] = v.uri;
  put_optional(j, "mimeType", v.mime_type);
  j["text"] = v.text;
}

void to_json(Json& j, const ReadResourceResult& v) {
  j = Json::object();
  // contents is always written, even when empty.
  j["contents"] = list_of(v.contents);
}

TextContent text_content(std::string text) { return TextContent{std::move(text)}; }

// text stays empty; to_json reads the source when the block is written.
TextContent streamed_text_content(std::shared_ptr<const TextSource> source) { return TextContent{{}, std::move(source)}; }

CallToolResult call_tool_result(std::vector<TextContent> content) {
  return CallToolResult{std::move(content), std::nullopt};
}

CallToolResult tool_error_result(std::string text) {
  CallToolResult result;
  result.content.push_back(text_content(std::move(text)));
  // is_error is set explicitly, so "isError":true appears. call_tool_result leaves it unset, so it
  // is omitted there.
  result.is_error = true;
  return result;
}

}  // namespace mcp
