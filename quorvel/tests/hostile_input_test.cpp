// Inputs built to break a naive implementation: long derivation chains, cycles in the class and role hierarchies,
// long property chains. Each runs on a thread with a small stack, so any recursion that grows with the input
// crashes the test instead of passing.
#include <pthread.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "mini_syntax.hpp"
#include "quorvel/reasoner/saturation.hpp"

namespace quorvel {
namespace {

using testing::full_iri;

constexpr std::size_t small_stack = 256 * 1024;

void on_small_stack(const std::function<void()>& body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, small_stack);
  pthread_t thread;
  auto run = [](void* p) -> void* {
    (*static_cast<const std::function<void()>*>(p))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

struct Result {
  TranslatedAxioms axioms;
  SaturationState state;
};

Result classify(const std::string& text) {
  owl2::IriCache cache;
  TranslatedAxioms axioms = translate_component_set(testing::parse_mini(text, cache));
  SaturationState state = run_saturation(axioms);
  return {std::move(axioms), std::move(state)};
}

bool below(const SaturationState& s, const std::string& a, const std::string& b) {
  auto ia = find_term_id(s.symbols, NamedClass{full_iri(a)});
  auto ib = find_term_id(s.symbols, NamedClass{full_iri(b)});
  if (!ia || !ib) return false;
  const IdSet* above = s.subsumers.find(*ia);
  return above != nullptr && above->contains(*ib);
}

std::string c(std::size_t i) { return "C" + std::to_string(i); }

// 100,000 subclass axioms C_i ⊑ ∃r.C_(i+1), closed by ∃r.D ⊑ D at the end: D travels back along the whole chain,
// one propagation step per link.
TEST(HostileInput, HundredThousandLinkChain) {
  on_small_stack([] {
    constexpr std::size_t n = 100000;
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += "SubClassOf(" + c(i) + " ObjectSomeValuesFrom(r " + c(i + 1) + "))\n";
    text += "SubClassOf(" + c(n) + " D) SubClassOf(ObjectSomeValuesFrom(r D) D)";
    const auto r = classify(text);
    EXPECT_TRUE(below(r.state, c(0), "D"));
    EXPECT_TRUE(below(r.state, c(n / 2), "D"));
    EXPECT_FALSE(below(r.state, c(0), c(1)));
  });
}

// A chain of named subclass axioms; its closure is quadratic in the length, so the length stays moderate.
TEST(HostileInput, NamedSubclassChain) {
  on_small_stack([] {
    constexpr std::size_t n = 2000;
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += "SubClassOf(" + c(i) + " " + c(i + 1) + ")\n";
    const auto r = classify(text);
    EXPECT_TRUE(below(r.state, c(0), c(n)));
    EXPECT_EQ(r.state.subsumers.find(*find_term_id(r.state.symbols, NamedClass{full_iri(c(0))}))->size(), n + 2);
    EXPECT_FALSE(below(r.state, c(n), c(0)));
  });
}

// Cyclic definitions: a ring of named subclass axioms, and a ring of existentials E_i ⊑ ∃r.E_(i+1) with G ≡ ∃r.G
// entered at one point, so G travels backwards around the whole ring.
TEST(HostileInput, CyclicClassDefinitions) {
  on_small_stack([] {
    constexpr std::size_t n = 500;
    auto e = [](std::size_t i) { return "E" + std::to_string(i); };
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
      text += "SubClassOf(" + c(i) + " " + c((i + 1) % n) + ")\n";
      text += "SubClassOf(" + e(i) + " ObjectSomeValuesFrom(r " + e((i + 1) % n) + "))\n";
    }
    text += "EquivalentClasses(G ObjectSomeValuesFrom(r G)) SubClassOf(" + e(0) + " G)";
    const auto r = classify(text);
    for (std::size_t i = 0; i < n; i += 97) {
      EXPECT_TRUE(below(r.state, c(i), c((i + n - 1) % n))) << i;
      EXPECT_TRUE(below(r.state, e(i), "G")) << i;
      EXPECT_FALSE(below(r.state, e(i), e((i + 1) % n))) << i;
    }
    EXPECT_FALSE(below(r.state, "G", e(0)));
  });
}

// Roles in one long cycle plus a clique of pairwise equivalent roles: a closure that enumerated paths would never
// end here. One of them is transitive, so every pair of roles composes.
TEST(HostileInput, CyclicRoleHierarchies) {
  on_small_stack([] {
    constexpr std::size_t ring = 300;
    constexpr std::size_t clique = 40;
    std::string text;
    for (std::size_t i = 0; i < ring; ++i) {
      text += "SubObjectPropertyOf(r" + std::to_string(i) + " r" + std::to_string((i + 1) % ring) + ")\n";
    }
    text += "EquivalentObjectProperties(";
    for (std::size_t i = 0; i < clique; ++i) text += " q" + std::to_string(i);
    text += ") SubObjectPropertyOf(q0 r0) TransitiveObjectProperty(r7)\n";
    text += "SubClassOf(A ObjectSomeValuesFrom(q3 B)) SubClassOf(B ObjectSomeValuesFrom(r5 C)) "
            "SubClassOf(ObjectSomeValuesFrom(r123 C) D)";
    const auto r = classify(text);
    const auto q3 = *find_role_id(r.state.symbols, full_iri("q3"));
    const auto r9 = *find_role_id(r.state.symbols, full_iri("r9"));
    EXPECT_EQ(r.state.super_roles.find(q3)->size(), clique + ring);
    EXPECT_EQ(r.state.super_roles.find(r9)->size(), ring);
    EXPECT_TRUE(below(r.state, "A", "D"));  // q3 then r5 compose into r7, and r7 ⊑* r123
  });
}

// P1 ∘ … ∘ P50 ⊑ S, with a path of fifty edges that spells the chain.
TEST(HostileInput, FiftyRoleChain) {
  on_small_stack([] {
    constexpr std::size_t n = 50;
    std::string text = "SubObjectPropertyOf(ObjectPropertyChain(";
    for (std::size_t i = 1; i <= n; ++i) text += " p" + std::to_string(i);
    text += ") s)\n";
    for (std::size_t i = 0; i < n; ++i) {
      text += "SubClassOf(" + c(i) + " ObjectSomeValuesFrom(p" + std::to_string(i + 1) + " " + c(i + 1) + "))\n";
    }
    text += "SubClassOf(ObjectSomeValuesFrom(s " + c(n) + ") Goal)";
    const auto r = classify(text);
    EXPECT_EQ(r.axioms.role_chains.size(), n - 1);
    EXPECT_EQ(r.axioms.symbols.roles.size(), n + 1 + (n - 2));
    EXPECT_TRUE(below(r.state, c(0), "Goal"));
    EXPECT_FALSE(below(r.state, c(1), "Goal"));
  });
}

}  // namespace
}  // namespace quorvel
