/*
 * Checks saturation on small ontologies. classify parses, translates and saturates, and shown
 * renders one term's subsumer set as text for comparison in any order. The rule cases check one
 * term's subsumers each and run on one thread and on four, so the result must not depend on the
 * order the work runs in. Further tests cover individuals, hand-built union and complement terms,
 * and ontologies with no told pairs. They also check that forward and reverse indexes of
 * subsumptions and edges agree. Last, extending a saturated state with more told pairs must leave
 * that state untouched and match saturating everything at once.
 */
#include "quorvel/reasoner/saturation.hpp"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mini_syntax.hpp"

namespace quorvel {
namespace {

using testing::full_iri;
using testing::parse_mini;
using testing::show_term;
using ::testing::UnorderedElementsAreArray;

struct Classified {
  TranslatedAxioms axioms;
  SaturationState state;
};

// threads is passed through as it is; the default of zero leaves the choice to run_saturation's
// own handling.
Classified classify(std::string_view text, std::uint32_t threads = 0) {
  owl2::IriCache cache;
  TranslatedAxioms axioms = translate_component_set(parse_mini(text, cache));
  SaturationState state = run_saturation(axioms, {.threads = threads});
  return {std::move(axioms), std::move(state)};
}

// Looks up named classes only. A missing name records a nonfatal failure and returns 0, so the
// test goes on and the following comparison shows the mismatch.
std::uint32_t id_of(const SymbolTable& t, std::string_view name) {
  auto id = find_term_id(t, NamedClass{full_iri(name)});
  if (!id) ADD_FAILURE() << "no term for " << name;
  return id.value_or(0);
}

// The subsumers of a term, written back as text; "<none>" when the map has no entry.
std::vector<std::string> shown(const SaturationState& s, std::uint32_t id) {
  const IdSet* set = s.subsumers.find(id);
  if (set == nullptr) return {"<none>"};
  std::vector<std::string> out;
  for (std::uint32_t x : *set) out.push_back(show_term(s.symbols, x));
  return out;
}

struct SubsumerCase {
  const char* name;
  const char* ontology;
  const char* cls;
  std::vector<std::string> expected;  // every subsumer, terms written back
};
// Names the case in test output (and keeps the registered test names stable).
void PrintTo(const SubsumerCase& c, std::ostream* os) { *os << c.name; }


class Subsumers : public ::testing::TestWithParam<SubsumerCase> {};

// On one thread and on several, where the contexts may run in any order.
TEST_P(Subsumers, AreDerived) {
  const auto& c = GetParam();
  // Each case runs twice, and both runs must give the same set.
  for (std::uint32_t threads : {1u, 4u}) {
    const auto r = classify(c.ontology, threads);
    EXPECT_THAT(shown(r.state, id_of(r.state.symbols, c.cls)), UnorderedElementsAreArray(c.expected))
        << c.ontology << " on " << threads << " threads";
  }
}

// In bottom_lists_initialised_terms, owl:Nothing's entry lists the terms that were initialised. In
// assertions, facts about the individual a do not reach the class A. In complement_clash, B and
// not(B) build the intersection, so owl:Nothing follows. In defined_class, Person and
// some(hasChild,Person) form the equivalent intersection, which gives Parent. In domain, r ⊑ s
// adds some(s,owl:Thing), which gives D.
INSTANTIATE_TEST_SUITE_P(
    Rules, Subsumers,
    ::testing::Values(
        SubsumerCase{"declared_class", "Declaration(Class(A))", "A", {"A", "owl:Thing"}},
        SubsumerCase{"declared_thing", "Declaration(Class(A))", "owl:Thing", {"owl:Thing"}},
        SubsumerCase{"bottom_lists_initialised_terms", "Declaration(Class(A))", "owl:Nothing", {"A", "owl:Thing"}},
        SubsumerCase{"told_chain", "SubClassOf(A B) SubClassOf(B C)", "A", {"A", "B", "C", "owl:Thing"}},
        // owl:Thing is in no told pair, so it is never initialised and keeps its empty entry.
        SubsumerCase{"thing_not_initialised", "SubClassOf(A B) SubClassOf(B C)", "owl:Thing", {}},
        SubsumerCase{"cycle", "SubClassOf(A B) SubClassOf(B A)", "B", {"A", "B", "owl:Thing"}},
        SubsumerCase{"existential_propagation",
                     "SubClassOf(A ObjectSomeValuesFrom(r B)) SubClassOf(B D) "
                     "SubClassOf(ObjectSomeValuesFrom(r D) C)",
                     "A",
                     {"A", "owl:Thing", "some(r,B)", "some(r,D)", "C"}},
        SubsumerCase{"intersection_composed",
                     "SubClassOf(A B) SubClassOf(A C) SubClassOf(ObjectIntersectionOf(B C) D)",
                     "A",
                     {"A", "owl:Thing", "B", "C", "and(C,B)", "D"}},
        SubsumerCase{"intersection_decomposed", "SubClassOf(A ObjectIntersectionOf(B C))", "A",
                     {"A", "owl:Thing", "and(C,B)", "B", "C"}},
        // An intersection on a sub side that is never initialised has an entry with only its derived supers.
        SubsumerCase{"sub_side_intersection_entry", "SubClassOf(ObjectIntersectionOf(B C) D)", "B",
                     {"B", "owl:Thing"}},
        SubsumerCase{"role_hierarchy",
                     "SubClassOf(A ObjectSomeValuesFrom(r B)) SubObjectPropertyOf(r s) "
                     "SubClassOf(ObjectSomeValuesFrom(s B) C)",
                     "A",
                     {"A", "owl:Thing", "some(r,B)", "some(s,B)", "C"}},
        SubsumerCase{"role_chain",
                     "SubClassOf(A ObjectSomeValuesFrom(p B)) SubClassOf(B ObjectSomeValuesFrom(q C)) "
                     "SubObjectPropertyOf(ObjectPropertyChain(p q) s) SubClassOf(ObjectSomeValuesFrom(s C) D)",
                     "A",
                     {"A", "owl:Thing", "some(p,B)", "some(s,C)", "D"}},
        SubsumerCase{"chain_of_three",
                     "SubClassOf(A ObjectSomeValuesFrom(p B)) SubClassOf(B ObjectSomeValuesFrom(q C)) "
                     "SubClassOf(C ObjectSomeValuesFrom(r D)) "
                     "SubObjectPropertyOf(ObjectPropertyChain(p q r) s) SubClassOf(ObjectSomeValuesFrom(s D) E)",
                     "A",
                     {"A", "owl:Thing", "some(p,B)", "some(s,D)", "E"}},
        SubsumerCase{"transitive",
                     "TransitiveObjectProperty(p) SubClassOf(A ObjectSomeValuesFrom(p B)) "
                     "SubClassOf(B ObjectSomeValuesFrom(p C)) SubClassOf(ObjectSomeValuesFrom(p C) D)",
                     "A",
                     {"A", "owl:Thing", "some(p,B)", "some(p,C)", "D"}},
        // Both chains compose to equivalent roles; one of them must survive the pruning.
        SubsumerCase{"chain_into_equivalent_roles",
                     "EquivalentObjectProperties(s t) SubObjectPropertyOf(ObjectPropertyChain(p q) s) "
                     "SubObjectPropertyOf(ObjectPropertyChain(p q) t) "
                     "SubClassOf(A ObjectSomeValuesFrom(p B)) SubClassOf(B ObjectSomeValuesFrom(q C)) "
                     "SubClassOf(ObjectSomeValuesFrom(t C) D) SubClassOf(ObjectSomeValuesFrom(s C) E)",
                     "A",
                     {"A", "owl:Thing", "some(p,B)", "some(t,C)", "some(s,C)", "D", "E"}},
        SubsumerCase{"disjoint_makes_unsatisfiable",
                     "DisjointClasses(B C) SubClassOf(A B) SubClassOf(A C)",
                     "A",
                     {"A", "owl:Thing", "B", "C", "and(B,C)", "owl:Nothing"}},
        SubsumerCase{"edge_into_nothing", "SubClassOf(A ObjectSomeValuesFrom(r owl:Nothing))", "A",
                     {"A", "owl:Thing", "some(r,owl:Nothing)", "owl:Nothing"}},
        SubsumerCase{"edge_into_nothing_declared_first",
                     "Declaration(Class(owl:Nothing)) Declaration(Class(A)) "
                     "SubClassOf(A ObjectSomeValuesFrom(r owl:Nothing))",
                     "A",
                     {"A", "owl:Thing", "some(r,owl:Nothing)", "owl:Nothing"}},
        // The target becomes unsatisfiable only after the edge into it exists.
        SubsumerCase{"target_unsatisfiable_later",
                     "SubClassOf(A ObjectSomeValuesFrom(r B)) SubClassOf(B C) SubClassOf(B D) DisjointClasses(C D)",
                     "A",
                     {"A", "owl:Thing", "some(r,B)", "owl:Nothing"}},
        SubsumerCase{"complement_clash",
                     "SubClassOf(A B) SubClassOf(A ObjectComplementOf(B)) "
                     "SubClassOf(ObjectIntersectionOf(B ObjectComplementOf(B)) X)",
                     "A",
                     {"A", "owl:Thing", "B", "not(B)", "and(not(B),B)", "X", "owl:Nothing"}},
        SubsumerCase{"defined_class",
                     "EquivalentClasses(Parent ObjectIntersectionOf(Person ObjectSomeValuesFrom(hasChild Person))) "
                     "SubClassOf(Mother Woman) SubClassOf(Woman Person) "
                     "SubClassOf(Mother ObjectSomeValuesFrom(hasChild Woman))",
                     "Mother",
                     {"Mother", "owl:Thing", "Woman", "Person", "some(hasChild,Woman)", "some(hasChild,Person)",
                      "and(some(hasChild,Person),Person)", "Parent"}},
        SubsumerCase{"domain", "ObjectPropertyDomain(s D) SubObjectPropertyOf(r s) SubClassOf(A ObjectSomeValuesFrom(r B))",
                     "A", {"A", "owl:Thing", "some(r,B)", "some(s,owl:Thing)", "D"}},
        SubsumerCase{"assertions",
                     "ClassAssertion(A a) ObjectPropertyAssertion(r a b) ClassAssertion(B b) "
                     "SubClassOf(ObjectSomeValuesFrom(r B) C)",
                     "A",
                     {"A", "owl:Thing"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The nominal {a} gets A from its class assertion and some(r,{b}) from the property assertion.
// Then {b} ⊑ B gives some(r,B), and that gives C.
TEST(Saturation, IndividualsAreClassified) {
  const auto r = classify(
      "ClassAssertion(A a) ObjectPropertyAssertion(r a b) ClassAssertion(B b) SubClassOf(ObjectSomeValuesFrom(r B) C)");
  // Dereferences the individual look-up directly, so translation must have interned a.
  const auto a = find_term_id(r.state.symbols, Singleton{*find_individual_id(r.state.symbols, full_iri("a"))});
  ASSERT_TRUE(a);
  // Only named classes are initialised, so a nominal's entry lacks itself and owl:Thing.
  EXPECT_THAT(shown(r.state, *a), UnorderedElementsAreArray({"A", "some(r,{b})", "some(r,B)", "C"}));
}

// Terms the translation never makes, built by hand: each member of a union is below it, ¬⊤ is empty and ¬⊥ is
// everything.
TEST(Saturation, UnionAndComplementTerms) {
  // Starts from an empty axiom set with a fresh symbol table, so only the told pairs below drive
  // saturation.
  TranslatedAxioms ax;
  ax.symbols = new_symbol_table();
  SymbolTable& t = ax.symbols;
  const auto a = intern_term(t, NamedClass{full_iri("A")});
  const auto b = intern_term(t, NamedClass{full_iri("B")});
  const auto c = intern_term(t, NamedClass{full_iri("C")});
  const auto x = intern_term(t, NamedClass{full_iri("X")});
  const auto y = intern_term(t, NamedClass{full_iri("Y")});
  // The union's members are an IdSet; u ⊑ C then puts C above each member, including A.
  const auto u = intern_term(t, UnionSet{IdSet{a, b}});
  const auto not_top = intern_term(t, Negation{top_id});
  const auto not_bottom = intern_term(t, Negation{bottom_id});
  // A ⊑ ⊤ initialises A, X ⊑ ¬⊤ must drive X down to owl:Nothing, and ¬⊥ ⊑ Y places Y above every
  // term.
  ax.subclass_pairs = PairSet{{u, c}, {a, top_id}, {x, not_top}, {not_bottom, y}};
  const auto s = run_saturation(ax);
  // Everything is below ⊤ ⊑ ¬⊥ ⊑ Y.
  EXPECT_THAT(shown(s, top_id), UnorderedElementsAreArray({"owl:Thing", "not(owl:Nothing)", "Y"}));
  EXPECT_THAT(shown(s, a), UnorderedElementsAreArray({"A", "owl:Thing", "or(A,B)", "C", "not(owl:Nothing)", "Y"}));
  EXPECT_THAT(shown(s, x), UnorderedElementsAreArray(
                               {"X", "owl:Thing", "not(owl:Thing)", "owl:Nothing", "not(owl:Nothing)", "Y"}));
  // The entry for Y is dereferenced without a check. Y sits above X, but X must not appear among
  // Y's subsumers.
  EXPECT_FALSE(s.subsumers.find(y)->contains(x));
}

TEST(Saturation, NoToldPairs) {
  // Neither text produces a told subclass pair: the second has only a range and a universal
  // restriction.
  for (const char* text : {"", "ObjectPropertyRange(r A) SubClassOf(A ObjectAllValuesFrom(r B))"}) {
    const auto r = classify(text);
    // The only entry left is owl:Thing's, and it stays empty because nothing was initialised.
    EXPECT_EQ(r.state.subsumers.size(), 1u) << text;
    ASSERT_NE(r.state.subsumers.find(top_id), nullptr);
    EXPECT_TRUE(r.state.subsumers.find(top_id)->empty());
    EXPECT_TRUE(r.state.initialized_terms.empty());
    EXPECT_TRUE(r.state.super_roles.empty());
    EXPECT_TRUE(r.state.role_compositions.empty());
  }
}

// The saturated state mirrors every subsumption in both directions and every edge in both indexes.
TEST(Saturation, IndexesAgree) {
  // Mixes transitivity, a subrole, existentials and a defined class, so that both edges and
  // composed subsumptions exist.
  const auto r = classify(
      "TransitiveObjectProperty(p) SubObjectPropertyOf(q p) SubClassOf(A ObjectSomeValuesFrom(q B)) "
      "SubClassOf(B ObjectSomeValuesFrom(p C)) SubClassOf(ObjectSomeValuesFrom(p C) D) "
      "EquivalentClasses(E ObjectIntersectionOf(D ObjectSomeValuesFrom(q B)))");
  const auto& s = r.state;
  // subsumees_of builds the reverse index from b to the terms below it.
  const IdLists subsumees = subsumees_of(s);
  std::size_t pairs = 0;
  for (const auto& [a, above] : s.subsumers) {
    for (std::uint32_t b : above) {
      // Pairs from owl:Nothing's entry are checked only where b is also in nothing_subsumers; the
      // rest need no reverse entry.
      if (a == s.bottom && !s.nothing_subsumers.contains(b)) continue;
      ASSERT_TRUE(subsumees.find(b) && subsumees.find(b)->contains(a)) << a << " " << b;
      ++pairs;
    }
  }
  std::size_t reverse = 0;
  for (const auto& [b, below] : subsumees) {
    // Each reverse list must be sorted, not only complete.
    EXPECT_TRUE(std::is_sorted(below.begin(), below.end()));
    for (std::uint32_t a : below) {
      ASSERT_TRUE(s.subsumers.find(a) && s.subsumers.find(a)->contains(b));
      ++reverse;
    }
  }
  // Equal counts in both directions mean that neither index holds a pair the other lacks.
  EXPECT_EQ(pairs, reverse);
  std::size_t edges = 0;
  for (const auto& [a, out] : s.edges_by_subject) {
    for (const RoleLink& e : out) {
      const auto* in = s.edges_by_target.find(e.term);
      ASSERT_TRUE(in);
      // Exactly one matching incoming link per outgoing edge, so the target index holds no
      // duplicates.
      EXPECT_EQ(std::count(in->begin(), in->end(), RoleLink{e.role, a}), 1);
      ++edges;
    }
  }
  std::size_t incoming = 0;
  for (const auto& [c, in] : s.edges_by_target) incoming += in.size();
  EXPECT_EQ(edges, incoming);
  // Guards against an empty edge set, which would make the agreement loops pass without checking
  // anything.
  EXPECT_GT(edges, 0u);
  // A has a q-edge to B, and B has a p-edge to C. Since q ⊑ p and p is transitive, A gets
  // some(p,C) and so D. Together with some(q,B), that matches E's definition.
  EXPECT_TRUE(s.subsumers.find(id_of(s.symbols, "A"))->contains(id_of(s.symbols, "E")));
}

// A saturated state takes further told pairs: the earlier state stays as it was, and the extension reaches what
// saturating everything at once reaches, down to the order in which the sets are walked.
TEST(Saturation, ExtendingLeavesTheEarlierStateAlone) {
  // A fixture whose results depend on pairs on both sides of any split: chains, intersections and
  // a disjointness.
  const char* text =
      "SubObjectPropertyOf(r s) SubObjectPropertyOf(ObjectPropertyChain(s q) t) SubObjectPropertyOf(q q2) "
      "SubClassOf(A ObjectSomeValuesFrom(r B)) SubClassOf(B ObjectSomeValuesFrom(q C)) SubClassOf(C D) "
      "SubClassOf(ObjectSomeValuesFrom(t D) E) SubClassOf(ObjectIntersectionOf(E F) G) SubClassOf(A F) "
      "SubClassOf(ObjectSomeValuesFrom(s ObjectIntersectionOf(B H)) K) SubClassOf(B H) "
      "SubClassOf(ObjectSomeValuesFrom(q2 D) L) DisjointClasses(L M) SubClassOf(C M)";
  owl2::IriCache cache;
  const TranslatedAxioms all = translate_component_set(parse_mini(text, cache));
  const SaturationState whole = run_saturation(all);

  // Copies the pairs into a vector so each split takes a fixed prefix of the set's iteration
  // order.
  std::vector<IdPair> pairs(all.subclass_pairs.begin(), all.subclass_pairs.end());
  // Splits after the first pair, at half, and before the last pair.
  for (std::size_t split : {std::size_t{1}, pairs.size() / 2, pairs.size() - 1}) {
    // The copy keeps the whole symbol table and the role axioms; only the told pairs are divided.
    TranslatedAxioms first = all;
    first.subclass_pairs = PairSet{};
    PairSet rest;
    for (std::size_t i = 0; i < pairs.size(); ++i) (i < split ? first.subclass_pairs : rest).insert(pairs[i]);
    const SaturationState before = run_saturation(first);
    // A copy taken before extending, so any change to before made by saturate shows up as a
    // difference.
    const SaturationState before_copy = before;
    // The extension on one thread and on several.
    for (std::uint32_t threads : {1u, 4u}) {
      // saturate reads before through a const reference and returns a new state.
      const SaturationState after = saturate(before, rest, {.threads = threads});

      for (std::uint32_t id = 0; id < all.symbols.terms.size(); ++id) {
        EXPECT_EQ(shown(before, id), shown(before_copy, id))
            << "earlier state changed at " << show_term(all.symbols, id);
        // The same subsumers, walked in the same order: the order follows from the contents alone.
        EXPECT_EQ(shown(after, id), shown(whole, id))
            << "split " << split << " on " << threads << " threads, term " << show_term(all.symbols, id);
      }
    }
  }
}

}  // namespace
}  // namespace quorvel
