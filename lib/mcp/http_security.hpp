// Checks on incoming HTTP requests that protect a local server: origins, hosts and session ids.
#pragma once

#include <string>
#include <string_view>

namespace mcp {

// True for the origins of pages served from this machine: http or https with the host localhost, an IPv4
// address in 127.0.0.0/8 or [::1], with any port or none. Scheme and host compare without case.
bool is_loopback_origin(std::string_view origin);

// True for a Host header that names the server itself, against DNS rebinding (a foreign name that resolves to
// this machine): localhost, an IPv4 address in 127.0.0.0/8, [::1], or the host the server was configured with,
// each with any port or none. Names compare without case.
bool is_allowed_host(std::string_view host_header, std::string_view configured_host);

// 128 bits from the operating system's random source, as 32 lowercase hex digits.
std::string new_session_id();

}  // namespace mcp
