#include "mcp/reply.hpp"

#include <cstdlib>

#include "mcp/jsonrpc.hpp"

namespace mcp {

namespace {

// The binary subtype that marks a placeholder ("st", streamed text).
constexpr std::uint64_t streamed_text_subtype = 0x7374;

// Replaces the placeholders below `value` in the order of the text, taking their texts from `next` on.
void fill_placeholders(Json& value, const std::vector<std::shared_ptr<const TextSource>>& texts, std::size_t& next) {
  if (is_streamed_text_placeholder(value)) {
    if (next >= texts.size()) std::abort();  // more placeholders than sources
    value = read_whole(*texts[next++]);
  } else if (value.is_object()) {
    for (auto& [key, member] : value.get_ref<Json::object_t&>()) fill_placeholders(member, texts, next);
  } else if (value.is_array()) {
    for (auto& element : value.get_ref<Json::array_t&>()) fill_placeholders(element, texts, next);
  }
}

}  // namespace

Json streamed_text_placeholder() { return Json::binary({}, streamed_text_subtype); }

bool is_streamed_text_placeholder(const Json& value) {
  if (!value.is_binary()) return false;
  const auto& bytes = value.get_binary();
  return bytes.has_subtype() && bytes.subtype() == streamed_text_subtype && bytes.empty();
}

Reply tool_result_reply(const Json& id, CallToolResult result) {
  Reply reply;
  std::vector<std::size_t> streamed;  // the blocks whose text is left to their source
  for (std::size_t i = 0; i < result.content.size(); ++i) {
    if (!result.content[i].source) continue;
    reply.texts.push_back(std::move(result.content[i].source));
    streamed.push_back(i);
  }
  Json body(std::move(result));
  for (std::size_t i : streamed) body["content"][i]["text"] = streamed_text_placeholder();
  reply.message = result_response(id, std::move(body));
  return reply;
}

Json whole_message(Reply reply) {
  std::size_t next = 0;
  if (!reply.texts.empty()) fill_placeholders(reply.message, reply.texts, next);
  if (next != reply.texts.size()) std::abort();  // more sources than placeholders
  return std::move(reply.message);
}

}  // namespace mcp
