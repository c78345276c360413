// JSON text of a message as it goes on the wire: compact, no embedded newline, one pass over its strings.
//
// The bytes are those of nlohmann's compact dump with invalid UTF-8 replaced: members in insertion order, strings
// as json_string.hpp writes them. The size of the text is counted first, and the text is written once into
// storage of exactly that size; a tool's answer of hundreds of MB costs no growth and no second copy. (A reply
// whose texts are streamed is written by MessageText instead, buffer by buffer.)
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "mcp/records.hpp"

namespace mcp {

// Compact JSON text with no embedded newline; invalid UTF-8 in strings is replaced by U+FFFD.
std::string serialize(const Json& message);

// The number of bytes serialize(message) gives.
std::size_t serialized_size(const Json& message);

// Appends serialize(message) to `out`, growing it once.
void serialize_to(const Json& message, std::string& out);

// The text of a message whose streamed texts (see reply.hpp) are left out, each one's string with its quotes: the
// offset where each would stand goes into `places`, in the order of the text.
std::string serialize_frame(const Json& message, std::vector<std::size_t>& places);

}  // namespace mcp
