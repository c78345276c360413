/*
 * Guards a local server against requests from elsewhere. is_allowed_host and is_loopback_origin
 * both lowercase their input, split off an optional port with split_host_port, and accept
 * localhost, [::1] or a dotted address starting with 127. is_allowed_host also accepts the
 * configured host, bracketed when it is IPv6. new_session_id fills 16 bytes from getrandom, falls
 * back to the random device when that comes up short, and writes the bytes as hex.
 */
#include "mcp/http_security.hpp"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <random>

#include <sys/random.h>

namespace mcp {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool is_loopback_ipv4(std::string_view host) {
  int parts = 0;
  while (true) {
    auto dot = host.find('.');
    auto part = host.substr(0, dot);
    if (part.empty() || part.size() > 3) return false;
    unsigned value = 256;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (ec != std::errc{} || end != part.data() + part.size() || value > 255) return false;
    if (parts == 0 && value != 127) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    host.remove_prefix(dot + 1);
  }
  return parts == 4;
}

// Only the digit count and the digit characters are checked here.
bool is_port(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Splits "host[:port]" or "[v6]:port"; false when the port is not digits or the brackets do not close.
bool split_host_port(std::string_view text, std::string_view& host) {
  // A bracketed host keeps its brackets, so "[::1]:8080" yields "[::1]" and matches the literal in
  // is_loopback_host. Without brackets the split falls at the first colon.
  if (text.starts_with("[")) {
    auto close = text.find(']');
    if (close == std::string_view::npos) return false;
    host = text.substr(0, close + 1);
    std::string_view after = text.substr(close + 1);
    return after.empty() || (after[0] == ':' && is_port(after.substr(1)));
  }
  auto colon = text.find(':');
  host = text.substr(0, colon);
  return colon == std::string_view::npos || is_port(text.substr(colon + 1));
}

bool is_loopback_host(std::string_view host) {
  return host == "localhost" || host == "[::1]" || is_loopback_ipv4(host);
}

}  // namespace

bool is_allowed_host(std::string_view host_header, std::string_view configured_host) {
  // Lowercasing first lets "LOCALHOST:3000" match.
  const std::string text = lower(host_header);
  std::string_view host;
  if (!split_host_port(text, host) || host.empty()) return false;
  if (is_loopback_host(host)) return true;
  std::string configured = lower(configured_host);
  // An IPv6 address is configured bare ("::1") but written in brackets in a Host header.
  if (configured.find(':') != std::string::npos && !configured.starts_with("[")) configured = "[" + configured + "]";
  return host == configured;
}

bool is_loopback_origin(std::string_view origin_text) {
  std::string origin = lower(origin_text);
  std::string_view rest = origin;
  // The removed lengths, 7 and 8, are the lengths of the two scheme prefixes.
  if (rest.starts_with("http://")) rest.remove_prefix(7);
  else if (rest.starts_with("https://")) rest.remove_prefix(8);
  else return false;
  if (rest.ends_with("/")) rest.remove_suffix(1);  // tolerated, though browsers send none

  std::string_view host;
  return split_host_port(rest, host) && is_loopback_host(host);
}

std::string new_session_id() {
  std::array<unsigned char, 16> bytes{};
  std::size_t filled = 0;
  // getrandom may return fewer bytes than asked, so the loop adds up partial reads. An error or a
  // zero return stops it, and the fallback below refills all 16 bytes.
  while (filled < bytes.size()) {
    ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (filled < bytes.size()) {
    // getrandom is unavailable (very old kernel): read the same source through the device file.
    std::random_device device("/dev/urandom");
    for (auto& b : bytes) b = static_cast<unsigned char>(device());
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string id;
  id.reserve(32);
  for (unsigned char b : bytes) {
    // High nibble first, so byte 0xA7 gives "a7". Sixteen bytes give 32 characters, matching the
    // reserve.
    id.push_back(digits[b >> 4]);
    id.push_back(digits[b & 0xF]);
  }
  return id;
}

}  // namespace mcp
