// Small readers of HTTP request parts: media types, Accept headers, request targets.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mcp {

// The media type of a Content-Type-like value, without parameters, in lower case: "application/json".
std::string media_type(std::string_view value);

struct Accepts {
  bool json = false;  // application/json
  bool sse = false;   // text/event-stream
};
// What an Accept header value lets the server answer with; wildcards count. (An absent header accepts all.)
Accepts read_accept(std::string_view value);

// The path of a request target, without its query.
std::string_view target_path(std::string_view target);
// The percent-decoded value of a query parameter of a request target, or nothing when it is absent.
std::optional<std::string> query_parameter(std::string_view target, std::string_view name);

}  // namespace mcp
