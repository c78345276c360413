/*
 * Tests the decoder, validator, repair and encoder against the header's rule: an ill-formed
 * sequence gives kInvalid and advances exactly one byte. Each decode row also checks that
 * is_valid_utf8 agrees with the decoder on the same bytes.
 */
#include "unicode/utf8.hpp"

#include <gtest/gtest.h>

namespace unicode {
namespace {

struct DecodeCase {
  const char* what;
  std::string_view bytes;
  char32_t expected;      // the first decoded value
  std::size_t advanced;   // how far the decoder moved
};

TEST(Utf8, DecodesWellFormedAndRejectsIllFormedSequences) {
  // The valid rows sit on the edges of the second-byte ranges and the length boundaries. Each
  // ill-formed row steps just past one of those edges, is cut short, or breaks a continuation
  // byte, and every one of them advances by one.
  const DecodeCase cases[] = {
      {"ascii", "A", U'A', 1},
      {"nul", std::string_view("\0", 1), 0, 1},
      {"two bytes", "\xC3\xA9", 0xE9, 2},
      {"three bytes", "\xE2\x82\xAC", 0x20AC, 3},
      {"four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4},
      {"last code point", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"lowest three-byte", "\xE0\xA0\x80", 0x800, 3},
      {"last before surrogates", "\xED\x9F\xBF", 0xD7FF, 3},
      {"lone continuation", "\x80", kInvalid, 1},
      {"overlong two bytes", "\xC0\xAF", kInvalid, 1},
      {"overlong C1 lead", "\xC1\xBF", kInvalid, 1},
      {"overlong three bytes", "\xE0\x9F\xBF", kInvalid, 1},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", kInvalid, 1},
      {"surrogate", "\xED\xA0\x80", kInvalid, 1},
      {"above U+10FFFF", "\xF4\x90\x80\x80", kInvalid, 1},
      {"F5 lead", "\xF5\x80\x80\x80", kInvalid, 1},
      {"FF", "\xFF", kInvalid, 1},
      {"truncated", "\xE2\x82", kInvalid, 1},
      {"bad second byte", "\xC3\x28", kInvalid, 1},
      {"bad third byte", "\xE2\x82\x28", kInvalid, 1},
      {"bad fourth byte", "\xF0\x9F\x98\x28", kInvalid, 1},
  };
  for (const auto& c : cases) {
    std::size_t i = 0;
    EXPECT_EQ(decode_utf8(c.bytes, i), c.expected) << c.what;
    EXPECT_EQ(i, c.advanced) << c.what;
    EXPECT_EQ(is_valid_utf8(c.bytes), c.expected != kInvalid) << c.what;
  }
}

TEST(Utf8, DecoderResumesAfterTheBadByte) {
  // 0x28 is not a continuation byte, so only the lead 0xC3 becomes kInvalid, and 0x28 is read next
  // as '('.
  std::string_view s = "a\xC3\x28" "b";
  std::size_t i = 0;
  std::u32string got;
  while (i < s.size()) got.push_back(decode_utf8(s, i));
  EXPECT_EQ(got, (std::u32string{U'a', kInvalid, U'(', U'b'}));
}

TEST(Utf8, FindInvalidGivesTheOffsetPastLongAsciiRuns) {
  EXPECT_EQ(find_invalid_utf8(""), std::string_view::npos);
  EXPECT_EQ(find_invalid_utf8("plain ascii text longer than eight bytes"), std::string_view::npos);
  EXPECT_EQ(find_invalid_utf8("0123456789abcdef\xC3\xA9"), std::string_view::npos);
  // The first sixteen ASCII bytes pass as two whole words, and the lone lead at offset 16 is
  // reported.
  EXPECT_EQ(find_invalid_utf8("0123456789abcdef\xC3"), 16u);
  // The word at offset 8 has high bits, so decoding resumes there. The pair at 8 is valid, but ED
  // followed by BF is outside ED's second-byte range, so offset 10 is reported.
  EXPECT_EQ(find_invalid_utf8("01234567\xC3\xA9\xED\xBF\xBFzz"), 10u);
}

TEST(Utf8, ToValidReplacesOnlyTheBadBytes) {
  EXPECT_EQ(to_valid_utf8("caf\xC3\xA9"), "caf\xC3\xA9");
  // Every rejected byte gets its own U+FFFD, so the truncated two-byte tail becomes two
  // replacements.
  EXPECT_EQ(to_valid_utf8("\xC3\xA9\xFF" "a\xE2\x82"), "\xC3\xA9\uFFFD" "a\uFFFD\uFFFD");
}

TEST(Utf8, AppendRoundTripsEveryLength) {
  // The values sit on the edges of the one- to four-byte forms, and each must decode back using
  // exactly the bytes appended.
  for (char32_t c : {U'\0', U'z', char32_t{0x7FF}, char32_t{0x800}, char32_t{0xFFFD}, char32_t{0x10000},
                     char32_t{0x10FFFF}}) {
    std::string out;
    append_utf8(out, c);
    std::size_t i = 0;
    EXPECT_EQ(decode_utf8(out, i), c);
    EXPECT_EQ(i, out.size());
  }
}

}  // namespace
}  // namespace unicode
