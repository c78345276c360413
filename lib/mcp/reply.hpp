// A response on its way out, whose text blocks may be left to text sources (text_source.hpp) until the transport
// writes it: the JSON of the message, where each such block's text stands as a placeholder, and the sources.
//
// Transports that write a message in pieces write the placeholders' texts as their sources give them
// (MessageText); everything else takes the whole message, with the texts read in.
#pragma once

#include <memory>
#include <vector>

#include "mcp/records.hpp"
#include "mcp/text_source.hpp"

namespace mcp {

struct Reply {
  Json message;
  // The sources of the placeholders, in the order the placeholders come in the message's text.
  std::vector<std::shared_ptr<const TextSource>> texts;

  Reply() = default;
  // A message with nothing streamed.
  Reply(Json whole) : message(std::move(whole)) {}
};

// The success response to a tool call; its blocks with a source are left to the source.
Reply tool_result_reply(const Json& id, CallToolResult result);

// The message with every placeholder replaced by its text.
Json whole_message(Reply reply);

// A placeholder is a binary value of its own subtype, which no message read from JSON text can hold.
Json streamed_text_placeholder();
bool is_streamed_text_placeholder(const Json& value);

}  // namespace mcp
