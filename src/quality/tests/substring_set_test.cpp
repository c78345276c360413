// The one-pass matcher against plain substring search.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quality/substring_set.hpp"

namespace tavoro::quality {
namespace {

// Sums the weight of each pattern that occurs anywhere in the text, found with std::string::find,
// as the reference the matcher must agree with. A pattern counts once however often it occurs, and
// a pattern listed twice counts twice. An empty pattern is always found, since find("") returns 0.
// For example, {"ab",1}, {"ab",1}, {"c",3} on "abc" gives 1+1+3 = 5.
std::uint64_t literal_weight(const std::vector<SubstringSet::Pattern>& patterns, const std::string& text) {
  std::uint64_t total = 0;
  for (const auto& p : patterns)
    if (text.find(p.text) != std::string::npos) total += p.weight;
  return total;
}

struct MatchCase {
  const char* name;
  std::vector<SubstringSet::Pattern> patterns;
  std::vector<std::pair<std::string, std::uint64_t>> texts;
};

const MatchCase match_cases[] = {
    {"a prefix of a longer IRI",
     {{"http://x/p"}, {"http://x/part"}},
     {{"<http://x/part>", 2}, {"<http://x/p>", 1}, {"<http://x/pa>", 1}, {"<http://x/>", 0}}},
    {"a suffix of another pattern", {{"ab"}, {"b"}}, {{"xab", 2}, {"xb", 1}, {"a", 0}}},
    {"one pattern inside another", {{"abc"}, {"b"}}, {{"xabcx", 2}, {"abab", 1}}},
    {"repeats count once", {{"a"}}, {{"aaaa", 1}, {"", 0}}},
    {"the empty pattern is everywhere", {{""}, {"q"}}, {{"", 1}, {"q", 2}}},
    {"a pattern given twice adds its weights", {{"ab", 1}, {"ab", 1}, {"c", 3}}, {{"abc", 5}, {"ab", 2}}},
    {"a match after a failed longer one", {{"aab"}, {"ab"}}, {{"aaab", 2}, {"aac", 0}, {"abaab", 2}}},
    {"bytes above 127", {{"\xc3\xa9t\xc3\xa9"}}, {{"l'\xc3\xa9t\xc3\xa9", 1}, {"\xc3\xa9", 0}}},
};

// Both the matcher and the plain search are checked against the same expected number, so a wrong
// table entry fails on the reference as well. The trace names the case in any failure.
TEST(SubstringSet, Cases) {
  for (const auto& c : match_cases) {
    SCOPED_TRACE(c.name);
    SubstringSet set(c.patterns);
    for (const auto& [text, expected] : c.texts) {
      EXPECT_EQ(set.weight_present(text), expected) << text;
      EXPECT_EQ(literal_weight(c.patterns, text), expected) << text;
    }
  }
}

// Random patterns over a three-letter alphabet overlap in every way: prefixes, suffixes, repeats.
TEST(SubstringSet, RandomPatternsMatchPlainSearch) {
  // The fixed seed makes every run draw the same patterns and texts, so a failing text can be
  // reproduced.
  std::mt19937 random(11);
  auto word = [&](std::size_t max_length) {
    // The length is 1 + (random() % max_length), from 1 to max_length, and never 0. Each byte is
    // then 'a', 'b' or 'c'.
    std::string w(1 + random() % max_length, 'a');
    for (char& c : w) c = static_cast<char>('a' + random() % 3);
    return w;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<SubstringSet::Pattern> patterns;
    const int count = 1 + static_cast<int>(random() % 12);
    // Each round has 1 to 12 patterns of length 1 to 5, with weight 1 or 2. Texts run up to 30
    // letters, so most texts hold several overlapping patterns.
    for (int i = 0; i < count; ++i) patterns.push_back({word(5), 1 + random() % 2});
    SubstringSet set(patterns);
    for (int t = 0; t < 20; ++t) {
      const std::string text = word(30);
      // ASSERT_EQ ends the test at the first mismatch and prints the failing text.
      ASSERT_EQ(set.weight_present(text), literal_weight(patterns, text)) << text;
    }
  }
}

}  // namespace
}  // namespace tavoro::quality
