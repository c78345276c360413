/*
 * Tests how `read_message` sorts one text into a request, notification or response, or rejects it
 * with a JSON-RPC error code and, when it can be recovered, the id. Each table case runs through
 * the same checks. Rejected cases are also turned into an `error_response` to check the answer's
 * shape. Further tests cover `read_message_or_batch`, one-line serialization and `request_id_key`.
 */
#include <gtest/gtest.h>

#include <string>

#include "mcp/jsonrpc.hpp"

namespace mcp {
namespace {

// Which outcome a case expects from `read_message`.
enum class Kind { request, notification, response, rejected };

struct FramingCase {
  const char* name;
  std::string text;
  Kind kind;
  // -32700 (parse error) for text that is not one valid JSON value, -32600 (invalid request) for
  // JSON that is not an acceptable message.
  int code = 0;            // for rejected messages
  // Compared with the recovered id's `dump()`. For example, the string id a is expected as `"a"`.
  // `nullptr` means the rejection must carry no id.
  const char* id = nullptr;  // JSON text of the id the answer carries, if any
};

TEST(McpJsonRpc, ReadMessage) {
  // The table shows that an id is kept for the answer only when it is a string or whole number.
  // Null, fractional and object ids reject the message without one, while a bad `jsonrpc`, method
  // or params still keeps a good id. A single object batch is rejected here, since `read_message`
  // takes no batches.
  const FramingCase cases[] = {
      {"empty text", "", Kind::rejected, -32700},
      {"unfinished object", "{", Kind::rejected, -32700},
      {"not json", "nul", Kind::rejected, -32700},
      {"trailing garbage", R"({"jsonrpc":"2.0","method":"a"} x)", Kind::rejected, -32700},
      {"invalid utf-8 in a string", "{\"jsonrpc\":\"2.0\",\"method\":\"\xff\"}", Kind::rejected, -32700},
      {"nested too deep", std::string(1000, '[') + std::string(1000, ']'), Kind::rejected, -32700},
      {"empty batch", "[]", Kind::rejected, -32600},
      {"batch", R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", Kind::rejected, -32600},
      {"scalar", "42", Kind::rejected, -32600},
      {"missing jsonrpc", R"({"id":1,"method":"ping"})", Kind::rejected, -32600, "1"},
      {"wrong jsonrpc", R"({"jsonrpc":"1.0","id":"a","method":"ping"})", Kind::rejected, -32600, "\"a\""},
      {"jsonrpc as number", R"({"jsonrpc":2.0,"id":1,"method":"ping"})", Kind::rejected, -32600, "1"},
      {"method not a string", R"({"jsonrpc":"2.0","id":1,"method":5})", Kind::rejected, -32600, "1"},
      {"null id", R"({"jsonrpc":"2.0","id":null,"method":"ping"})", Kind::rejected, -32600},
      {"fractional id", R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})", Kind::rejected, -32600},
      {"object id", R"({"jsonrpc":"2.0","id":{},"method":"ping"})", Kind::rejected, -32600},
      {"array params", R"({"jsonrpc":"2.0","id":7,"method":"ping","params":[1]})", Kind::rejected, -32600, "7"},
      {"string params", R"({"jsonrpc":"2.0","method":"n","params":"x"})", Kind::rejected, -32600},
      {"result and error", R"({"jsonrpc":"2.0","id":3,"result":{},"error":{}})", Kind::rejected, -32600, "3"},
      {"nothing but jsonrpc", R"({"jsonrpc":"2.0"})", Kind::rejected, -32600},
      {"request with string id", R"({"jsonrpc":"2.0","id":"a","method":"ping"})", Kind::request, 0, "\"a\""},
      {"request with null params", R"({"jsonrpc":"2.0","id":0,"method":"x","params":null})", Kind::request, 0, "0"},
      {"request with negative id", R"({"jsonrpc":"2.0","id":-4,"method":"x","params":{}})", Kind::request, 0, "-4"},
      {"notification", R"({"jsonrpc":"2.0","method":"notifications/initialized"})", Kind::notification},
      {"result response", R"({"jsonrpc":"2.0","id":3,"result":{}})", Kind::response, 0, "3"},
      {"error response", R"({"jsonrpc":"2.0","id":"q","error":{"code":1,"message":"m"}})", Kind::response, 0, "\"q\""},
  };
  for (const auto& c : cases) {
    // Names the case in every failure; an ASSERT below stops the whole test, not just this case.
    SCOPED_TRACE(c.name);
    auto message = read_message(c.text);
    if (c.kind == Kind::rejected) {
      ASSERT_FALSE(message.has_value());
      EXPECT_EQ(message.error().error.code, c.code);
      if (c.id) {
        ASSERT_TRUE(message.error().id.has_value());
        EXPECT_EQ(message.error().id->dump(), c.id);
      } else {
        EXPECT_FALSE(message.error().id.has_value());
      }
      // The answer itself: a JSON-RPC error response, with the id only when it could be read.
      Json answer = error_response(message.error());
      EXPECT_EQ(answer["jsonrpc"], "2.0");
      EXPECT_EQ(answer["error"]["code"], c.code);
      // The answer has an id member exactly when the rejection recovered one.
      EXPECT_EQ(answer.contains("id"), c.id != nullptr);
      continue;
    }
    // On an unexpected rejection, prints the reader's own error message.
    ASSERT_TRUE(message.has_value()) << message.error().error.message;
    switch (c.kind) {
      case Kind::request:
        ASSERT_TRUE(std::holds_alternative<Request>(*message));
        EXPECT_EQ(std::get<Request>(*message).id.dump(), c.id);
        break;
      case Kind::notification:
        EXPECT_TRUE(std::holds_alternative<Notification>(*message));
        break;
      case Kind::response:
        ASSERT_TRUE(std::holds_alternative<Response>(*message));
        EXPECT_EQ(std::get<Response>(*message).id.dump(), c.id);
        break;
      // Unreachable: rejected cases `continue` above.
      default:
        break;
    }
  }
}

TEST(McpJsonRpc, ReadMessageOrBatch) {
  // An empty array is still rejected as a whole with -32600, not returned as an empty batch.
  auto empty = read_message_or_batch("[]");
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().error.code, -32600);

