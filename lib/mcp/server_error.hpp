// The error a server run ends with (bind failure, unusable options, broken standard streams).
#pragma once

#include <string>

#include <fmt/format.h>

namespace mcp {

struct ServerError {
  std::string message;  // the display text, e.g. "failed to bind 127.0.0.1:8080: Address already in use"
};

inline const std::string& to_string(const ServerError& error) { return error.message; }

}  // namespace mcp

template <>
struct fmt::formatter<mcp::ServerError> : fmt::formatter<std::string_view> {
  template <typename Context>
  auto format(const mcp::ServerError& error, Context& ctx) const {
    return fmt::formatter<std::string_view>::format(error.message, ctx);
  }
};
