// The property axiom checks: several domains or ranges, self-inverse, inverse of a symmetric property, wrong
// equivalent, symmetric and transitive properties, and chains of one property.
#include <gtest/gtest.h>

#include "pitfalls/checks.hpp"
#include "pitfalls_check_rows.hpp"

namespace tavoro {
namespace {

using testing::CheckRow;
using testing::expect_check_rows;
// `none` marks a row that expects no record.
constexpr auto none = std::nullopt;

// P19 reports a property with more than one domain axiom or more than one range axiom, listed
// once. A domain on ObjectInverseOf(:p) counts toward p, and built-in properties are skipped. Two
// axioms that differ only in their annotations count as two.
TEST(PitfallsPropertyAxioms, SeveralDomainsOrRanges) {
  const auto f = check_multiple_domains_or_ranges;
  expect_check_rows({
      {"one domain and one range", f, "P19", "ObjectPropertyDomain(:p :A) ObjectPropertyRange(:p :B)", none},
      {"two domains", f, "P19", "ObjectPropertyDomain(:p :A) ObjectPropertyDomain(:p :B)", {{"p"}}},
      {"two domains and two ranges, listed once", f, "P19",
       "ObjectPropertyDomain(:p :A) ObjectPropertyDomain(:p :B) ObjectPropertyRange(:p :A) ObjectPropertyRange(:p :B)",
       {{"p"}}},
      {"a domain on the inverse counts for the property", f, "P19",
       "ObjectPropertyDomain(ObjectInverseOf(:p) :A) ObjectPropertyDomain(:p :B)", {{"p"}}},
      {"two data ranges", f, "P19", "DataPropertyRange(:d xsd:string) DataPropertyRange(:d xsd:integer)", {{"d"}}},
      {"data domain and object domain of different properties", f, "P19",
       "DataPropertyDomain(:d :A) ObjectPropertyDomain(:p :A) DataPropertyDomain(:e :A) DataPropertyDomain(:e :B)",
       {{"e"}}},
      {"a built-in property", f, "P19",
       "ObjectPropertyDomain(owl:topObjectProperty :A) ObjectPropertyDomain(owl:topObjectProperty :B)", none},
      {"domains that differ only in their annotations", f, "P19",
       "ObjectPropertyDomain(Annotation(rdfs:comment \"why\") :p :A) ObjectPropertyDomain(:p :A)", {{"p"}}},
  });
}

// P25 reports a property declared inverse of itself. P26 reports each symmetric, non-built-in
// property that appears in an InverseObjectProperties axiom, including an axiom where the property
// is paired with itself.
TEST(PitfallsPropertyAxioms, InverseToItself) {
  const auto f25 = check_self_inverse_properties;
  const auto f26 = check_inverse_of_symmetric_properties;
  expect_check_rows({
      {"self-inverse", f25, "P25", "InverseObjectProperties(:p :p) InverseObjectProperties(:q :r)", {{"p"}}},
      {"two properties", f25, "P25", "InverseObjectProperties(:p :q)", none},
      {"symmetric with an inverse", f26, "P26", "SymmetricObjectProperty(:p) InverseObjectProperties(:p :q)",
       {{"p"}}},
      {"both symmetric", f26, "P26",
       "SymmetricObjectProperty(:p) SymmetricObjectProperty(:q) InverseObjectProperties(:p :q)", {{"p", "q"}}},
      {"symmetric and self-inverse", f26, "P26", "SymmetricObjectProperty(:p) InverseObjectProperties(:p :p)",
       {{"p"}}},
      {"symmetric, no inverse", f26, "P26", "SymmetricObjectProperty(:p) InverseObjectProperties(:q :r)", none},
      {"built-in symmetric", f26, "P26",
       "SymmetricObjectProperty(owl:topObjectProperty) InverseObjectProperties(owl:topObjectProperty :q)", none},
  });
}

TEST(PitfallsPropertyAxioms, WrongEquivalentProperties) {
  const auto f = check_wrong_equivalent_properties;
  // P27 compares, for every member of an EquivalentObjectProperties axiom, its domain class set
  // and range class set, and reports all members if any set differs. ObjectIntersectionOf(:B :A)
  // gives the same set {A, B} as two domain axioms. ObjectOneOf(:i) leaves p with a domain list
  // holding no class, which still differs from q having no domain axiom at all. An inverse member
  // is judged by the property inside it.
  expect_check_rows({
      {"no domains or ranges", f, "P27", "EquivalentObjectProperties(:p :q)", none},
      {"one has a domain", f, "P27", "EquivalentObjectProperties(:p :q) ObjectPropertyDomain(:p :A)",
       {{"p", "q"}}},
      {"same domain and range", f, "P27",
       "EquivalentObjectProperties(:p :q) ObjectPropertyDomain(:p :A) ObjectPropertyDomain(:q :A) "
       "ObjectPropertyRange(:p :B) ObjectPropertyRange(:q :B)",
       none},
      {"different ranges", f, "P27",
       "EquivalentObjectProperties(:p :q) ObjectPropertyRange(:p :A) ObjectPropertyRange(:q :B)", {{"p", "q"}}},
      // The lists are compared as sets: the order of several domain axioms and repeats do not count.
      {"domains stated in other orders", f, "P27",
       "EquivalentObjectProperties(:p :q) ObjectPropertyDomain(:p :A) ObjectPropertyDomain(:p :B) "
       "ObjectPropertyDomain(:q ObjectIntersectionOf(:B :A))",
       none},
      {"a repeated domain class", f, "P27",
       "EquivalentObjectProperties(:p :q) ObjectPropertyDomain(:p :A) "
       "ObjectPropertyDomain(:p ObjectIntersectionOf(:A ObjectSomeValuesFrom(:r :A))) ObjectPropertyDomain(:q :A)",
       none},
      {"an empty domain list differs from none", f, "P27",
       "EquivalentObjectProperties(:p :q) ObjectPropertyDomain(:p ObjectOneOf(:i))", {{"p", "q"}}},
      {"the third member differs", f, "P27",
       "EquivalentObjectProperties(:p :q :r) ObjectPropertyDomain(:p :A) ObjectPropertyDomain(:q :A) "
       "ObjectPropertyDomain(:r :B)",
       {{"p", "q", "r"}}},
      {"a built-in member", f, "P27",
       "EquivalentObjectProperties(:p owl:topObjectProperty) ObjectPropertyDomain(:p :A)", none},
      {"inverse members compare their properties", f, "P27",
       "EquivalentObjectProperties(:p ObjectInverseOf(:q)) ObjectPropertyDomain(:q :A)", {{"p", "q"}}},
  });
}

// P28 and P29 share their rules; each case is run with both property characteristics.
TEST(PitfallsPropertyAxioms, DomainDiffersFromRange) {
  // Kind pairs the characteristic axiom's name with its check and id, so the same rows run for P28
  // and P29.
  struct Kind {
    const char* axiom;
    PitfallCheckFunction check;
    const char* id;
  };
  for (const Kind kind : {Kind{"SymmetricObjectProperty", check_wrong_symmetric_properties, "P28"},
                          Kind{"TransitiveObjectProperty", check_wrong_transitive_properties, "P29"}}) {
    SCOPED_TRACE(kind.id);
    // This wraps a property expression in the kind's characteristic axiom, ending with a space so
    // parts can be concatenated.
    auto on = [&](std::string property) { return std::string(kind.axiom) + "(" + property + ") "; };
    const auto f = kind.check;
    // A record needs the characteristic axiom plus a domain and a range whose class sets differ;
    // the order of the axioms does not matter. A characteristic on ObjectInverseOf(:p) is a second
    // axiom on p, so p is listed twice.
    expect_check_rows({
        {"same domain and range", f, kind.id, on(":p") + "ObjectPropertyDomain(:p :A) ObjectPropertyRange(:p :A)",
         none},
        {"different domain and range", f, kind.id,
         on(":p") + "ObjectPropertyDomain(:p :A) ObjectPropertyRange(:p :B)", {{"p"}}},
        {"a domain and no range", f, kind.id, on(":p") + "ObjectPropertyDomain(:p :A)", none},
        {"the same classes in other orders", f, kind.id,
         on(":p") + "ObjectPropertyDomain(:p :A) ObjectPropertyDomain(:p :B) ObjectPropertyRange(:p :B) "
                    "ObjectPropertyRange(:p :A)",
         none},
        {"one entry per axiom", f, kind.id,
         on(":p") + on("ObjectInverseOf(:p)") + "ObjectPropertyDomain(:p :A) ObjectPropertyRange(:p :B)",
         {{"p", "p"}}},
        {"a built-in property", f, kind.id,
         on("owl:topObjectProperty") +
             "ObjectPropertyDomain(owl:topObjectProperty :A) ObjectPropertyRange(owl:topObjectProperty :B)",
         none},
        {"no characteristic axiom", f, kind.id, "ObjectPropertyDomain(:p :A) ObjectPropertyRange(:p :B)", none},
    });
  }
}

// The functional-syntax reader refuses a chain of one property, which other readers can give; such an axiom is
// built here directly.
TEST(PitfallsPropertyAxioms, ChainOfOneProperty) {
  // The cache backs make_iri for the IRIs built by hand below.
  owl2::IriCache cache;
  auto property = [&](std::string_view local) { return owl2::ObjectProperty{owl2::make_iri(cache, testing::x(local))}; };
  // This takes the set by value, inserts a SubObjectPropertyOf whose chain holds p alone under q,
  // and returns the changed copy.
  auto chain_of_one = [&](owl2::ComponentSet set) {
    owl2::SubObjectPropertyOf axiom{owl2::ObjectPropertyChain{{property("p")}}, property("q")};
    owl2::insert_component(set, owl2::AnnotatedComponent{std::move(axiom), {}});
    return set;
  };
  // Of the two sub-property axioms, only the one-member chain is reported, and its record names q,
  // the super-property.
  const auto one = check_single_property_chains(chain_of_one(testing::fixture("SubObjectPropertyOf(:r :s)")));
  EXPECT_EQ(testing::sorted_affected(one, "P33"), testing::expected_iris({"q"}));

  const auto f = check_single_property_chains;
  // A chain of two, even of the same property twice, and a plain sub-property axiom give no
  // record.
  expect_check_rows({
      {"a chain of two", f, "P33", "SubObjectPropertyOf(ObjectPropertyChain(:p :p) :q)", none},
      {"no chain", f, "P33", "SubObjectPropertyOf(:p :q)", none},
  });
}

}  // namespace
}  // namespace tavoro
