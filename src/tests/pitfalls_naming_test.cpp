// The naming checks: synonym classes, "is" properties, classes joining two concepts, and same-named properties.
#include <gtest/gtest.h>

#include "pitfalls/checks.hpp"
#include "pitfalls_support.hpp"

namespace tavoro {
namespace {

using testing::e;
using testing::expect_check_cases;

// P02 lists the named operands of an EquivalentClasses axiom when two of them share a namespace
// and their local names differ by more than letter case. Case folding covers non-ASCII letters
// too: "Été" and "ÉTÉ" give no record. Class expressions are not operands, and owl:Thing is
// skipped.
TEST(PitfallNaming, SynonymClassesAreNamedOperandsOfOneEquivalenceWithDifferentLocalNames) {
  // In the two-axiom case, A, B, C and D are each listed once even though A appears in both
  // axioms. In "no pairs across axioms", each axiom pairs its class only with a class from another
  // namespace. A "urn:" IRI has no namespace shared with another IRI, so that pair is skipped.
  expect_check_cases(check_synonym_classes, "P02",
                     {
                         {"different names, one namespace", "EquivalentClasses(:Car :Automobile)", e({"Car", "Automobile"})},
                         {"names differing in case only", "EquivalentClasses(:Car :CAR)", {}},
                         {"one name in two namespaces", "EquivalentClasses(:Car o:Car)", {}},
                         {"different names in two namespaces", "EquivalentClasses(:Car o:Auto)", {}},
                         {"non-ASCII case fold", "EquivalentClasses(:Été :ÉTÉ)", {}},
                         // A definition names the classes of its restrictions; they are not synonyms of it.
                         {"classes inside a definition", "EquivalentClasses(:A ObjectIntersectionOf(:B ObjectSomeValuesFrom(:r :C)))", {}},
                         {"a named class beside a definition", "EquivalentClasses(:A :B ObjectSomeValuesFrom(:r :C))", e({"A", "B"})},
                         {"owl:Thing is ignored", "EquivalentClasses(:A owl:Thing)", {}},
                         {"three operands, each once over two axioms",
                          "EquivalentClasses(:A :B :C)\nEquivalentClasses(:A :D)", e({"A", "B", "C", "D"})},
                         {"no pairs across axioms", "EquivalentClasses(:A o:X)\nEquivalentClasses(:B o:Y)", {}},
                         {"an IRI without separators is its own namespace", "EquivalentClasses(<urn:x> <urn:y>)", {}},
                     });
}

// P03 reports each ObjectProperty declaration whose local name is is, isa, is-a or is_a, in any
// letter case and in any namespace. Each record gives the full IRI, once per declaration axiom.
TEST(PitfallNaming, IsPropertiesAreObjectPropertyDeclarationsNamedIsOnePerDeclaration) {
  // Names that only start with "is", data properties, and properties that are used without a
  // declaration are not reported.
  expect_check_cases(check_is_relationships, "P03",
                     {
                         {"the four spellings in any case",
                          "Declaration(ObjectProperty(:is))\nDeclaration(ObjectProperty(o:IS))\n"
                          "Declaration(ObjectProperty(:isA))\nDeclaration(ObjectProperty(:Is-A))\n"
                          "Declaration(ObjectProperty(:is_a))",
                          {"http://e/Is-A", "http://e/is", "http://e/isA", "http://e/is_a", "http://other/IS"}},
                         {"longer names, data properties, undeclared use",
                          "Declaration(ObjectProperty(:isPartOf))\nDeclaration(ObjectProperty(:this))\n"
                          "Declaration(DataProperty(:is))\nSubObjectPropertyOf(o:is :isPartOf)",
                          {}},
                         {"declared twice, reported twice",
                          "Declaration(ObjectProperty(:isa))\nDeclaration(Annotation(rdfs:comment \"x\") ObjectProperty(:isa))",
                          {"http://e/isa", "http://e/isa"}},
                     });
}

// P07 reports declared classes whose local name has "And" or "Or" as a word of its own, split at a
// case change, "_" or "-". "AndOrAnd" holds three such words and is still listed once. "Android",
// "Organ", "ORGAN" and "Oregon" merely contain the letters.
TEST(PitfallNaming, MergedConceptsAreClassNamesWithTheWordAndOrOr) {
  // A class declared by two axioms, one of them annotated, yields one entry per declaration.
  expect_check_cases(check_merged_concepts, "P07",
                     {
                         {"joined names", "Declaration(Class(:BreadAndButter))\nDeclaration(Class(:bread_or_butter))\n"
                                          "Declaration(Class(:Cheese-And-Wine))\nDeclaration(Class(:AndOrAnd))",
                          e({"AndOrAnd", "BreadAndButter", "Cheese-And-Wine", "bread_or_butter"})},
                         {"the letters inside words", "Declaration(Class(:Android))\nDeclaration(Class(:Organ))\n"
                                                      "Declaration(Class(:ORGAN))\nDeclaration(Class(:Oregon))",
                          {}},
                         {"properties are not classes", "Declaration(ObjectProperty(:partAndWhole))", {}},
                         {"declared twice, reported twice",
                          "Declaration(Class(:SaltAndPepper))\nDeclaration(Annotation(rdfs:label \"x\") Class(:SaltAndPepper))",
                          e({"SaltAndPepper", "SaltAndPepper"})},
                     });
}

// P12 matches properties of the same kind whose local names agree once underscores and letter case
// are ignored: "has_part" matches "hasPart", and "has_value" matches "HasValue". Names with no
// letter or digit are never matched. The same IRI declared twice counts as one property.
TEST(PitfallNaming, SameNamedPropertiesWithoutAnAxiomRelatingThem) {
  // These shared declarations put has_part in the default namespace and hasPart in another one.
  const std::string two = "Declaration(ObjectProperty(:has_part))\nDeclaration(ObjectProperty(o:hasPart))\n";
  // These are the full IRIs expected whenever no axiom relates the two properties.
  const std::vector<std::string> both = {"http://e/has_part", "http://other/hasPart"};
  // An equivalence, including one through an inverse, or a sub-property axiom in either direction
  // relates the pair and removes it. A chain on the sub-property side relates neither property.
  // For the data properties, SubDataPropertyOf relates size to size, leaving only has_value and
  // HasValue.
  expect_check_cases(check_undeclared_equivalent_properties, "P12",
                     {
                         {"same normalised name", two, both},
                         {"declared equivalent", two + "EquivalentObjectProperties(:has_part o:hasPart)", {}},
                         {"equivalent through an inverse",
                          two + "EquivalentObjectProperties(ObjectInverseOf(:has_part) o:hasPart)", {}},
                         {"sub-property one way", two + "SubObjectPropertyOf(:has_part o:hasPart)", {}},
                         {"sub-property the other way", two + "SubObjectPropertyOf(o:hasPart :has_part)", {}},
                         {"a chain relates nothing",
                          two + "SubObjectPropertyOf(ObjectPropertyChain(:has_part :x) o:hasPart)", both},
                         {"names without letters or digits",
                          "Declaration(ObjectProperty(:__))\nDeclaration(ObjectProperty(o:__))", {}},
                         {"one IRI declared twice is one property",
                          "Declaration(ObjectProperty(:hasPart))\n"
                          "Declaration(Annotation(rdfs:comment \"x\") ObjectProperty(:hasPart))",
                          {}},
                         {"data properties with their own axioms",
                          "Declaration(DataProperty(:has_value))\nDeclaration(DataProperty(o:HasValue))\n"
                          "Declaration(DataProperty(:size))\nDeclaration(DataProperty(o:size))\n"
                          "SubDataPropertyOf(o:size :size)",
                          {"http://e/has_value", "http://other/HasValue"}},
                         {"an object and a data property are never compared",
                          "Declaration(ObjectProperty(:size))\nDeclaration(DataProperty(o:size))", {}},
                     });
}

// Object and data matches land in a single record, with the object properties first and the data
// properties after.
TEST(PitfallNaming, SameNamedPropertiesListObjectPropertiesFirstEachOnce) {
  const auto records = check_undeclared_equivalent_properties(testing::parse_ontology(
      "Declaration(DataProperty(:d_x))\nDeclaration(DataProperty(o:dX))\n"
      "Declaration(ObjectProperty(:p))\nDeclaration(ObjectProperty(o:P))\nDeclaration(ObjectProperty(<http://third/p>))"));
  ASSERT_EQ(records.size(), 1u);
  const auto& affected = records[0].affected_elements;
  ASSERT_EQ(affected.size(), 5u);  // three object properties pairwise equal, each listed once
  // The order within each group is not fixed, so each slice is sorted before the comparison.
  EXPECT_EQ(testing::sorted({affected.begin(), affected.begin() + 3}),
            testing::sorted({"http://e/p", "http://other/P", "http://third/p"}));
  EXPECT_EQ(testing::sorted({affected.begin() + 3, affected.end()}),
            testing::sorted({"http://e/d_x", "http://other/dX"}));
}

}  // namespace
}  // namespace tavoro