  auto single = read_message_or_batch(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
  ASSERT_TRUE(single.has_value());
  EXPECT_TRUE(std::holds_alternative<Message>(*single));

  // Items are judged one by one: the scalar and the nested array become per-item -32600 errors,
  // while the batch itself is accepted.
  auto batch = read_message_or_batch(R"([{"jsonrpc":"2.0","id":1,"method":"ping"}, 5, [], {"jsonrpc":"2.0","method":"n"}])");
  ASSERT_TRUE(batch.has_value());
  const auto& items = std::get<Batch>(*batch).items;
  ASSERT_EQ(items.size(), 4u);
  EXPECT_TRUE(items[0].has_value());
  EXPECT_EQ(items[1].error().error.code, -32600);
  EXPECT_EQ(items[2].error().error.code, -32600);  // nested arrays are not batches within batches
  EXPECT_TRUE(items[3].has_value() && std::holds_alternative<Notification>(*items[3]));

  // Text that does not parse fails as a whole with -32700 before any item is looked at.
  EXPECT_EQ(read_message_or_batch("[{]").error().error.code, -32700);
}

TEST(McpJsonRpc, SerializedMessagesAreOneLine) {
  // Raw newlines and an invalid byte in a result must not break the one-message-per-line framing.
  Json message = result_response(1, Json{{"text", "line one\nline two\r\n"}, {"bad", std::string("\xff")}});
  std::string text = serialize(message);
  // No raw newline may appear; the escaped form must be there instead.
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_NE(text.find("\\n"), std::string::npos);
  EXPECT_NE(text.find("\xef\xbf\xbd"), std::string::npos);  // invalid UTF-8 became U+FFFD instead of throwing
  // The written line must read back as a valid message.
  EXPECT_TRUE(read_message(text).has_value());
}

TEST(McpJsonRpc, RequestIdKeysTellTypesApart) {
  // Number 1 and string "1" must give different keys, while equal ids give equal keys, so ids
  // keyed by it never collide across types.
  EXPECT_NE(request_id_key(Json(1)), request_id_key(Json("1")));
  EXPECT_EQ(request_id_key(Json("a")), request_id_key(Json("a")));
}

}  // namespace
}  // namespace mcp
