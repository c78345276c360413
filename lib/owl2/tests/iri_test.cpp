// IRI handles share one text through copies, moves and assignments, and keep it readable for as long as any
// handle lives, after the cache that made it is gone. Built under AddressSanitizer as well, where a handle that
// frees its text too early, or twice, is caught.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "owl2/iri.hpp"

namespace owl2 {
namespace {

// Long enough that the text lives on the heap, where a freed text is a read of freed memory.
const std::string long_a = "http://example.org/a-name-long-enough-for-the-heap#A";
const std::string long_b = "http://example.org/a-name-long-enough-for-the-heap#B";

TEST(Iri, HandlesOutliveTheirCache) {
  std::vector<Iri> kept;
  {
    IriCache cache;
    kept.push_back(cache.intern(long_a));
    kept.push_back(cache.intern(long_a));
    kept.push_back(cache.intern(long_b));
    EXPECT_EQ(cache.size(), 2u);
  }
  EXPECT_EQ(kept[0].str(), long_a);
  EXPECT_EQ(kept[0], kept[1]);
  EXPECT_EQ(kept[2].str(), long_b);
  kept.erase(kept.begin());
  EXPECT_EQ(kept[0].str(), long_a);
}

TEST(Iri, CopiesMovesAndAssignmentsKeepTheirTexts) {
  IriCache first, second;
  struct Case {
    const char* name;
    void (*run)(Iri& a, Iri& b);  // a holds long_a, b holds long_b; afterwards `a` is read
    const std::string* a_after;
  };
  const Case cases[] = {
      {"copy_assign", [](Iri& a, Iri& b) { a = b; }, &long_b},
      {"move_assign", [](Iri& a, Iri& b) { a = std::move(b); }, &long_b},
      {"self_copy_assign", [](Iri& a, Iri&) { a = *&a; }, &long_a},
      {"self_move_assign", [](Iri& a, Iri&) { a = std::move(*&a); }, &long_a},
      {"move_out_and_back", [](Iri& a, Iri&) { Iri t(std::move(a)); a = t; }, &long_a},
      {"assign_to_moved_from", [](Iri& a, Iri& b) { Iri t(std::move(a)); a = b; }, &long_b},
      {"copy_of_default", [](Iri& a, Iri&) { a = Iri(); }, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = std::make_optional(first.intern(long_a));
    auto b = std::make_optional(second.intern(long_b));
    c.run(*a, *b);
    b.reset();
    EXPECT_EQ(a->str(), c.a_after ? *c.a_after : std::string());
    // The caches' own handles still read their texts.
    EXPECT_EQ(first.intern(long_a).str(), long_a);
    EXPECT_EQ(second.intern(long_b).str(), long_b);
  }
}

TEST(Iri, EqualTextsFromTwoCachesAreEqual) {
  IriCache first, second;
  EXPECT_EQ(first.intern(long_a), second.intern(long_a));
  EXPECT_EQ(first.intern(long_a).hash(), second.intern(long_a).hash());
  EXPECT_LT(first.intern(long_a), second.intern(long_b));
  EXPECT_EQ(Iri(), first.intern(""));
}

}  // namespace
}  // namespace owl2
