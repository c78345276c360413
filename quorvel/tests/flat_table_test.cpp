#include "quorvel/model/flat_table.hpp"

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "quorvel/model/id_tuples.hpp"

namespace quorvel {
namespace {

template <class Table>
std::vector<typename Table::value_type> walk(const Table& t) {
  return {t.begin(), t.end()};
}

// The reasoner pushes work while walking its tables, so a table's order must follow from its keys alone (also when
// the table was sized for its keys up front).
TEST(FlatTable, OrderDependsOnlyOnContents) {
  std::mt19937 rng(7);
  for (std::size_t n : {1u, 3u, 4u, 13u, 200u, 5000u}) {
    std::vector<std::uint32_t> keys;
    // Small dense ids, like term ids, and a few large ones.
    for (std::size_t i = 0; i < n; ++i) keys.push_back(i % 5 == 4 ? rng() % 0xfffffff0u : std::uint32_t(i * 3));
    std::vector<std::uint32_t> first_order;
    for (int round = 0; round < 6; ++round) {
      std::shuffle(keys.begin(), keys.end(), rng);
      IdSet set;
      if (round % 2 == 1) set.presize(static_cast<std::uint32_t>(std::set<std::uint32_t>(keys.begin(), keys.end()).size()));
      for (auto k : keys) set.insert(k);
      for (auto k : keys) set.insert(k);  // repeats change nothing
      auto order = walk(set);
      if (round == 0) {
        first_order = order;
        ASSERT_EQ(std::set<std::uint32_t>(order.begin(), order.end()),
                  std::set<std::uint32_t>(keys.begin(), keys.end()));
      } else {
        ASSERT_EQ(order, first_order) << "n=" << n << " round=" << round;
      }
    }
  }
}

TEST(FlatTable, PairKeysAndMapsKeepContentOrder) {
  std::mt19937 rng(11);
  std::vector<IdPair> pairs;
  for (std::uint32_t a = 0; a < 40; ++a) {
    for (std::uint32_t b = 0; b < 40; b += 3) pairs.push_back({a, b});
  }
  std::vector<IdPair> first;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> first_map;
  for (int round = 0; round < 4; ++round) {
    std::shuffle(pairs.begin(), pairs.end(), rng);
    PairSet set;
    FlatMap<std::uint32_t, std::uint32_t> map;
    for (const auto& p : pairs) {
      set.insert(p);
      map.try_emplace(p.sub * 1000 + p.super, p.sub);
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> map_order;
    for (const auto& slot : map) map_order.emplace_back(slot.key, slot.value);
    if (round == 0) {
      first = walk(set);
      first_map = map_order;
      EXPECT_EQ(first.size(), pairs.size());
    } else {
      EXPECT_EQ(walk(set), first);
      EXPECT_EQ(map_order, first_map);
    }
  }
}

// for_each gathers the occupied slots a block at a time; it must visit exactly what the iterators visit, in their
// order, for tables smaller than a block, spanning several, and empty.
TEST(FlatTable, ForEachWalksLikeTheIterators) {
  std::mt19937 rng(3);
  for (std::uint32_t n : {0u, 1u, 2u, 42u, 43u, 64u, 200u, 3000u}) {
    IdSet ids;
    FlatSet<RoleLink> links;
    for (std::uint32_t i = 0; i < n; ++i) {
      ids.insert(static_cast<std::uint32_t>(rng() % 100000));
      links.insert({static_cast<std::uint32_t>(rng() % 7), static_cast<std::uint32_t>(rng() % 50000)});
    }
    std::vector<std::uint32_t> seen_ids;
    ids.for_each([&](std::uint32_t k) { seen_ids.push_back(k); });
    EXPECT_EQ(seen_ids, walk(ids)) << n;
    std::vector<RoleLink> seen_links;
    links.for_each([&](const RoleLink& l) { seen_links.push_back(l); });
    EXPECT_EQ(seen_links, walk(links)) << n;
  }
}

TEST(FlatTable, MembershipAndInsertResult) {
  IdSet set;
  EXPECT_FALSE(set.contains(0));
  for (std::uint32_t k = 0; k < 1000; k += 2) EXPECT_TRUE(set.insert(k));
  for (std::uint32_t k = 0; k < 1000; k += 2) EXPECT_FALSE(set.insert(k));
  EXPECT_EQ(set.size(), 500u);
  for (std::uint32_t k = 0; k < 1000; ++k) EXPECT_EQ(set.contains(k), k % 2 == 0) << k;

  FlatMap<std::uint32_t, std::uint32_t> map;
  EXPECT_EQ(map.find(5), nullptr);
  EXPECT_TRUE(map.try_emplace(5, 50).second);
  auto again = map.try_emplace(5, 99);
  EXPECT_FALSE(again.second);
  EXPECT_EQ(*again.first, 50u);
}

TEST(FlatTable, CopiesAreIndependent) {
  IdSet a{1, 2, 3};
  IdSet b = a;
  b.insert(4);
  EXPECT_EQ(a.size(), 3u);
  EXPECT_FALSE(a.contains(4));
  EXPECT_TRUE(b.contains(4));
  IdSet c{3, 2, 1};
  EXPECT_EQ(a, c);
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace quorvel
