// Server-sent events as written on the wire.
#pragma once

#include <string>
#include <string_view>

namespace mcp {

// One event: optional id and event name, then the data (which must not contain line breaks), then a blank line.
std::string format_sse_event(std::string_view id, std::string_view event, std::string_view data);
// A comment line that keeps an idle stream alive.
inline constexpr std::string_view sse_keep_alive_comment = ": ping\n\n";

}  // namespace mcp
