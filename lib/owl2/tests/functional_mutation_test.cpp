// Random truncations and corruptions of real documents. The reader answers each with a value or with a parse
// error that names a line and column, never with a crash; whatever it accepts it writes and reads back unchanged.
// This test is built a second time with the sanitizers compiled into the library code itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "functional_support.hpp"

namespace owl2 {
namespace {

// Every construct in a few lines, so that mutations reach each branch of the reader.
const char* const kAllConstructs = R"(Prefix(:=<http://x.org/>)
Prefix(xsd:=<http://www.w3.org/2001/XMLSchema#>)
Prefix(rdfs:=<http://www.w3.org/2000/01/rdf-schema#>)
Ontology(:o :v Import(:i) Annotation(Annotation(rdfs:label "in") rdfs:comment "out"@en)
Declaration(Class(:A)) Declaration(ObjectProperty(:p)) Declaration(DataProperty(:d))
Declaration(AnnotationProperty(:a)) Declaration(NamedIndividual(:i)) Declaration(Datatype(:dt))
SubClassOf(Annotation(rdfs:comment "c\"q\\") :A ObjectIntersectionOf(:B ObjectUnionOf(:C ObjectComplementOf(:D))))
EquivalentClasses(:A ObjectOneOf(:i _:b) ObjectSomeValuesFrom(ObjectInverseOf(:p) :B))
DisjointClasses(:A ObjectAllValuesFrom(:p :B) ObjectHasValue(:p :i) ObjectHasSelf(:p))
DisjointUnion(:A ObjectMinCardinality(1 :p) ObjectMaxCardinality(2 :p :B) ObjectExactCardinality(3 :p :C))
SubClassOf(:A DataSomeValuesFrom(:d :e DatatypeRestriction(xsd:integer xsd:minInclusive "1"^^xsd:integer)))
SubClassOf(:A DataAllValuesFrom(:d DataUnionOf(xsd:string DataComplementOf(DataOneOf("a" "b"@en)))))
SubClassOf(:A DataHasValue(:d "x")) SubClassOf(:A DataMinCardinality(1 :d)) SubClassOf(:A DataExactCardinality(1 :d xsd:string))
SubClassOf(:A DataMaxCardinality(1 :d DataIntersectionOf(xsd:integer xsd:int)))
SubObjectPropertyOf(ObjectPropertyChain(:p :q) :r) SubObjectPropertyOf(:p :q) EquivalentObjectProperties(:p :q)
DisjointObjectProperties(:p :q) InverseObjectProperties(:p :q) ObjectPropertyDomain(:p :A) ObjectPropertyRange(:p :A)
FunctionalObjectProperty(:p) InverseFunctionalObjectProperty(:p) ReflexiveObjectProperty(:p)
IrreflexiveObjectProperty(:p) SymmetricObjectProperty(:p) AsymmetricObjectProperty(:p) TransitiveObjectProperty(:p)
SubDataPropertyOf(:d :e) EquivalentDataProperties(:d :e) DisjointDataProperties(:d :e) DataPropertyDomain(:d :A)
DataPropertyRange(:d xsd:integer) FunctionalDataProperty(:d) DatatypeDefinition(:dt xsd:integer)
HasKey(:A (:p ObjectInverseOf(:q)) (:d)) SameIndividual(:i :j) DifferentIndividuals(:i _:k) ClassAssertion(:A :i)
ObjectPropertyAssertion(:p :i :j) NegativeObjectPropertyAssertion(:p :i :j) DataPropertyAssertion(:d :i "1"^^xsd:int)
NegativeDataPropertyAssertion(:d :i "2") AnnotationAssertion(rdfs:label :A "l"@en) AnnotationAssertion(:a _:b :B)
SubAnnotationPropertyOf(:a :b) AnnotationPropertyDomain(:a :A) AnnotationPropertyRange(:a xsd:string)
DLSafeRule(Body(ClassAtom(:A Variable(:x)) DataRangeAtom(xsd:int Variable(:v)) ObjectPropertyAtom(:p Variable(:x) :i)
DataPropertyAtom(:d Variable(:x) "3") BuiltInAtom(:f Variable(:v) "4")) Head(SameIndividualAtom(Variable(:x) :j)
DifferentIndividualsAtom(Variable(:x) _:c)))
)
)";

// Returns a copy of `text` with exactly one random edit of five equally likely kinds. Every draw
// comes from `rng`, so the sequence of mutants is fixed once the seed and the order of calls are
// fixed.
std::string mutate(const std::string& text, std::mt19937& rng) {
  // Case 1 draws from these characters: the brackets, quotes, escapes and prefix and literal
  // markers the reader splits tokens on, plus whitespace, a digit and two letters.
  static const std::string interesting = "()<>\"\\:#@^_= \n0aZ";
  std::string s = text;
  // Uniform over the closed range [0, n]. So pos(s.size()) can name the point just past the end,
  // which resize, erase and insert all accept.
  auto pos = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(rng); };
  switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
    case 0:  // truncate
      // Any length from 0 to the full size can come out, so both the empty text and the untouched
      // text are possible mutants.
      s.resize(pos(s.size()));
      break;
    case 1:  // one byte becomes a syntax character
      // The guard keeps s.size() - 1 from wrapping round to the largest size_t when the text is
      // empty.
      if (!s.empty()) s[pos(s.size() - 1)] = interesting[pos(interesting.size() - 1)];
      break;
    case 2:  // one byte becomes any byte
      // pos(255) draws 0 to 255, so NUL and bytes that cannot start or continue a valid UTF-8
      // sequence are both possible.
      if (!s.empty()) s[pos(s.size() - 1)] = static_cast<char>(pos(255));
      break;
    case 3: {  // a span disappears
      std::size_t at = pos(s.size());
      // erase clips the count at the end of the string. For example, with size 10, at 8 and a
      // count of 40, two characters go; with at equal to the size, nothing goes.
      s.erase(at, pos(64));
      break;
    }
    default: {  // a span is repeated elsewhere
      std::size_t from = pos(s.size());
      // substr also clips, and `from` may equal the size, in which case the span is empty and the
      // insert below changes nothing.
      std::string span = s.substr(from, pos(64));
      s.insert(pos(s.size()), span);
      break;
    }
  }
  return s;
}

// Each rejected mutant must fail with a parsing error that names a place. Each accepted one must
// write and read back to the same components, which is a weaker check than the corpus round trip,
// since prefixes and bytes are not compared.
TEST(FunctionalMutation, TruncatedAndCorruptedDocumentsNeverCrash) {
  struct Source {
    std::string name, text;
    int mutations;
  };
  // The number after each text is how many mutants that source gets.
  std::vector<Source> sources = {
      {"all constructs", kAllConstructs, 600},
      {"pizza.fss.owl", testing::read_text(testing::corpus_path("ontologies/pizza.fss.owl")), 120},
      {"bfo-core.ofn", testing::read_text(testing::corpus_path("ontologies/bfo-core.ofn")), 120},
      {"ro-edit.owl", testing::read_text(testing::corpus_path("ontologies/ro-edit.owl")), 30},
  };
  // Adds the premise.ofn of each case folder that has one, at six mutants each. Folders without a
  // premise are skipped.
  for (const auto& entry : std::filesystem::directory_iterator(testing::corpus_path("owl2-wg"))) {
    auto premise = entry.path() / "premise.ofn";
    if (std::filesystem::exists(premise)) sources.push_back({premise.string(), testing::read_text(premise), 6});
  }

  // One generator serves every source in turn, so a given mutant depends on all the draws before
  // it. Replaying one means rerunning the whole loop from this seed.
  std::mt19937 rng(20261216);  // fixed: a failure can be replayed
  std::size_t accepted = 0, rejected = 0;
  for (const auto& source : sources) {
    ASSERT_FALSE(source.text.empty()) << source.name;
    for (int i = 0; i < source.mutations; ++i) {
      std::string text = mutate(source.text, rng);
      // A fresh cache per mutant, so no IRI interned while reading an earlier mutant is present
      // when this one is read.
      IriCache cache;
      auto doc = read_functional_syntax(text, cache);
      if (!doc) {
        ++rejected;
        ASSERT_EQ(doc.error().kind, OwlErrorKind::Parsing) << source.name << " #" << i;
        // The " at line " text is how the test tells that the message names a place.
        ASSERT_NE(doc.error().message.find(" at line "), std::string::npos) << doc.error().message;
        continue;
      }
      ++accepted;
      std::string written = testing::write_document(*doc);
      // The re-read reuses the first read's cache, so the IRIs it interns are the ones already
      // there.
      auto again = read_functional_syntax(written, cache);
      ASSERT_TRUE(again) << source.name << " #" << i << ": " << again.error().display();
      ASSERT_EQ(again->components, doc->components) << source.name << " #" << i;
    }
  }
  // Both outcomes occur, so neither path goes untested.
  EXPECT_GT(accepted, 0u);
  // With the fixed seed the counts are the same on every run, so these two checks hold or fail
  // deterministically.
  EXPECT_GT(rejected, 0u);
}

}  // namespace
}  // namespace owl2
