// A literal's language tag orders and hashes exactly as the same text in a std::string, which the structural order
// of literals (and so the order of saved files) and the component set's hashing rely on; copies own their text.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "owl2/hash.hpp"
#include "owl2/model.hpp"

namespace owl2 {
namespace {

TEST(LanguageTag, OrdersAndHashesAsItsText) {
  const std::pair<std::string, std::string> pairs[] = {
      {"", ""}, {"", "en"}, {"en", "en-GB"}, {"en-GB", "en-gb"}, {"de", "en"}, {"fr-CA", "fr-CA"}, {"x", "\xc3\xa9"},
  };
  for (const auto& [x, y] : pairs) {
    SCOPED_TRACE(x + " / " + y);
    const LanguageTag a(x), b(y);
    EXPECT_EQ(a <=> b, x <=> y);
    EXPECT_EQ(b <=> a, y <=> x);
    EXPECT_EQ(a == b, x == y);
    EXPECT_EQ(a.empty(), x.empty());
    EXPECT_EQ(a.str(), x);
    EXPECT_EQ(structural_hash(a), structural_hash(x));
  }
}

TEST(LanguageTag, LiteralCopiesAreIndependent) {
  Literal original{"chat", "fr", std::nullopt};
  Literal copy = original;
  original.lang = std::string("en");
  EXPECT_EQ(copy.lang, "fr");
  Literal moved = std::move(copy);
  EXPECT_EQ(moved.lang, "fr");
  moved.lang = "";
  EXPECT_TRUE(moved.lang.empty());
  EXPECT_EQ(moved.lang, LanguageTag());
  EXPECT_EQ("\"chat\"@" + original.lang, "\"chat\"@en");
}

}  // namespace
}  // namespace owl2
