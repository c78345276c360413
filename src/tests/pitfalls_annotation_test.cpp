// The annotation coverage check: declared entities without label, comment, or both.
#include <gtest/gtest.h>

#include "pitfalls/checks.hpp"
#include "pitfalls_support.hpp"

namespace tavoro {
namespace {

using testing::e;
using testing::parse_ontology;

// Traced through the entities. "Both" is in no list. "LabelOnly" lacks a comment, and
// "commentOnly" lacks a label. Each of these counts as having neither: a ":myLabel" value, an
// annotation on the declaration, and a bare property. "IriLabel" counts as having both, since its
// label is an IRI and its comment is empty. "Twice" appears once despite its two declarations.
// Individuals, annotation properties, datatypes, owl:Thing and names that were never declared are
// not examined.
TEST(PitfallAnnotations, EachDeclaredEntityLandsInAtMostOneList) {
  const auto records = check_missing_annotations(parse_ontology(
      "Declaration(Class(:Both))\nAnnotationAssertion(rdfs:label :Both \"b\")\nAnnotationAssertion(rdfs:comment :Both \"c\")\n"
      "Declaration(Class(:LabelOnly))\nAnnotationAssertion(rdfs:label :LabelOnly \"l\")\n"
      "Declaration(ObjectProperty(:commentOnly))\nAnnotationAssertion(rdfs:comment :commentOnly \"c\")\n"
      "Declaration(DataProperty(:bare))\n"
      "Declaration(Class(:OtherProperty))\nAnnotationAssertion(:myLabel :OtherProperty \"x\")\n"
      "Declaration(Class(:IriLabel))\nAnnotationAssertion(rdfs:label :IriLabel :Somewhere)\n"
      "AnnotationAssertion(rdfs:comment :IriLabel \"\")\n"
      "Declaration(Class(:OnDeclaration))\nDeclaration(Annotation(rdfs:label \"x\") Class(:OnDeclaration))\n"
      "Declaration(Class(:Twice))\nDeclaration(ObjectProperty(:Twice))\n"
      "Declaration(NamedIndividual(:i))\nDeclaration(AnnotationProperty(:ap))\nDeclaration(Datatype(:dt))\n"
      "Declaration(Class(owl:Thing))\n"
      "AnnotationAssertion(rdfs:label :Undeclared \"u\")\nAnnotationAssertion(rdfs:label _:x \"blank\")"));
  // The records come in a fixed order: both missing, then label, then comment.
  EXPECT_EQ(testing::ids_of(records), (std::vector<std::string>{"P08-A", "P08-L", "P08-C"}));
  EXPECT_EQ(testing::affected_set(records, "P08-A"), e({"OnDeclaration", "OtherProperty", "Twice", "bare"}));
  EXPECT_EQ(testing::affected_set(records, "P08-L"), e({"commentOnly"}));
  EXPECT_EQ(testing::affected_set(records, "P08-C"), e({"LabelOnly"}));
}

// Only a list that is not empty makes a record. An ontology with no declarations gives no records
// at all.
TEST(PitfallAnnotations, OnlyTheListsThatAreNotEmptyMakeRecords) {
  const auto records = check_missing_annotations(
      parse_ontology("Declaration(Class(:A))\nAnnotationAssertion(rdfs:comment :A \"c\")"));
  EXPECT_EQ(testing::ids_of(records), (std::vector<std::string>{"P08-L"}));
  EXPECT_TRUE(check_missing_annotations(parse_ontology("AnnotationAssertion(rdfs:label :A \"a\")")).empty());
}

}  // namespace
}  // namespace tavoro
