// The domain, range and inverse checks: mismatched inverses, missing domains or ranges, missing inverses.
#include <gtest/gtest.h>

#include "pitfalls/checks.hpp"
#include "pitfalls_support.hpp"

namespace tavoro {
namespace {

using testing::e;
using testing::expect_check_cases;
using testing::parse_ontology;

// With p and q inverse, the domains of p must equal the ranges of q and the ranges of p the
// domains of q. A domain that names no class, as with ObjectHasValue, still counts as present, so
// it differs from q having none. A self-inverse pair or a built-in side is not reported. In the
// last row p–q and q–r both fail, and q is listed once.
TEST(PitfallDomainRange, WrongInversesHaveDomainsAndRangesThatDoNotMirror) {
  const std::string pair = "InverseObjectProperties(:p :q)\n";
  expect_check_cases(
      check_wrong_inverses, "P05",
      {
          {"mirrored", pair + "ObjectPropertyDomain(:p :A)\nObjectPropertyRange(:p :B)\n"
                              "ObjectPropertyDomain(:q :B)\nObjectPropertyRange(:q :A)", {}},
          {"a range that does not mirror", pair + "ObjectPropertyDomain(:p :A)\nObjectPropertyRange(:p :B)\n"
                                                  "ObjectPropertyDomain(:q :B)\nObjectPropertyRange(:q :C)",
           e({"p", "q"})},
          {"neither has a domain or range", pair, {}},
          {"only one side has a domain", pair + "ObjectPropertyDomain(:p :A)", e({"p", "q"})},
          {"an empty list differs from an absent one", pair + "ObjectPropertyDomain(:p ObjectHasValue(:r :i))",
           e({"p", "q"})},
          {"a property inverse to itself", "InverseObjectProperties(:p :p)\nObjectPropertyDomain(:p :A)", {}},
          {"a built-in side",
           "InverseObjectProperties(:p owl:topObjectProperty)\nObjectPropertyDomain(:p :A)", {}},
          // The lists are sets: two domain axioms mirror two range axioms in whichever order they are walked, and a
          // class named twice is named once.
          {"several classes, order and repeats ignored",
           pair + "ObjectPropertyDomain(:p :A)\nObjectPropertyDomain(:p ObjectIntersectionOf(:A :B))\n"
                  "ObjectPropertyRange(:q :B)\nObjectPropertyRange(:q :A)\n"
                  "ObjectPropertyRange(:p :C)\nObjectPropertyDomain(:q :C)",
           {}},
          {"each property once over two pairs",
           pair + "InverseObjectProperties(:q :r)\nObjectPropertyDomain(:q :A)", e({"p", "q", "r"})},
      });
}

// p's domains A, B and C face q's ranges C, B and A. Each of twenty seeded reorderings of the
// components must give no record, so set comparison cannot rest on the order the axioms are
// walked.
TEST(PitfallDomainRange, WrongInversesDoNotDependOnTheWalkOrder) {
  const auto components = parse_ontology(
      "InverseObjectProperties(:p :q)\n"
      "ObjectPropertyDomain(:p :A)\nObjectPropertyDomain(:p :B)\nObjectPropertyDomain(:p :C)\n"
      "ObjectPropertyRange(:q :C)\nObjectPropertyRange(:q :B)\nObjectPropertyRange(:q :A)");
  for (unsigned seed = 0; seed < 20; ++seed)
    EXPECT_TRUE(check_wrong_inverses(testing::reordered(components, seed)).empty()) << seed;
}

// A declared property needs both a domain and a range, whatever classes they name. A range given
// on ObjectInverseOf(:p) counts for p. Object-property axioms on a data-declared d do not count
// for it. Undeclared and built-in properties are not reported.
TEST(PitfallDomainRange, MissingDomainOrRangeOfDeclaredProperties) {
  expect_check_cases(
      check_missing_domain_or_range, "P11",
      {
          {"a domain without a range", "Declaration(ObjectProperty(:p))\nObjectPropertyDomain(:p :A)", e({"p"})},
          {"both, whatever they name",
           "Declaration(ObjectProperty(:p))\nObjectPropertyDomain(:p owl:Thing)\nObjectPropertyRange(ObjectInverseOf(:p) "
           "ObjectHasSelf(:q))",
           {}},
          {"a data property with a domain only", "Declaration(DataProperty(:d))\nDataPropertyDomain(:d :A)", e({"d"})},
          {"a data property with both",
           "Declaration(DataProperty(:d))\nDataPropertyDomain(:d :A)\nDataPropertyRange(:d xsd:string)", {}},
          {"an undeclared property", "ObjectPropertyDomain(:p :A)", {}},
          {"an object property's domain is no data property's",
           "Declaration(DataProperty(:d))\nObjectPropertyDomain(:d :A)\nObjectPropertyRange(:d :A)", e({"d"})},
          {"a built-in declaration", "Declaration(ObjectProperty(owl:topObjectProperty))", {}},
      });
  // Three properties with neither domain nor range give one record of three names. d is declared
  // first yet listed last.
  const auto records = check_missing_domain_or_range(
      parse_ontology("Declaration(DataProperty(:d))\nDeclaration(ObjectProperty(:p))\nDeclaration(ObjectProperty(:q))"));
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0].affected_elements.size(), 3u);
  EXPECT_EQ(records[0].affected_elements[2], "http://e/d");  // object properties come first
}

