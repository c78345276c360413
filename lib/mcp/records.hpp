// MCP records: the values that travel in requests and results, with their JSON form.
//
// Every record writes its members in declaration order (a tool descriptor in order of member names); optional members that are unset (and lists that are
// empty, where the protocol allows leaving them out) are not written. JSON schemas and free-form values are kept
// as `Json` (an insertion-ordered JSON value) so they come out in the order the caller built them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "mcp/request_ticket.hpp"
#include "mcp/text_source.hpp"

namespace mcp {

using Json = nlohmann::ordered_json;

// ---- server description --------------------------------------------------------------------------------------

struct Icon {
  std::string src;
  std::optional<std::string> mime_type;
  std::vector<std::string> sizes;
};

struct Implementation {
  std::string name;
  std::string version;
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::vector<Icon> icons;                 // left out when empty
  std::optional<std::string> website_url;  // left out when unset
};

struct ToolsCapability {
  std::optional<bool> list_changed;
};
struct PromptsCapability {
  std::optional<bool> list_changed;
};
struct ResourcesCapability {
  std::optional<bool> subscribe;
  std::optional<bool> list_changed;
};

// What the server offers; an unset member is a capability the server does not declare.
struct ServerCapabilities {
  std::optional<Json> completions;
  std::optional<Json> experimental;
  std::optional<Json> logging;
  std::optional<PromptsCapability> prompts;
  std::optional<ResourcesCapability> resources;
  std::optional<ToolsCapability> tools;
};

// The answer to `initialize`. The server answers with its own protocolVersion unless the client asked for
// another version that the framework supports, in which case that one is answered instead.
struct InitializeResult {
  std::string protocol_version;
  ServerCapabilities capabilities;
  Implementation server_info;
  std::optional<std::string> instructions;
};

// ---- content -------------------------------------------------------------------------------------------------

struct TextContent {
  std::string text;  // written as {"type":"text","text":...}
  // When set, the text is this source's instead, read when the message is written (see reply.hpp).
  std::shared_ptr<const TextSource> source = nullptr;
};

// ---- tools ---------------------------------------------------------------------------------------------------

struct ToolDescriptor {
  std::string name;
  std::optional<std::string> title;
  std::optional<std::string> description;
  Json input_schema = Json::object();
  std::optional<Json> output_schema;
  std::optional<Json> annotations;
};

struct ListToolsResult {
  std::vector<ToolDescriptor> tools;
  std::optional<std::string> next_cursor;
};

struct CallToolRequestParams {
  std::string name;
  std::optional<Json> arguments;  // always a JSON object when set; absent and null both read as unset
  // Set by the framework for a call answered within a time-out (see RequestTicket); not part of the message.
  std::shared_ptr<RequestTicket> ticket = nullptr;
};

struct CallToolResult {
  std::vector<TextContent> content;
  std::optional<bool> is_error;  // left out when unset
};

// ---- prompts -------------------------------------------------------------------------------------------------

struct PromptArgument {
  std::string name;
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<bool> required;
};

struct PromptDescriptor {
  std::string name;
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::vector<PromptArgument> arguments;  // left out when empty
};

struct ListPromptsResult {
  std::vector<PromptDescriptor> prompts;
  std::optional<std::string> next_cursor;
};

struct GetPromptRequestParams {
  std::string name;
  std::optional<std::map<std::string, std::string>> arguments;
};

struct PromptMessage {
  std::string role;  // "user" or "assistant"
  TextContent content;
};

struct GetPromptResult {
  std::optional<std::string> description;
  std::vector<PromptMessage> messages;
};

// ---- resources -----------------------------------------------------------------------------------------------

struct ResourceDescriptor {
  std::string uri;
  std::string name;
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<std::string> mime_type;
  std::optional<std::uint64_t> size;
};

struct ListResourcesResult {
  std::vector<ResourceDescriptor> resources;
  std::optional<std::string> next_cursor;
};

struct ReadResourceRequestParams {
  std::string uri;
};

struct TextResourceContents {
  std::string uri;
  std::optional<std::string> mime_type;
  std::string text;
};

struct ReadResourceResult {
  std::vector<TextResourceContents> contents;
};

// Parameters of the list requests; the cursor is passed on, the framework does not page by itself.
struct PaginatedRequestParams {
  std::optional<std::string> cursor;
};

// ---- JSON form -----------------------------------------------------------------------------------------------

void to_json(Json& j, const Icon& v);
void to_json(Json& j, const Implementation& v);
void to_json(Json& j, const ToolsCapability& v);
void to_json(Json& j, const PromptsCapability& v);
void to_json(Json& j, const ResourcesCapability& v);
void to_json(Json& j, const ServerCapabilities& v);
void to_json(Json& j, const InitializeResult& v);
void to_json(Json& j, const TextContent& v);
// Moving a text block or a tool result into a Json moves its text, which may be hundreds of MB. A block with a
// source gets the source's text, read whole.
void to_json(Json& j, TextContent&& v);
void to_json(Json& j, const ToolDescriptor& v);
void to_json(Json& j, const ListToolsResult& v);
void to_json(Json& j, const CallToolRequestParams& v);
void to_json(Json& j, const CallToolResult& v);
void to_json(Json& j, CallToolResult&& v);
void to_json(Json& j, const PromptArgument& v);
void to_json(Json& j, const PromptDescriptor& v);
void to_json(Json& j, const ListPromptsResult& v);
void to_json(Json& j, const PromptMessage& v);
void to_json(Json& j, const GetPromptResult& v);
void to_json(Json& j, const ResourceDescriptor& v);
void to_json(Json& j, const ListResourcesResult& v);
void to_json(Json& j, const TextResourceContents& v);
void to_json(Json& j, const ReadResourceResult& v);

// ---- helpers -------------------------------------------------------------------------------------------------

TextContent text_content(std::string text);
// A block whose text the source gives when the message is written.
TextContent streamed_text_content(std::shared_ptr<const TextSource> source);
// A successful result holding the given blocks; isError stays unset.
CallToolResult call_tool_result(std::vector<TextContent> content);
// A failed tool result: one text block and isError true.
CallToolResult tool_error_result(std::string text);

}  // namespace mcp
