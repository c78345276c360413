// Server-sent events as written on the wire.
#pragma once

#include <string>
#include <string_view>

namespace mcp {

// One event is its head (optional id and event name, then "data: "), the data (which must not contain line
// breaks), then a blank line. The data is written from where it lies, between the head and the end.
std::string sse_event_head(std::string_view id, std::string_view event);
inline constexpr std::string_view sse_event_end = "\n\n";
// A comment line that keeps an idle stream alive.
inline constexpr std::string_view sse_keep_alive_comment = ": ping\n\n";

}  // namespace mcp
