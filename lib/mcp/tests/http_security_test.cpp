#include <gtest/gtest.h>

#include <set>

#include "mcp/http_security.hpp"

namespace mcp {
namespace {

TEST(McpHttpSecurity, LoopbackOrigins) {
  struct Case {
    const char* origin;
    bool loopback;
  } cases[] = {
      {"http://localhost", true},          {"http://localhost:6274", true},   {"https://localhost:1", true},
      {"HTTP://LocalHost:80", true},       {"http://127.0.0.1", true},        {"http://127.255.3.4:9", true},
      {"http://[::1]", true},              {"http://[::1]:3000", true},       {"http://localhost/", true},
      {"http://localhost.evil.com", false}, {"http://evil.com", false},       {"http://localhost:abc", false},
      {"http://localhost:", false},        {"ftp://localhost", false},        {"null", false},
      {"", false},                         {"http://128.0.0.1", false},       {"http://127.0.0.1.evil.com", false},
      {"http://127.0.0", false},           {"http://127.0.0.256", false},     {"http://[::2]", false},
      {"http://[::1", false},              {"http://[::1]x", false},          {"http://evil.com#localhost", false},
      {"http://user@localhost", false},    {"localhost", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_loopback_origin(c.origin), c.loopback) << c.origin;
}

TEST(McpHttpSecurity, SessionIdsAreRandomHex) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::string id = new_session_id();
    ASSERT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
}  // namespace mcp
