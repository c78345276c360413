/*
 * Reads pieces of HTTP requests by slicing string views without copying until a result is built.
 * media_type drops parameters and surrounding blanks and lowercases what is left, and read_accept
 * runs each comma-separated range of an Accept value through it. target_path and query_parameter
 * both split the target at its first '?'; query_parameter then walks the '&'-separated pairs and
 * percent-decodes the first pair whose name matches.
 */
#include "mcp/http_request_parts.hpp"

#include <cctype>

namespace mcp {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

// Everything before the first ';' is kept, or the whole value when there is none. For example, "
// Text/HTML ; charset=utf-8" becomes "text/html".
std::string media_type(std::string_view value) { return lower(trim(value.substr(0, value.find(';')))); }

Accepts read_accept(std::string_view rest) {
  Accepts out;
  while (true) {
    auto comma = rest.find(',');
    std::string range = media_type(rest.substr(0, comma));
    if (range == "*/*") out.json = out.sse = true;
    if (range == "application/json" || range == "application/*") out.json = true;
    if (range == "text/event-stream" || range == "text/*") out.sse = true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return out;
}

std::string_view target_path(std::string_view target) { return target.substr(0, target.find('?')); }

std::optional<std::string> query_parameter(std::string_view target, std::string_view name) {
  auto question = target.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    auto eq = pair.find('=');
    // Names compare byte for byte and undecoded, and only the first matching pair counts. A pair
    // without '=' gives an empty value.
    if (pair.substr(0, eq) == name) {
      std::string_view raw = eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
      auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
      };
      std::string value;
      for (std::size_t i = 0; i < raw.size(); ++i) {
        // An escape needs two more characters that are both hex digits, or the '%' is copied as it
        // stands. For example, "a%20b+c" gives "a b c" and "%zz" stays "%zz".
        if (raw[i] == '%' && i + 2 < raw.size()) {
          int hi = hex(raw[i + 1]), lo = hex(raw[i + 2]);
          if (hi >= 0 && lo >= 0) {
            value.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
            continue;
          }
        }
        value.push_back(raw[i] == '+' ? ' ' : raw[i]);
      }
      return value;
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

}  // namespace mcp
