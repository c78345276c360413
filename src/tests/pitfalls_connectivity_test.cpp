// The connectivity checks: unconnected elements, cycles of told superclasses, missing disjointness.
#include <gtest/gtest.h>

#include "pitfalls/checks.hpp"
#include "pitfalls_support.hpp"

namespace tavoro {
namespace {

using testing::e;
using testing::expect_check_cases;
using testing::parse_ontology;

// Each case is a name, the axioms, and the elements P04 must report, or {} for none. A declared
// element counts as connected when an axiom uses it. Annotations, property chains, characteristics
// and DisjointUnion do not connect what they name. Restrictions and ObjectInverseOf do connect it.
TEST(PitfallConnectivity, UnconnectedElementsAreDeclaredButMentionedByNoConnectingAxiom) {
  expect_check_cases(
      check_unconnected_elements, "P04",
      {
          {"used as the class of an assertion", "Declaration(Class(:A))\nClassAssertion(:A :i)", {}},
          {"used inside a restriction filler",
           "Declaration(Class(:A))\nSubClassOf(:X ObjectSomeValuesFrom(:p ObjectUnionOf(:Y :A)))", {}},
          {"named only by an annotation", "Declaration(Class(:A))\nAnnotationAssertion(rdfs:label :A \"a\")", e({"A"})},
          {"in a property chain only",
           "Declaration(ObjectProperty(:p))\nSubObjectPropertyOf(ObjectPropertyChain(:p :q) :r)", e({"p"})},
          {"in a characteristic only", "Declaration(ObjectProperty(:p))\nFunctionalObjectProperty(:p)", e({"p"})},
          {"through an inverse", "Declaration(ObjectProperty(:p))\nInverseObjectProperties(ObjectInverseOf(:p) :q)", {}},
          // Restrictions connect their properties: a property used only by them is not isolated.
          {"only in a value restriction",
           "Declaration(ObjectProperty(:hasOrigin))\nSubClassOf(:Wine ObjectHasValue(:hasOrigin :France))", {}},
          {"only in a self restriction", "Declaration(ObjectProperty(:p))\nEquivalentClasses(:A ObjectHasSelf(:p))", {}},
          {"only in a cardinality in a domain",
           "Declaration(ObjectProperty(:p))\nObjectPropertyDomain(:q ObjectMaxCardinality(1 :p))", {}},
          {"data property only in data restrictions",
           "Declaration(DataProperty(:d))\nDeclaration(DataProperty(:e))\n"
           "SubClassOf(:A DataSomeValuesFrom(:d xsd:string))\nClassAssertion(DataHasValue(:e \"1\") :i)",
           {}},
          {"data property in a domain axiom", "Declaration(DataProperty(:d))\nDataPropertyDomain(:d :A)", {}},
          {"data property in a functional axiom", "Declaration(DataProperty(:d))\nFunctionalDataProperty(:d)", e({"d"})},
          {"classes of a DisjointUnion are not connected",
           "Declaration(Class(:A))\nDeclaration(Class(:B))\nDisjointUnion(:A :B :C)", e({"A", "B"})},
          {"built-in declarations are not examined", "Declaration(Class(owl:Thing))", {}},
      });
}

// Affected elements are listed by kind: classes first, then object properties, then data
// properties. The order of classes within their group is not fixed, so A and B are compared
// sorted. "Used" is connected by its SubClassOf.
TEST(PitfallConnectivity, UnconnectedElementsListClassesThenObjectThenDataProperties) {
  const auto records = check_unconnected_elements(parse_ontology(
      "Declaration(DataProperty(:d))\nDeclaration(ObjectProperty(:p))\nDeclaration(Class(:A))\n"
      "Declaration(Class(:B))\nDeclaration(Class(:Used))\nSubClassOf(:Used :Other)"));
  ASSERT_EQ(records.size(), 1u);
  const auto& affected = records[0].affected_elements;
  ASSERT_EQ(affected.size(), 4u);
  // Sorting the first two makes the check independent of class order.
  EXPECT_EQ(testing::sorted({affected[0], affected[1]}), e({"A", "B"}));
  EXPECT_EQ(affected[2], "http://e/p");
  EXPECT_EQ(affected[3], "http://e/d");
}

// Only named classes given directly as a superclass, or as a conjunct at any depth, are edges. A
// class that is its own superclass, or an EquivalentClasses axiom, makes no reported cycle. Every
// class on any cycle is reported, and classes that only hang off a cycle are not.
TEST(PitfallConnectivity, HierarchyCyclesAreCyclesOfToldNamedSuperclasses) {
  expect_check_cases(
      check_hierarchy_cycles, "P06",
      {
          {"two classes", "SubClassOf(:A :B)\nSubClassOf(:B :A)", e({"A", "B"})},
          // A restriction filler is no superclass: A is a subclass of the things related to a B, not of B.
          {"through a restriction", "SubClassOf(:A ObjectSomeValuesFrom(:p :B))\nSubClassOf(:B :A)", {}},
          {"through a union", "SubClassOf(:A ObjectUnionOf(:B :C))\nSubClassOf(:B :A)", {}},
          {"through a complement", "SubClassOf(:A ObjectComplementOf(:B))\nSubClassOf(:B :A)", {}},
          {"through nested conjuncts", "SubClassOf(:A ObjectIntersectionOf(:B ObjectIntersectionOf(:C :D)))\nSubClassOf(:D :A)",
           e({"A", "D"})},
          {"a class in its own conjunction", "SubClassOf(:A ObjectIntersectionOf(:A :B))", {}},
          {"an equivalence", "EquivalentClasses(:A :B)", {}},
          // Only the classes on the cycle: D hangs off it.
          {"a branch off the cycle", "SubClassOf(:A :B)\nSubClassOf(:B :A)\nSubClassOf(:A :D)\nSubClassOf(:D :E)",
           e({"A", "B"})},
          {"two cycles joined by a one-way edge",
           "SubClassOf(:A :B)\nSubClassOf(:B :C)\nSubClassOf(:C :A)\nSubClassOf(:C :X)\nSubClassOf(:X :Y)\nSubClassOf(:Y :X)",
           e({"A", "B", "C", "X", "Y"})},
          {"a chain without a way back", "SubClassOf(:A :B)\nSubClassOf(:B :C)\nSubClassOf(:A :C)", {}},
          {"built-in classes are no nodes", "SubClassOf(:A owl:Thing)\nSubClassOf(owl:Thing :A)", {}},
      });
}

// A ring of 100000 classes, plus one class that points into it from outside. Exactly the ring's
// members should come back in one record.
TEST(PitfallConnectivity, HierarchyCycleThroughAHundredThousandClasses) {
  constexpr int n = 100000;
  std::string body;
  for (int i = 0; i < n; ++i)
    body += "SubClassOf(:C" + std::to_string(i) + " :C" + std::to_string((i + 1) % n) + ")\n";
  // "Outside" reaches the ring but cannot be reached from it, so it is not on the cycle.
  body += "SubClassOf(:Outside :C0)\n";
  const auto records = check_hierarchy_cycles(parse_ontology(body));
  ASSERT_EQ(records.size(), 1u);
  // The count must be exactly n, so "Outside" is not included.
  EXPECT_EQ(records[0].num_affected_elements, static_cast<std::uint64_t>(n));
}

// P10 needs at least two classes that are not built in, and no DisjointClasses axiom at all. Even
// an axiom about other classes, such as X and Y, suppresses it.
TEST(PitfallConnectivity, MissingDisjointnessNeedsTwoClassesAndNoDisjointClassesAxiom) {
  expect_check_cases(check_missing_disjointness, "P10",
                     {
                         {"one class", "Declaration(Class(:A))", {}},
                         {"owl:Thing does not count", "Declaration(Class(:A))\nDeclaration(Class(owl:Thing))", {}},
                         {"any disjointness axiom",
                          "Declaration(Class(:A))\nDeclaration(Class(:B))\nDisjointClasses(:X :Y)", {}},
                     });
  // With A and B and no disjointness, P10 gives a record with an empty affected list and a count
  // of 0.
  const auto records =
      check_missing_disjointness(parse_ontology("Declaration(Class(:A))\nDeclaration(Class(:B))\nSubClassOf(:A :B)"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].id, "P10");
  EXPECT_TRUE(records[0].affected_elements.empty());
  EXPECT_EQ(records[0].num_affected_elements, 0u);
}

}  // namespace
}  // namespace tavoro
