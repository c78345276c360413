// ComponentOrder against a fresh sort: after any mix of edits made through it and edits made to the set directly,
// the view it gives is the one index_components_by_kind builds.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "owl2/component_order.hpp"

namespace owl2 {
namespace {

class Order : public ::testing::Test {
 protected:
  Class cls(int n) { return Class{make_iri(cache_, "http://x.org/C" + std::to_string(n))}; }
  // A few kinds, so that sections of several sizes come about.
  AnnotatedComponent component(int n) {
    switch (n % 3) {
      case 0:
        return {DeclareClass{cls(n)}, {}};
      case 1:
        return {SubClassOf{class_expr(cls(n)), class_expr(cls(n / 2))}, {}};
      default:
        return {EquivalentClasses{{class_expr(cls(n + 1)), class_expr(cls(n))}}, {}};  // set form reverses them
    }
  }

  static void expect_fresh(ComponentOrder& order, const ComponentSet& set, const std::string& step) {
    const ComponentIndex& kept = order.index_of(set);
    const ComponentIndex fresh = index_components_by_kind(set);
    for (std::size_t k = 0; k < component_kind_count; ++k) {
      const auto& a = kept.by_kind[k];
      const auto& b = fresh.by_kind[k];
      ASSERT_EQ(a.size(), b.size()) << step << ", kind " << k;
      for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(&a[i], &b[i]) << step << ", kind " << k << ", item " << i;
    }
  }

  IriCache cache_;
};

TEST_F(Order, CountsWhatItAddsAndRemoves) {
  ComponentSet set;
  ComponentOrder order;
  const std::vector<AnnotatedComponent> three = {component(0), component(1), component(2)};
  EXPECT_EQ(order.insert(set, three), 3u);
  EXPECT_EQ(order.insert(set, three), 0u);  // already there
  // Given out of set form, a component is still found: the two operands come in the other order.
  const std::vector<AnnotatedComponent> swapped = {
      {EquivalentClasses{{class_expr(cls(2)), class_expr(cls(3))}}, {}}};
  EXPECT_EQ(order.insert(set, swapped), 0u);
  EXPECT_EQ(order.remove(set, swapped), 1u);
  EXPECT_EQ(order.remove(set, swapped), 0u);  // gone
  EXPECT_EQ(set.size(), 2u);
  expect_fresh(order, set, "after the counts");
}

// Random edits, each made through the order or directly on the set, in small and in large sets (the large ones
// regrow while the order is in step). After every step the view must be the sorted one.
TEST_F(Order, StaysTheSortedViewThroughAnyEdits) {
  for (const int universe : {6, 40, 3000}) {
    std::mt19937 random(static_cast<unsigned>(universe));
    ComponentSet set;
    ComponentOrder order;
    for (int step = 0; step < 400; ++step) {
      const int n = static_cast<int>(random() % universe);
      const std::vector<AnnotatedComponent> one = {component(n)};
      const std::string what = "universe " + std::to_string(universe) + ", step " + std::to_string(step);
      switch (random() % 8) {
        case 0:
          insert_component(set, one[0]);  // directly
          break;
        case 1:
          remove_component(set, one[0]);  // directly
          break;
        case 2: {  // directly, a member out and another in, which often takes the freed slot
          remove_component(set, one[0]);
          insert_component(set, component(n + 1));
          break;
        }
        case 3:
          order.remove(set, one);
          break;
        default: {  // mostly through the order, a few at a time
          std::vector<AnnotatedComponent> some;
          for (int i = 0; i < 1 + universe / 50; ++i) some.push_back(component(static_cast<int>(random() % universe)));
          order.insert(set, some);
          break;
        }
      }
      if (step % 7 == 0 || universe < 100) expect_fresh(order, set, what);
    }
    expect_fresh(order, set, "universe " + std::to_string(universe) + ", end");
  }
}

TEST_F(Order, FollowsASetThatWasReplaced) {
  ComponentSet set;
  ComponentOrder order;
  order.insert(set, std::vector<AnnotatedComponent>{component(0), component(1), component(4)});
  expect_fresh(order, set, "first");
  ComponentSet other;
  for (int n = 10; n < 20; ++n) insert_component(other, component(n));
  set = std::move(other);
  expect_fresh(order, set, "replaced");
  clear_component_set(set);
  expect_fresh(order, set, "cleared");
}

// A copy holds members of its own, and erase_if and swap change a set without going through the order: the view
// must follow each of them.
TEST_F(Order, FollowsCopiesSwapsAndErasure) {
  ComponentSet set;
  ComponentOrder order;
  std::vector<AnnotatedComponent> some;
  for (int n = 0; n < 30; ++n) some.push_back(component(n));
  order.insert(set, some);
  expect_fresh(order, set, "filled");
  const ComponentSet copy = clone_component_set(set);
  expect_fresh(order, copy, "a copy");
  erase_if(set, [](const AnnotatedComponent& c) { return std::holds_alternative<SubClassOf>(c.component); });
  expect_fresh(order, set, "erased by kind");
  ComponentSet other;
  insert_component(other, component(100));
  swap(set, other);
  expect_fresh(order, set, "swapped");
  EXPECT_EQ(order.index_of(set).of(ComponentKind::DeclareClass).size(), 0u);
}

}  // namespace
}  // namespace owl2
