/*
 * Checks the HTTP header and target helpers: read_accept's json and sse flags, media_type's
 * normalizing, and the splitting done by target_path and query_parameter.
 */
#include <gtest/gtest.h>

#include "mcp/http_request_parts.hpp"

namespace mcp {
namespace {

// Matching ignores case, spaces and parameters such as q. Wildcards grant the types they cover,
// and "application/jsonx" matches neither type.
TEST(McpHttpRequestParts, Accept) {
  struct Case {
    const char* accept;
    bool json, sse;
  } cases[] = {
      {"application/json, text/event-stream", true, true},
      {"text/event-stream", false, true},
      {"application/json", true, false},
      {"APPLICATION/JSON;q=0.9 ,  Text/Event-Stream", true, true},
      {"*/*", true, true},
      {"application/*", true, false},
      {"text/*", false, true},
      {"text/html, image/png", false, false},
      {"application/jsonx", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    Accepts a = read_accept(c.accept);
    EXPECT_EQ(a.json, c.json) << c.accept;
    EXPECT_EQ(a.sse, c.sse) << c.accept;
  }
}

TEST(McpHttpRequestParts, MediaTypeAndTargets) {
  EXPECT_EQ(media_type(" Application/JSON ; charset=utf-8"), "application/json");
  EXPECT_EQ(target_path("/messages?sessionId=ab"), "/messages");
  EXPECT_EQ(target_path("/mcp"), "/mcp");

  // Values are percent-decoded and "+" becomes a space, while a broken escape is left as written.
  // A key with no "=" yields an empty value. "sessionIdX" does not count as "sessionId", and a
  // target without the key gives nullopt.
  struct Case {
    const char* target;
    std::optional<std::string> value;
  } cases[] = {
      {"/messages?sessionId=ab12", "ab12"},
      {"/messages?x=1&sessionId=ab12&y", "ab12"},
      {"/messages?sessionId=a%20b+c", "a b c"},
      {"/messages?sessionId=%zz%4", "%zz%4"},  // broken escapes stay as written
      {"/messages?sessionId=", ""},
      {"/messages?sessionId", ""},
      {"/messages?sessionIdX=1", std::nullopt},
      {"/messages?session=1", std::nullopt},
      {"/messages", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(query_parameter(c.target, "sessionId"), c.value) << c.target;
}

}  // namespace
}  // namespace mcp
