// The direct-parent reduction against its definition, pair by pair, on random subsumer lists: closed under
// transitivity or not, with classes that subsume each other.
#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "quality/class_hierarchy.hpp"

namespace tavoro::quality {
namespace {

// Every ordered pair (s, t) of distinct known subsumers of x: s drops out when s is a known subsumer of t.
PositionLists pairwise_reduction(const PositionLists& known) {
  PositionLists parents(known.size());
  for (std::size_t x = 0; x < known.size(); ++x) {
    std::vector<std::uint32_t> candidates = known[x];
    for (std::uint32_t s : known[x])
      for (std::uint32_t t : known[x]) {
        if (s == t) continue;
        const auto& above_t = known[t];
        if (std::find(above_t.begin(), above_t.end(), s) != above_t.end())
          candidates.erase(std::remove(candidates.begin(), candidates.end(), s), candidates.end());
      }
    parents[x] = candidates;
  }
  return parents;
}

TEST(ClassHierarchy, ReductionOfTheSpecimenShapes) {
  // 0 owl:Thing; 1 A and 2 B equivalent; 3 C below A; 4 D below C.
  const PositionLists known{{}, {2, 0}, {1, 0}, {1, 2, 0}, {3, 1, 2, 0}};
  const PositionLists expected{{}, {2}, {1}, {}, {3}};
  EXPECT_EQ(reduce_to_direct_parents(known), expected);
  EXPECT_EQ(pairwise_reduction(known), expected);
}

TEST(ClassHierarchy, ReductionEqualsThePairwiseDefinition) {
  std::mt19937 random(99);
  for (int round = 0; round < 2000; ++round) {
    const auto n = static_cast<std::uint32_t>(1 + random() % 9);
    PositionLists known(n);
    for (std::uint32_t x = 1; x < n; ++x) {
      for (std::uint32_t s = 0; s < n; ++s)
        if (s != x && random() % 3 == 0) known[x].push_back(s);
      if (random() % 2 == 0) {  // close the list under the lists of its members, as a saturated reasoner does
        for (int pass = 0; pass < 3; ++pass)
          for (std::size_t i = 0; i < known[x].size(); ++i)
            for (std::uint32_t s : known[known[x][i]])
              if (s != x && std::find(known[x].begin(), known[x].end(), s) == known[x].end()) known[x].push_back(s);
      }
      std::shuffle(known[x].begin(), known[x].end(), random);
    }
    auto reduced = reduce_to_direct_parents(known);
    auto expected = pairwise_reduction(known);
    for (auto* lists : {&reduced, &expected})
      for (auto& l : *lists) std::sort(l.begin(), l.end());
    ASSERT_EQ(reduced, expected) << "round " << round;
  }
}

}  // namespace
}  // namespace tavoro::quality
