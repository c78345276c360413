// Checks on incoming HTTP requests that protect a local server: origins and session ids.
#pragma once

#include <string>
#include <string_view>

namespace mcp {

// True for the origins of pages served from this machine: http or https with the host localhost, an IPv4
// address in 127.0.0.0/8 or [::1], with any port or none. Scheme and host compare without case.
bool is_loopback_origin(std::string_view origin);

// 128 bits from the operating system's random source, as 32 lowercase hex digits.
std::string new_session_id();

}  // namespace mcp
