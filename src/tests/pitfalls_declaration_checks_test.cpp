// The declaration checks: classes and properties that axioms use without a declaration.
#include <gtest/gtest.h>

#include "pitfalls/checks.hpp"
#include "pitfalls_check_rows.hpp"

namespace tavoro {
namespace {

using testing::expect_check_rows;
// Rows put none in the last field where the check should find nothing, and a list of local names
// where it should report those classes or properties.
constexpr auto none = std::nullopt;

// Each row gives a name, the check, its id, the axioms and the expected names. Declaring A drops
// only A, so the first row leaves B. Classes inside fillers, domains, ranges and unions are
// reached, and a class in two axioms is listed once. DisjointUnion, HasKey and assertions are not
// inspected, and owl: classes never count.
TEST(PitfallsDeclarations, UntypedClasses) {
  const auto f = check_untyped_classes;
  expect_check_rows({
      {"the undeclared superclass", f, "P34", "Declaration(Class(:A)) SubClassOf(:A :B)", {{"B"}}},
      {"neither declared", f, "P34", "SubClassOf(:A :B)", {{"A", "B"}}},
      {"inside a class assertion", f, "P34", "ClassAssertion(ObjectSomeValuesFrom(:p :C) :x)", {{"C"}}},
      {"domains and ranges", f, "P34",
       "ObjectPropertyRange(:p :D) ObjectPropertyDomain(:p :E) DataPropertyDomain(:d ObjectUnionOf(:F :G))",
       {{"D", "E", "F", "G"}}},
      {"equivalent and disjoint classes, each once", f, "P34",
       "EquivalentClasses(:A ObjectComplementOf(:B)) DisjointClasses(:A :C)", {{"A", "B", "C"}}},
      {"axioms that are not looked at", f, "P34",
       "DisjointUnion(:A :B :C) HasKey(:D () (:d)) ObjectPropertyAssertion(:p :x :y) "
       "DataPropertyRange(:d xsd:string)",
       none},
      {"built-in classes", f, "P34", "SubClassOf(owl:Thing owl:Nothing)", none},
      {"declared and unused", f, "P34", "Declaration(Class(:A))", none},
      {"all declared", f, "P34", "Declaration(Class(:A)) Declaration(Class(:B)) SubClassOf(:A :B)", none},
  });
}

// In a chain only the super-property r is reported. ObjectInverseOf(:p) is unwrapped to p. A data
// declaration covers an object-property use and the reverse, but an annotation-property
// declaration does not, so p is still reported.
TEST(PitfallsDeclarations, UntypedProperties) {
  const auto f = check_untyped_properties;
  expect_check_rows({
      {"the members of a chain are not looked at", f, "P35", "SubObjectPropertyOf(ObjectPropertyChain(:p :q) :r)",
       {{"r"}}},
      {"a plain sub-property", f, "P35", "SubObjectPropertyOf(:p :r)", {{"p", "r"}}},
      {"the property of an inverse", f, "P35", "ObjectPropertyDomain(ObjectInverseOf(:p) :A)", {{"p"}}},
      {"inverses, ranges, data properties", f, "P35",
       "InverseObjectProperties(:p :q) ObjectPropertyRange(:r :A) SubDataPropertyOf(:d :e) "
       "DataPropertyDomain(:f :A) DataPropertyRange(:g xsd:string)",
       {{"p", "q", "r", "d", "e", "f", "g"}}},
      {"axioms that are not looked at", f, "P35",
       "EquivalentObjectProperties(:p :q) FunctionalObjectProperty(:r) TransitiveObjectProperty(:s) "
       "ObjectPropertyAssertion(:t :x :y) SubClassOf(:A ObjectSomeValuesFrom(:u :B)) FunctionalDataProperty(:d)",
       none},
      {"a built-in property", f, "P35", "SubObjectPropertyOf(:p owl:topObjectProperty) Declaration(ObjectProperty(:p))",
       none},
      {"declared as the other kind", f, "P35",
       "Declaration(DataProperty(:p)) ObjectPropertyDomain(:p :A) Declaration(ObjectProperty(:d)) "
       "DataPropertyDomain(:d :A)",
       none},
      {"an annotation property declaration does not count", f, "P35",
       "Declaration(AnnotationProperty(:p)) ObjectPropertyDomain(:p :A)", {{"p"}}},
  });
}

}  // namespace
}  // namespace tavoro
