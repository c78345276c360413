/*
 * Tests how parsed OWL components become told facts: subclass pairs between interned terms,
 * sub-role pairs and two-role chains. Each ontology is written in the small test syntax, parsed
 * with a fresh IRI cache and translated as one component set. facts() renders the result as text,
 * so each case lists its expected facts as strings and compares them without regard to order.
 * Further tests check which class names get interned, how intersections fold, how single class
 * expressions map to terms, and that merging per-component results keeps sets.
 */
#include "quorvel/owl/translate.hpp"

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

// A role in the test namespace prints as its short name, such as p. Other roles, like the composed
// roles made for long chains, keep their full text, which is why expected chain facts spell them
// out with comp.
std::string role_name(const SymbolTable& t, std::uint32_t r) {
  std::string_view s = role_by_id(t, r);
  if (s.starts_with(testing::test_ns)) s.remove_prefix(testing::test_ns.size());
  return std::string(s);
}

// Every told fact as text: "A < B" for subclass and sub-role pairs, "p o q < s" for chains.
std::vector<std::string> facts(const TranslatedAxioms& ax) {
  std::vector<std::string> out;
  for (const auto& p : ax.subclass_pairs) {
    out.push_back(show_term(ax.symbols, p.sub) + " < " + show_term(ax.symbols, p.super));
  }
  for (const auto& p : ax.subrole_pairs) {
    out.push_back("role " + role_name(ax.symbols, p.sub) + " < " + role_name(ax.symbols, p.super));
  }
  for (const auto& c : ax.role_chains) {
    out.push_back("role " + role_name(ax.symbols, c.first) + " o " + role_name(ax.symbols, c.second) + " < " +
                  role_name(ax.symbols, c.super));
  }
  return out;
}

// A fresh IRI cache per call keeps the cases independent. The result carries its own symbol table,
// which facts() needs to print ids.
TranslatedAxioms translate(std::string_view text) {
  owl2::IriCache cache;
  return translate_component_set(parse_mini(text, cache));
}

// The name becomes the test's suffix, the ontology is mini-syntax text, and expected holds facts
// in facts()' format, in any order.
struct FactCase {
  const char* name;
  const char* ontology;
  std::vector<std::string> expected;
};
// Names the case in test output (and keeps the registered test names stable).
void PrintTo(const FactCase& c, std::ostream* os) { *os << c.name; }


const std::string comp = std::string(composition_role_prefix);
const std::string pq = comp + "http://t/p:http://t/q";

class TranslateFacts : public ::testing::TestWithParam<FactCase> {};

TEST_P(TranslateFacts, GivesTheToldFacts) {
  const auto& c = GetParam();
  // The order of facts is not tested, but each expected fact must match exactly one produced fact,
  // so a fact produced twice would fail the case.
  EXPECT_THAT(facts(translate(c.ontology)), UnorderedElementsAreArray(c.expected)) << c.ontology;
}