// The lists of the three P13 records for one ontology: candidate found, possibly symmetric, no suggestion.
struct InverseGroups {
  // The sets of names found under P13-Y, P13-S and P13-N, in that order.
  std::vector<std::string> found, symmetric, none;
};

// A group whose record is absent comes back empty; the rows expecting {} rely on that.
InverseGroups missing_inverses(const std::string& body) {
  const auto records = check_missing_inverses(parse_ontology(body));
  return {testing::affected_set(records, "P13-Y"), testing::affected_set(records, "P13-S"),
          testing::affected_set(records, "P13-N")};
}

// Mirrored domain and range pairs two declared candidates under Y, and equal domain and range puts
// a property under S. A domain alone or no partner puts it under N. A property named in
// InverseObjectProperties, in either position, or declared symmetric is not a candidate. A partner
// that is not a candidate sends p to N. Undeclared properties are left out.
TEST(PitfallDomainRange, MissingInversesSortCandidatesIntoThreeGroups) {
  const struct {
    const char* name;
    std::string body;
    InverseGroups groups;
  } cases[] = {
      {"mirrored candidates find each other",
       "Declaration(ObjectProperty(:p))\nDeclaration(ObjectProperty(:q))\n"
       "ObjectPropertyDomain(:p :A)\nObjectPropertyRange(:p :B)\nObjectPropertyDomain(:q :B)\nObjectPropertyRange(:q :A)",
       {e({"p", "q"}), {}, {}}},
      {"equal domain and range", "Declaration(ObjectProperty(:r))\nObjectPropertyDomain(:r :A)\nObjectPropertyRange(:r :A)",
       {{}, e({"r"}), {}}},
      {"a domain and no range", "Declaration(ObjectProperty(:p))\nObjectPropertyDomain(:p :A)", {{}, {}, e({"p"})}},
      {"no partner", "Declaration(ObjectProperty(:p))\nObjectPropertyDomain(:p :A)\nObjectPropertyRange(:p :B)",
       {{}, {}, e({"p"})}},
      {"inverse-declared and symmetric properties are no candidates",
       "Declaration(ObjectProperty(:p))\nDeclaration(ObjectProperty(:s))\nInverseObjectProperties(:x :p)\n"
       "SymmetricObjectProperty(:s)",
       {{}, {}, {}}},
      // The partner must be a candidate itself.
      {"a mirror that already has an inverse",
       "Declaration(ObjectProperty(:p))\nDeclaration(ObjectProperty(:q))\nInverseObjectProperties(:q :z)\n"
       "ObjectPropertyDomain(:p :A)\nObjectPropertyRange(:p :B)\nObjectPropertyDomain(:q :B)\nObjectPropertyRange(:q :A)",
       {{}, {}, e({"p"})}},
      {"several classes compared as sets",
       "Declaration(ObjectProperty(:p))\nDeclaration(ObjectProperty(:q))\n"
       "ObjectPropertyDomain(:p :A)\nObjectPropertyDomain(:p :B)\nObjectPropertyRange(:p :C)\n"
       "ObjectPropertyRange(:q :B)\nObjectPropertyRange(:q ObjectIntersectionOf(:A :B))\nObjectPropertyDomain(:q :C)",
       {e({"p", "q"}), {}, {}}},
      {"undeclared properties are no candidates", "ObjectPropertyDomain(:p :A)\nObjectPropertyRange(:p :A)", {{}, {}, {}}},
  };
  // The three groups are compared one by one, so a failure shows which group differs.
  for (const auto& c : cases) {
    const auto got = missing_inverses(c.body);
    EXPECT_EQ(got.found, c.groups.found) << c.name;
    EXPECT_EQ(got.symmetric, c.groups.symmetric) << c.name;
    EXPECT_EQ(got.none, c.groups.none) << c.name;
  }
}

TEST(PitfallDomainRange, MissingInverseRecordsComeInTheOrderYSN) {
  const auto records = check_missing_inverses(parse_ontology(
      "Declaration(ObjectProperty(:n))\nDeclaration(ObjectProperty(:s))\n"
      "Declaration(ObjectProperty(:p))\nDeclaration(ObjectProperty(:q))\n"
      "ObjectPropertyDomain(:s :A)\nObjectPropertyRange(:s :A)\n"
      "ObjectPropertyDomain(:p :A)\nObjectPropertyRange(:p :B)\nObjectPropertyDomain(:q :B)\nObjectPropertyRange(:q :A)"));
  // Declared in the order n, s, p, q, the records still come as Y for p and q, S for s, and N for
  // n, which has neither domain nor range.
  EXPECT_EQ(testing::ids_of(records), (std::vector<std::string>{"P13-Y", "P13-S", "P13-N"}));
}

}  // namespace
}  // namespace tavoro
