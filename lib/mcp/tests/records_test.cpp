/*
 * Checks the JSON written for protocol records, comparing compact dumps with fixed text. It checks
 * member order, that unset optional members are left out, and that a tool result's text moves into
 * the message without being copied. It also checks the wording of `invalid_tool_arguments_error`,
 * including how the tool name's surrounding Unicode white space is trimmed.
 */
#include <gtest/gtest.h>

#include "mcp/errors.hpp"
#include "mcp/records.hpp"

namespace mcp {
namespace {

struct JsonCase {
  const char* name;
  Json value;
  const char* expected;
};

// Members come out in declaration order and unset optional members are not written.
TEST(McpRecords, JsonForm) {
  // Every optional is unset and the icon list empty; the expected text shows only name and
  // version, so an empty icon list is left out too.
  Implementation bare{"srv", "1.0", std::nullopt, std::nullopt, {}, std::nullopt};
  Implementation full{"srv", "1.0", "Title", "Desc.", {Icon{"https://x/i.png", "image/png", {"48x48"}}}, "https://x"};
  // Each set capability is written as an empty object; unset ones do not appear.
  ServerCapabilities three;
  three.prompts = PromptsCapability{};
  three.resources = ResourcesCapability{};
  three.tools = ToolsCapability{};
  // A const copy, to show conversion from a result that cannot be moved from.
  const CallToolResult kept = tool_error_result("kept");
  // The expected text puts this record's members in name order, while the schema keeps its parsed
  // member order and its `required` array order.
  ToolDescriptor tool{"t", std::nullopt, "d", Json::parse(R"({"type":"object","required":["b","a"],"properties":{}})"),
                      std::nullopt, std::nullopt};
  const JsonCase cases[] = {
      {"bare implementation", Json(bare), R"({"name":"srv","version":"1.0"})"},
      {"full implementation", Json(full),
       R"({"name":"srv","version":"1.0","title":"Title","description":"Desc.","icons":[{"src":"https://x/i.png","mimeType":"image/png","sizes":["48x48"]}],"websiteUrl":"https://x"})"},
      {"capabilities", Json(three), R"({"prompts":{},"resources":{},"tools":{}})"},
      {"initialize result", Json(InitializeResult{"2025-11-25", three, bare, "Use it."}),
       R"({"protocolVersion":"2025-11-25","capabilities":{"prompts":{},"resources":{},"tools":{}},"serverInfo":{"name":"srv","version":"1.0"},"instructions":"Use it."})"},
      {"tool: members by name, schema as built", Json(tool),
       R"({"description":"d","inputSchema":{"type":"object","required":["b","a"],"properties":{}},"name":"t"})"},
      {"successful tool result", Json(call_tool_result({text_content("a"), text_content("b")})),
       R"({"content":[{"type":"text","text":"a"},{"type":"text","text":"b"}]})"},
      {"tool result copied", Json(kept), R"({"content":[{"type":"text","text":"kept"}],"isError":true})"},
      {"empty tool result", Json(call_tool_result({})), R"({"content":[]})"},
      {"failed tool result", Json(tool_error_result("bad")), R"({"content":[{"type":"text","text":"bad"}],"isError":true})"},
      {"prompt", Json(PromptDescriptor{"p", std::nullopt, "d", {PromptArgument{"x", std::nullopt, "X", true}}}),
       R"({"name":"p","description":"d","arguments":[{"name":"x","description":"X","required":true}]})"},
      {"prompt without arguments", Json(PromptDescriptor{"p", std::nullopt, std::nullopt, {}}), R"({"name":"p"})"},
      {"prompt result", Json(GetPromptResult{std::nullopt, {PromptMessage{"user", text_content("hi")}}}),
       R"({"messages":[{"role":"user","content":{"type":"text","text":"hi"}}]})"},
      {"resource", Json(ResourceDescriptor{"resource://a", "a", std::nullopt, "d", "application/json", std::nullopt}),
       R"({"uri":"resource://a","name":"a","description":"d","mimeType":"application/json"})"},
      {"resource contents", Json(ReadResourceResult{{TextResourceContents{"resource://a", "text/plain", "x"}}}),
       R"({"contents":[{"uri":"resource://a","mimeType":"text/plain","text":"x"}]})"},
      {"list with cursor", Json(ListToolsResult{{}, "next"}), R"({"tools":[],"nextCursor":"next"})"},
      {"error without data", Json(RpcError{-32602, "Unknown prompt: x", std::nullopt}),
       R"({"code":-32602,"message":"Unknown prompt: x"})"},
  };
  // `dump()` with no arguments is compact, matching the expected texts.
  for (const auto& c : cases) EXPECT_EQ(c.value.dump(), c.expected) << c.name;
}

// A tool's answer may be hundreds of MB: moving the result into a message keeps the text where it is.
TEST(McpRecords, MovedToolResultKeepsItsText) {
  // The 1 MiB string lives on the heap, so its buffer address can be followed.
  std::string text(1 << 20, 'x');
  const char* where = text.data();
  std::vector<TextContent> blocks;
  blocks.push_back(text_content(std::move(text)));
  Json message = Json(call_tool_result(std::move(blocks)));
  // Same address means the string was moved through `text_content`, `call_tool_result` and the
  // Json conversion, never copied.
  EXPECT_EQ(message["content"][0]["text"].get_ref<const std::string&>().data(), where);
}

TEST(McpRecords, InvalidToolArgumentsText) {
  struct Case {
    const char* tool;
    const char* message;
    const char* expected;
  } cases[] = {
      {"add_axiom", "Missing 'arguments' field in the request",
       "Invalid arguments for tool 'add_axiom': Missing 'arguments' field in the request"},
      {"  add_axiom\t", "m", "Invalid arguments for tool 'add_axiom': m"},
      {"\u00a0\u3000add_axiom\u2028", "m", "Invalid arguments for tool 'add_axiom': m"},  // Unicode white space
      {"a b", "m", "Invalid arguments for tool 'a b': m"},                               // inner space stays
      {"", "dropped", "Invalid arguments: tool name cannot be empty"},
      {" \n\u2003 ", "dropped", "Invalid arguments: tool name cannot be empty"},
      {"\u200b", "m", "Invalid arguments for tool '\u200b': m"},  // zero-width space is not White_Space
  };
  // The table shows that white space around the name is trimmed, tabs and Unicode spaces included,
  // while inner spaces are kept. A name left empty after trimming gives a fixed message that drops
  // the given one. A zero-width space counts as part of the name.
  for (const auto& c : cases) EXPECT_EQ(invalid_tool_arguments_error(c.tool, c.message).message, c.expected) << c.tool;
}

}  // namespace
}  // namespace mcp