// Case names become test names through the last lambda, so each must be a unique identifier. An
// empty expected list marks components that are skipped or refused whole.
// operands_sorted_then_folded shows that two written orders give one term and so one fact.
// disjoint_union keeps only the disjointness of B and C.
INSTANTIATE_TEST_SUITE_P(
    Components, TranslateFacts,
    ::testing::Values(
        FactCase{"empty", "", {}},
        FactCase{"class_declaration", "Declaration(Class(A))", {"A < owl:Thing"}},
        FactCase{"individual_declaration", "Declaration(NamedIndividual(a))", {"{a} < owl:Thing"}},
        FactCase{"property_declaration_gives_nothing", "Declaration(ObjectProperty(r))", {}},
        FactCase{"subclass", "SubClassOf(A ObjectSomeValuesFrom(r B))", {"A < some(r,B)"}},
        FactCase{"universal_is_untranslatable", "SubClassOf(A ObjectAllValuesFrom(r B))", {}},
        FactCase{"inverse_existential_is_untranslatable",
                 "SubClassOf(ObjectSomeValuesFrom(ObjectInverseOf(r) B) A)", {}},
        FactCase{"complement", "SubClassOf(A ObjectComplementOf(B))", {"A < not(B)"}},
        FactCase{"operands_sorted_then_folded",
                 "SubClassOf(ObjectIntersectionOf(B A) C) SubClassOf(ObjectIntersectionOf(A B) C)",
                 {"and(B,A) < C"}},
        FactCase{"classes_before_restrictions",
                 "SubClassOf(A ObjectIntersectionOf(ObjectSomeValuesFrom(r C) D B))",
                 {"A < and(some(r,C),and(D,B))"}},
        FactCase{"one_untranslatable_operand", "SubClassOf(ObjectIntersectionOf(A ObjectUnionOf(B C)) D)", {}},
        FactCase{"equivalent_with_nothing", "EquivalentClasses(A owl:Nothing)", {"A < owl:Nothing"}},
        FactCase{"equivalent_drops_untranslatable", "EquivalentClasses(A ObjectUnionOf(B C) D)", {"A < D", "D < A"}},
        FactCase{"equivalent_three", "EquivalentClasses(A B C)", {"A < B", "B < A", "A < C", "C < A", "B < C", "C < B"}},
        FactCase{"disjoint_pairs_in_list_order",
                 "DisjointClasses(A B C)",
                 {"and(A,B) < owl:Nothing", "and(A,C) < owl:Nothing", "and(B,C) < owl:Nothing"}},
        FactCase{"disjoint_union_keeps_only_disjointness", "DisjointUnion(A B C)", {"and(B,C) < owl:Nothing"}},
        FactCase{"subproperty", "SubObjectPropertyOf(p q)", {"role p < q"}},
        FactCase{"inverse_subproperty", "SubObjectPropertyOf(ObjectInverseOf(p) q)", {}},
        FactCase{"equivalent_properties",
                 "EquivalentObjectProperties(p q r)",
                 {"role p < q", "role q < p", "role p < r", "role r < p", "role q < r", "role r < q"}},
        FactCase{"chain_of_one", "SubObjectPropertyOf(ObjectPropertyChain(p) s)", {"role p < s"}},
        FactCase{"chain_of_two", "SubObjectPropertyOf(ObjectPropertyChain(p q) s)", {"role p o q < s"}},
        FactCase{"chain_of_three",
                 "SubObjectPropertyOf(ObjectPropertyChain(p q r) s)",
                 {"role p o q < " + pq, "role " + pq + " o r < s"}},
        FactCase{"chain_of_four",
                 "SubObjectPropertyOf(ObjectPropertyChain(p q r t) s)",
                 {"role p o q < " + pq, "role " + pq + " o r < " + comp + pq + ":http://t/r",
                  "role " + comp + pq + ":http://t/r o t < s"}},
        FactCase{"chain_with_inverse", "SubObjectPropertyOf(ObjectPropertyChain(p ObjectInverseOf(q)) s)", {}},
        FactCase{"chain_into_inverse", "SubObjectPropertyOf(ObjectPropertyChain(p q) ObjectInverseOf(s))", {}},
        FactCase{"transitive", "TransitiveObjectProperty(r)", {"role r o r < r"}},
        FactCase{"transitive_inverse", "TransitiveObjectProperty(ObjectInverseOf(r))", {}},
        FactCase{"domain", "ObjectPropertyDomain(r A)", {"some(r,owl:Thing) < A"}},
        FactCase{"domain_of_inverse", "ObjectPropertyDomain(ObjectInverseOf(r) A)", {}},
        FactCase{"class_assertion", "ClassAssertion(A a)", {"{a} < A"}},
        FactCase{"property_assertion", "ObjectPropertyAssertion(r a b)", {"{a} < some(r,{b})"}},
        FactCase{"inverse_property_assertion", "ObjectPropertyAssertion(ObjectInverseOf(r) a b)", {"{b} < some(r,{a})"}},
        FactCase{"skipped_kinds",
                 "ObjectPropertyRange(r A) InverseObjectProperties(p q) SubClassOf(A ObjectHasValue(r a))"
                 " SubClassOf(ObjectOneOf(a) A) SubClassOf(A ObjectHasSelf(r))",
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Translated sides keep their ids even when the component yields no pair; refused expressions intern nothing below.
TEST(Translate, InternsWhatItTranslated) {
  struct Case {
    const char* ontology;
    std::vector<const char*> found;
    std::vector<const char*> missing;
  };
  // DisjointClasses with a nominal yields no pair yet still interns A. DisjointUnion interns A
  // even though its only fact mentions just B and C.
  const std::vector<Case> cases = {
      {"SubClassOf(A ObjectAllValuesFrom(r B))", {"A"}, {"B"}},
      {"SubClassOf(ObjectIntersectionOf(A ObjectUnionOf(B C)) D)", {"A", "D"}, {"B", "C"}},
      {"EquivalentClasses(A ObjectUnionOf(B C) D)", {"A", "D"}, {"B", "C"}},
      {"DisjointClasses(A ObjectOneOf(a))", {"A"}, {}},
      {"DisjointUnion(A B C)", {"A", "B", "C"}, {}},
  };
  for (const auto& c : cases) {
    const auto ax = translate(c.ontology);
    // full_iri gives the test-namespace IRI that parsing produced, so the lookup uses the same
    // NamedClass.
    for (const char* n : c.found) EXPECT_TRUE(find_term_id(ax.symbols, NamedClass{full_iri(n)})) << c.ontology << n;
    for (const char* n : c.missing) EXPECT_FALSE(find_term_id(ax.symbols, NamedClass{full_iri(n)})) << c.ontology << n;
  }
}

TEST(Translate, EmptyOntologyHasOnlyBuiltIns) {
  const auto ax = translate("");
  EXPECT_EQ(ax.symbols.terms.size(), 2u);
  EXPECT_TRUE(ax.subclass_pairs.empty());
  EXPECT_TRUE(ax.subrole_pairs.empty());
  EXPECT_TRUE(ax.role_chains.empty());
}

TEST(Translate, FoldIntersection) {
  SymbolTable t = new_symbol_table();
  const std::uint32_t a = intern_term(t, NamedClass{"http://t/A"});
  const std::uint32_t b = intern_term(t, NamedClass{"http://t/B"});
  const std::uint32_t c = intern_term(t, NamedClass{"http://t/C"});
  // An empty list has nothing to fold to. A single operand comes back as its own id, with no and
  // term built.
  EXPECT_EQ(fold_intersection({}, t), std::nullopt);
  const std::vector<std::uint32_t> one{a};
  EXPECT_EQ(fold_intersection(one, t), a);
  const std::vector<std::uint32_t> three{a, b, c};
  const auto folded = fold_intersection(three, t);
  ASSERT_TRUE(folded);
  // Folding starts at the front: A, then and(B,A), then and(C,and(B,A)), so the first operand ends
  // up innermost.
  EXPECT_EQ(show_term(t, *folded), "and(C,and(B,A))");
}

// Written operand lists, before the ontology library puts a component into set form.
TEST(Translate, ClassExpressionsAsWritten) {
  struct Case {
    const char* expression;
    const char* term;  // empty: untranslatable
  };
  // Named operands keep their written order and restrictions move in front of them in the fold: C,
  // some, A gives and(some(r,B),and(C,A)). One untranslatable part, even a nested one, refuses the
  // whole expression.
  const std::vector<Case> cases = {
      {"ObjectIntersectionOf(A A)", "and(A,A)"},
      {"ObjectIntersectionOf(C ObjectSomeValuesFrom(r B) A)", "and(some(r,B),and(C,A))"},
      {"ObjectIntersectionOf(A)", "A"},
      {"ObjectIntersectionOf()", ""},
      {"ObjectSomeValuesFrom(r ObjectComplementOf(ObjectIntersectionOf(B A)))", "some(r,not(and(B,A)))"},
      {"ObjectSomeValuesFrom(r ObjectAllValuesFrom(r A))", ""},
      {"ObjectComplementOf(ObjectUnionOf(A B))", ""},
      {"ObjectHasSelf(r)", ""},
  };
  for (const auto& c : cases) {
    // A fresh cache and table for each case means show_term sees only what this expression
    // interned.
    owl2::IriCache cache;
    SymbolTable t = new_symbol_table();
    const auto id = class_expression_to_term(testing::parse_mini_class(c.expression, cache), t);
    // A refused expression maps to the empty string, which matches the cases marked
    // untranslatable.
    EXPECT_EQ(id ? show_term(t, *id) : std::string(), c.term) << c.expression;
  }
}

TEST(Translate, SingleComponentAndMerge) {
  owl2::IriCache cache;
  SymbolTable t = new_symbol_table();
  const auto set = parse_mini("SubClassOf(A B) SubObjectPropertyOf(p q)", cache);
  AxiomSets all = no_axioms();
  // All components share t, so a name gets the same id in every component. merge_axioms takes the
  // accumulated sets by value and returns their union.
  for (const auto& c : set) all = merge_axioms(std::move(all), translate_component(c.component, t));
  // The ids 2 and 3 assume that A and B were interned first, right after the two terms a new table
  // already holds.
  all = merge_axioms(std::move(all), single_subsumption(2, 3));  // A ⊑ B again: a set, so no repeat
  EXPECT_EQ(all.subclass_pairs.size(), 1u);
  EXPECT_EQ(all.subrole_pairs.size(), 1u);
  EXPECT_TRUE(all.subclass_pairs.contains({*find_term_id(t, NamedClass{full_iri("A")}),
                                           *find_term_id(t, NamedClass{full_iri("B")})}));
}

}  // namespace
}  // namespace quorvel
