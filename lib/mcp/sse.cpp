/*
 * Builds an event's head: id and event lines only when non-empty, then the opening "data: " that
 * the caller's data follows.
 */
#include "mcp/sse.hpp"

namespace mcp {

std::string sse_event_head(std::string_view id, std::string_view event) {
  std::string out;
  out.reserve(id.size() + event.size() + 24);
  if (!id.empty()) {
    out += "id: ";
    out += id;
    out += '\n';
  }
  if (!event.empty()) {
    out += "event: ";
    out += event;
    out += '\n';
  }
  out += "data: ";
  return out;
}

}  // namespace mcp
