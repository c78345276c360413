/*
 * Checks that the text writer's `serialize`, `serialized_size` and `serialize_to` agree byte for
 * byte with the JSON library's compact dump, where invalid UTF-8 is replaced rather than thrown
 * on. Fixed cases cover every value kind. A second test slides special bytes across word
 * boundaries. A third runs thousands of random weighted byte strings. The last checks that
 * `serialize_to` appends to text already in the buffer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "mcp/json_text.hpp"

namespace mcp {
namespace {

// What the writer must match byte for byte: the library's compact dump with invalid UTF-8 replaced.
std::string library_dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Compares both the written text and the predicted size with one expected string, so a size that
// drifts from the writer fails even when the text matches.
void expect_same_as_library(const Json& j, const std::string& what) {
  const std::string expected = library_dump(j);
  EXPECT_EQ(serialize(j), expected) << what;
  EXPECT_EQ(serialized_size(j), expected.size()) << what;
}

TEST(McpJsonText, MatchesTheLibraryDump) {
  struct Case {
    const char* name;
    Json value;
  };
  // NaN, infinity and binary are included: whatever the library writes for them, the writer must
  // write too.
  const Case cases[] = {
      {"null", nullptr},
      {"booleans", Json::array({true, false})},
      {"integers", Json::array({0, -1, 42, std::numeric_limits<std::int64_t>::min(),
                                std::numeric_limits<std::int64_t>::max()})},
      {"unsigned", std::numeric_limits<std::uint64_t>::max()},
      {"floats", Json::array({0.0, -0.0, 1.0, 0.1, 1e300, -2.5e-300, 3.141592653589793,
                              std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})},
      {"empty containers", Json::array({Json::object(), Json::array(), ""})},
      {"short escapes", "\"\\\b\f\n\r\t/"},
      {"control characters", std::string("\x00\x01\x1f\x7f x", 6)},
      {"non-ASCII", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xef\xbf\xbf \xf4\x8f\xbf\xbf"},
      {"lone continuation and bad leads", "a\x80" "b\xbf" "c\xc0\xaf" "d\xc1\xbf" "e\xf5\x80" "f\xff"},
      {"truncated sequences", "\xe2\x82" "A\xf0\x9f\x98" "B\xc3"},
      {"truncated at the end", "ok\xf0\x9f\x98"},
      {"overlong and surrogate forms", "\xe0\x80\xaf|\xed\xa0\x80|\xf0\x80\x80\xaf|\xf4\x90\x80\x80"},
      {"invalid bytes in a key", Json{{"k\xff", "v"}}},
      {"keys in insertion order", Json{{"z", 1}, {"a", Json{{"y", "\n"}, {"b", nullptr}}}, {"m", Json::array()}}},
      {"nesting", Json::array({Json::array({Json::array({Json::object({{"x", Json::array({1, "2", 3.5})}})})})})},
      {"binary", Json::binary({1, 2, 3})},
  };
  for (const auto& c : cases) expect_same_as_library(c.value, c.name);
}

// The word scan must see a special byte at every position of a word and across the end of the text.
TEST(McpJsonText, SpecialBytesAtEveryOffset) {
  // Escapes, control bytes, whole multi-byte characters, a lone bad byte and a cut-short sequence
  // each get slid through every offset.
  const std::string specials[] = {"\"", "\\", "\n", std::string(1, '\0'), "\x1f", "\xc3\xa9", "\xe2\x82\xac",
                                  "\xff", "\xe2\x82", "\xf0\x9f\x98\x80"};
  for (const auto& special : specials) {
    // `before` moves the special across 20 start offsets. `after` sets how far past it the text
    // ends. For example, `before` 3, `"\""` and `after` 7 give the 11 bytes `aaa"bbbbbbb`.
    for (std::size_t before = 0; before < 20; ++before) {
      for (std::size_t after : {0, 1, 7, 8, 9}) {
        const std::string text = std::string(before, 'a') + special + std::string(after, 'b');
        // The label is dumped with ASCII escaping on, so a failure message stays printable
        // whatever bytes the text holds.
        expect_same_as_library(text, "special " + Json(text).dump(-1, ' ', true, Json::error_handler_t::replace));
      }
    }
  }
}

// Random byte strings (longer than a word, so that both the word scan and the byte loop see them), weighted towards the bytes that need care, against the library's own decoder.
TEST(McpJsonText, RandomBytesMatchTheLibrary) {
  // A fixed seed makes a failing round reproducible.
  std::mt19937 random(20261216);
  const unsigned char pool[] = {'a', ' ', '"', '\\', 0x00, 0x08, 0x09, 0x0a, 0x0d, 0x1f, 0x7f, 0x80, 0x8f, 0x9f, 0xa0, 0xbf,
                                0xc0, 0xc2, 0xdf, 0xe0, 0xed, 0xef, 0xf0, 0xf4, 0xf5, 0xff};
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    // Lengths run from 0 to 63.
    const std::size_t length = random() % 64;
    for (std::size_t i = 0; i < length; ++i) {
      // One byte in three is uniform over all 256 values; the rest come from the pool.
      text.push_back(static_cast<char>(random() % 3 == 0 ? random() % 256 : pool[random() % sizeof pool]));
    }
    // Wrapping the text in an object makes the writer also emit braces, a key and a colon around
    // it.
    const Json value = Json{{"text", text}};
    const std::string expected = library_dump(value);
    if (serialize(value) != expected || serialized_size(value) != expected.size()) {
      ADD_FAILURE() << "differs for " << Json(text).dump(-1, ' ', true, Json::error_handler_t::replace);
      // Stops at the first difference, so one bug reports once instead of up to 20000 times.
      return;
    }
  }
}

TEST(McpJsonText, AppendsToWhatIsThere) {
  std::string out = "data: ";
  // The existing prefix must survive, with the message written after it.
  serialize_to(Json{{"a", "b\"c"}}, out);
  EXPECT_EQ(out, R"(data: {"a":"b\"c"})");
}

}  // namespace
}  // namespace mcp
