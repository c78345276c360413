// A reply written buffer by buffer, its texts escaped as their sources give them, against the whole message.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "fake_handler.hpp"
#include "mcp/json_text.hpp"
#include "mcp/message_text.hpp"
#include "mcp/reply.hpp"

namespace mcp {
namespace {

using testing::PieceSource;

std::string library_dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// A tool result with two streamed texts and a plain block between them; the second source gives its text escaped
// when asked to.
Reply two_texts(const std::string& first, const std::string& second, std::size_t piece, bool escaped = false) {
  std::vector<TextContent> blocks;
  blocks.push_back(streamed_text_content(std::make_shared<PieceSource>(first, piece)));
  blocks.push_back(text_content("between \"them\""));
  blocks.push_back(streamed_text_content(std::make_shared<PieceSource>(
      second, piece, std::chrono::milliseconds(0), std::make_shared<std::atomic<int>>(0), escaped)));
  return tool_result_reply(Json("id\n1"), call_tool_result(std::move(blocks)));
}

// The text as MessageText gives it; every buffer but the last end-marker is non-empty and within the size.
std::string streamed(const Reply& reply, std::size_t buffer) {
  MessageText text(reply, buffer);
  std::string out;
  for (auto piece = text.next(); !piece.empty(); piece = text.next()) {
    EXPECT_LE(piece.size(), std::max(buffer, MessageText::min_buffer_bytes));
    out += piece;
  }
  EXPECT_TRUE(text.next().empty()) << "the text goes on after its end";
  return out;
}

// The message as the JSON library writes it with the texts in place.
std::string expected_text(const std::string& first, const std::string& second) {
  Json content = Json::array({Json{{"type", "text"}, {"text", first}}, Json{{"type", "text"}, {"text", "between \"them\""}},
                              Json{{"type", "text"}, {"text", second}}});
  return library_dump(Json{{"jsonrpc", "2.0"}, {"id", "id\n1"}, {"result", {{"content", content}}}});
}

TEST(McpMessageText, PiecesOfAnySizeGiveTheWholeMessage) {
  struct Case {
    const char* name;
    std::string text;
  };
  std::string long_mix;
  for (int i = 0; i < 40; ++i) long_mix += "row \"" + std::to_string(i) + "\"\n\t\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\x01\xff";
  const Case cases[] = {
      {"empty", ""},
      {"plain, longer than a word", "abcdefghijklmnopqrstuvwxyz0123456789"},
      {"escapes", "\"\\\b\f\n\r\t/ \x01\x1f\x7f"},
      {"characters of two, three and four bytes", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xef\xbf\xbf \xf4\x8f\xbf\xbf"},
      {"lone continuations and bad leads", "a\x80" "b\xbf" "c\xc0\xaf" "d\xc1\xbf" "e\xf5\x80" "f\xff"},
      {"truncated sequences", "\xe2\x82" "A\xf0\x9f\x98" "B\xc3" "C\xe2" "\xf0\x9f"},
      {"truncated at the end", "ok\xf0\x9f\x98"},
      {"overlong and surrogate forms", "\xe0\x80\xaf|\xed\xa0\x80|\xf0\x80\x80\xaf|\xf4\x90\x80\x80"},
      {"longer than the buffers", long_mix},
  };
  for (const auto& c : cases) {
    const std::string expected = expected_text(c.text, c.text + "\xe2\x82");
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{13},
                              std::size_t{64}, std::size_t{1} << 16}) {
      for (bool escaped : {false, true}) {
        const Reply reply = two_texts(c.text, c.text + "\xe2\x82", piece, escaped);
        ASSERT_EQ(serialize(whole_message(reply)), expected) << c.name;
        for (std::size_t buffer : {std::size_t{0}, std::size_t{64}, std::size_t{71}, MessageText::default_buffer_bytes}) {
          EXPECT_EQ(streamed(reply, buffer), expected)
              << c.name << ", pieces of " << piece << (escaped ? " escaped" : "") << ", buffer " << buffer;
        }
      }
    }
  }
}

// Random bytes, weighted towards those that need care, cut into random pieces and written into small buffers.
TEST(McpMessageText, RandomPiecesMatchTheWholeMessage) {
  std::mt19937 random(20261217);
  const unsigned char pool[] = {'a', '"', '\\', 0x00, 0x0a, 0x1f, 0x7f, 0x80, 0x8f, 0x9f, 0xa0, 0xbf,
                                0xc2, 0xdf, 0xe0, 0xe2, 0xed, 0xef, 0xf0, 0xf4, 0xf5, 0xff};
  for (int round = 0; round < 3000; ++round) {
    std::string first, second;
    for (std::string* text : {&first, &second}) {
      const std::size_t length = random() % 200;
      for (std::size_t i = 0; i < length; ++i)
        text->push_back(static_cast<char>(random() % 4 == 0 ? random() % 256 : pool[random() % sizeof pool]));
    }
    const std::size_t piece = 1 + random() % 9;
    const std::size_t buffer = 64 + random() % 40;
    if (streamed(two_texts(first, second, piece), buffer) != expected_text(first, second)) {
      ADD_FAILURE() << "differs for pieces of " << piece << " in a buffer of " << buffer << ": "
                    << library_dump(Json::array({first, second}));
      return;
    }
  }
}

// Whatever needs the whole message gets the texts read in: the reply made whole, and a result turned into JSON.
TEST(McpMessageText, WholeMessagesReadTheirTexts) {
  const Reply reply = two_texts("one\xff", "two", 2);
  EXPECT_EQ(serialize(whole_message(reply)), expected_text("one\xff", "two"));
  EXPECT_EQ(whole_message(Reply(Json{{"a", 1}})), (Json{{"a", 1}}));

  std::vector<TextContent> blocks;
  blocks.push_back(streamed_text_content(std::make_shared<PieceSource>("streamed", 3)));
  CallToolResult failed = call_tool_result(std::move(blocks));
  failed.is_error = true;
  EXPECT_EQ(Json(failed).dump(), R"({"content":[{"type":"text","text":"streamed"}],"isError":true})");
  EXPECT_EQ(serialize(tool_result_reply(Json(5), failed).message.at("result").at("isError")), "true");
  EXPECT_EQ(serialize(whole_message(tool_result_reply(Json(5), std::move(failed)))),
            R"({"jsonrpc":"2.0","id":5,"result":{"content":[{"type":"text","text":"streamed"}],"isError":true}})");
}

}  // namespace
}  // namespace mcp
