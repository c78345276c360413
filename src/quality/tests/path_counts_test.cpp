// The shared route counts against the literal walk: hand-made shapes, a generated family of small graphs with
// cycles of parents, and the saturation of counts beyond 64 bits.
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "literal_walk.hpp"
#include "quality/class_hierarchy.hpp"
#include "quality/path_counts.hpp"

namespace tavoro::quality {
namespace {

using testing::literal_path_walk;

ClassHierarchy with_children(PositionLists parents) {
  ClassHierarchy h;
  h.direct_parents = std::move(parents);
  h.class_ids.resize(h.direct_parents.size());
  h.direct_children = collect_direct_children(h.direct_parents);
  return h;
}

PathTotals shared_counts(const ClassHierarchy& h) {
  return count_paths(h.direct_parents, thing_position, collect_leaf_ids(h));
}

struct Shape {
  const char* name;
  PositionLists parents;  // position 0 is owl:Thing
  PathTotals expected;
};

const Shape shapes[] = {
    {"only owl:Thing", {{}}, {0, 0, 0}},
    {"a chain", {{}, {0}, {1}, {2}}, {1, 3, 3}},
    {"a class without parents", {{}, {}}, {1, 1, 1}},
    {"two leaves share a parent", {{}, {0}, {1}, {1}}, {2, 4, 2}},
    {"a diamond", {{}, {0}, {1}, {1}, {2, 3}}, {2, 6, 3}},
    {"a diamond with a shortcut", {{}, {0}, {1}, {1}, {2, 3, 0}}, {3, 7, 3}},
    // Equivalent classes 1 and 2 are each other's parents: a route into them dies there.
    {"a route into a pair of equivalents", {{}, {2}, {1}, {1}}, {0, 0, 0}},
    {"a pair of equivalents with ways out", {{}, {2, 0}, {1, 0}, {1}}, {2, 5, 3}},
    {"a cycle of three with ways out", {{}, {2, 0}, {3}, {1, 0}, {1}, {3}}, {4, 11, 4}},
    {"owl:Thing in a cycle ends the route", {{1}, {0}, {1}}, {1, 2, 2}},
    {"a class that is its own parent", {{}, {1}, {1}}, {0, 0, 0}},
};

TEST(PathCounts, HandMadeShapes) {
  for (const auto& s : shapes) {
    SCOPED_TRACE(s.name);
    const ClassHierarchy h = with_children(s.parents);
    const PathTotals literal = literal_path_walk(h.direct_parents, thing_position, collect_leaf_ids(h));
    EXPECT_EQ(literal, s.expected);
    EXPECT_EQ(shared_counts(h), literal);
  }
}

// Small random hierarchies: parents mostly above their children (a DAG with many diamonds), some classes without
// parents, and pairs and rings of classes that are each other's parents, as equivalent classes become.
TEST(PathCounts, GeneratedGraphsMatchTheLiteralWalk) {
  std::mt19937 random(2024);
  for (int round = 0; round < 3000; ++round) {
    const int n = 2 + static_cast<int>(random() % 10);
    PositionLists parents(n);
    for (int v = 1; v < n; ++v) {
      const int k = static_cast<int>(random() % 4);
      for (int e = 0; e < k; ++e) {
        const int p = static_cast<int>(random() % v);  // above: a smaller position
        if (std::find(parents[v].begin(), parents[v].end(), p) == parents[v].end()) parents[v].push_back(p);
      }
    }
    const int cycles = static_cast<int>(random() % 3);
    for (int c = 0; c < cycles; ++c) {
      const int a = 1 + static_cast<int>(random() % (n - 1));
      const int b = 1 + static_cast<int>(random() % (n - 1));
      if (a == b) continue;
      if (std::find(parents[a].begin(), parents[a].end(), b) == parents[a].end()) parents[a].push_back(b);
      if (std::find(parents[b].begin(), parents[b].end(), a) == parents[b].end()) parents[b].push_back(a);
    }
    if (random() % 8 == 0) parents[0].push_back(1 + static_cast<int>(random() % (n - 1)));
    const ClassHierarchy h = with_children(parents);
    const auto leaves = collect_leaf_ids(h);
    const PathTotals literal = literal_path_walk(h.direct_parents, thing_position, leaves);
    const PathTotals shared = count_paths(h.direct_parents, thing_position, leaves);
    ASSERT_EQ(shared, literal) << "round " << round;
  }
}

// A stack of n diamonds has 2^n routes of length 2n, far too many to walk.
PositionLists diamond_stack(int n) {
  PositionLists parents{{}};
  std::uint32_t top = 0;
  for (int i = 0; i < n; ++i) {
    const auto left = static_cast<std::uint32_t>(parents.size());
    parents.push_back({top});
    parents.push_back({top});
    parents.push_back({left, left + 1});
    top = left + 2;
  }
  return parents;
}

TEST(PathCounts, SaturatesBeyondSixtyFourBits) {
  constexpr auto max = std::numeric_limits<std::uint64_t>::max();
  const ClassHierarchy twenty = with_children(diamond_stack(20));
  EXPECT_EQ(shared_counts(twenty), (PathTotals{1u << 20, (1u << 20) * 40ull, 40}));
  const ClassHierarchy sixty_three = with_children(diamond_stack(63));
  EXPECT_EQ(shared_counts(sixty_three), (PathTotals{1ull << 63, max, 126}));
  const ClassHierarchy sixty_four = with_children(diamond_stack(64));
  EXPECT_EQ(shared_counts(sixty_four), (PathTotals{max, max, 128}));
}

// A hierarchy deeper than any call stack would allow.
TEST(PathCounts, DeepChain) {
  PositionLists parents(200001);
  for (std::uint32_t v = 1; v < parents.size(); ++v) parents[v] = {v - 1};
  EXPECT_EQ(shared_counts(with_children(std::move(parents))), (PathTotals{1, 200000, 200000}));
}

}  // namespace
}  // namespace tavoro::quality
