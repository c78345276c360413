/*
 * Tables of inputs pin down which Origin headers count as loopback and which Host headers a server
 * configured for a given host accepts. A third test checks the form and spread of new session ids.
 * Each table row names its own input in the failure message, so one wrong case does not hide the
 * rest.
 */
#include <gtest/gtest.h>

#include <set>

#include "mcp/http_security.hpp"

namespace mcp {
namespace {

// Accepted: scheme and host in any case, any 127.x.y.z, bracketed ::1, an optional numeric port
// and a trailing slash. Refused: loopback names used as a prefix of another host, an empty or
// non-numeric port, other schemes, "null", user info, fragments, short or out-of-range IPv4, and
// unclosed brackets.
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

TEST(McpHttpSecurity, AllowedHosts) {
  struct Case {
    const char* host;
    const char* configured;
    bool allowed;
  } cases[] = {
      {"127.0.0.1:8080", "127.0.0.1", true},  {"localhost", "127.0.0.1", true},
      {"LOCALHOST:1", "127.0.0.1", true},     {"[::1]:8080", "127.0.0.1", true},
      {"127.9.9.9", "127.0.0.1", true},       {"tavoro.lan:8080", "Tavoro.LAN", true},
      {"[::1]", "::1", true},                 {"[fe80::2]:1", "fe80::2", true},
      {"10.0.0.5:8080", "10.0.0.5", true},    {"evil.com", "127.0.0.1", false},
      {"evil.com:8080", "127.0.0.1", false},  {"localhost.evil.com", "127.0.0.1", false},
      {"127.0.0.1.evil.com", "127.0.0.1", false}, {"10.0.0.6", "10.0.0.5", false},
      {"", "127.0.0.1", false},               {":8080", "127.0.0.1", false},
      {"localhost:http", "127.0.0.1", false}, {"[::1", "127.0.0.1", false},
      {"0.0.0.0:8080", "0.0.0.0", true},      {"192.168.1.2:8080", "0.0.0.0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_allowed_host(c.host, c.configured), c.allowed) << c.host << " / " << c.configured;
}

// Two hundred ids, each 32 lowercase hex characters; the set reaching 200 shows that no id
// repeated within the run.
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
