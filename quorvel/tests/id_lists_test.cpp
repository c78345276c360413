#include "quorvel/model/id_lists.hpp"

#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// Lists for ids 0..4: {3, 7}, {}, {1}, {}, {0, 2, 9}.
IdLists sample() {
  PooledVector<std::uint32_t> start{0, 2, 2, 3, 3, 6};
  PooledVector<std::uint32_t> ids{3, 7, 1, 0, 2, 9};
  return IdLists(std::move(start), std::move(ids));
}

std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> walk(const IdLists& lists) {
  std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> out;
  for (const auto& [id, list] : lists) out.emplace_back(id, std::vector<std::uint32_t>(list.begin(), list.end()));
  return out;
}

TEST(IdLists, LooksUpAndWalksTheNonEmptyLists) {
  const IdLists lists = sample();
  EXPECT_EQ(lists.size(), 3u);
  using Walk = std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>>;
  EXPECT_EQ(walk(lists), (Walk{{0, {3, 7}}, {2, {1}}, {4, {0, 2, 9}}}));
  // An empty list, an id past the end and the empty map give no list.
  EXPECT_EQ(lists.find(1), nullptr);
  EXPECT_EQ(lists.find(5), nullptr);
  EXPECT_EQ(IdLists{}.find(0), nullptr);
  EXPECT_TRUE(IdLists{}.empty());

  const IdRange* last = lists.find(4);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->size(), 3u);
  for (std::uint32_t x = 0; x < 12; ++x) EXPECT_EQ(last->contains(x), x == 0 || x == 2 || x == 9) << x;
}

// The lists are views into the map's own array, so a copy must point into its copy of the array and stay readable
// when the original is gone; a moved map keeps its views.
TEST(IdLists, CopiesAndMovesKeepTheirOwnLists) {
  auto original = std::make_unique<IdLists>(sample());
  const IdLists copy = *original;
  IdLists assigned;
  assigned = *original;
  EXPECT_NE(copy.find(0)->begin(), original->find(0)->begin());
  EXPECT_NE(assigned.find(0)->begin(), original->find(0)->begin());
  const auto expected = walk(*original);
  IdLists moved = std::move(*original);
  original.reset();
  EXPECT_EQ(walk(copy), expected);
  EXPECT_EQ(walk(assigned), expected);
  EXPECT_EQ(walk(moved), expected);
}

}  // namespace
}  // namespace quorvel
