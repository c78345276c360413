// The whole scan: the gate over the requested ids, the record order, the summary, and reports that depend only on
// the ontology, not on the order in which its components are walked.
#include <gtest/gtest.h>

#include "ontology/manager.hpp"
#include "pitfalls/scan.hpp"
#include "pitfalls_support.hpp"
#include "tools/functions.hpp"

namespace tavoro {
namespace {

using testing::parse_ontology;

// An ontology on which every check of the first eleven makes at least one record.
constexpr const char* kEveryCheckFires =
    "Declaration(Class(:Car))\nDeclaration(Class(:Automobile))\nEquivalentClasses(:Car :Automobile)\n"
    "Declaration(ObjectProperty(:isA))\n"
    "Declaration(Class(:Lonely))\n"
    "Declaration(ObjectProperty(:p))\nDeclaration(ObjectProperty(:q))\nInverseObjectProperties(:p :q)\n"
    "ObjectPropertyDomain(:p :A)\nObjectPropertyRange(:p :B)\nObjectPropertyDomain(:q :B)\nObjectPropertyRange(:q :C)\n"
    "SubClassOf(:A :B)\nSubClassOf(:B :A)\n"
    "Declaration(Class(:SaltAndPepper))\nAnnotationAssertion(rdfs:label :Car \"car\")\n"
    "AnnotationAssertion(rdfs:comment :Automobile \"a vehicle\")\n"
    "Declaration(ObjectProperty(:has_part))\nDeclaration(ObjectProperty(:hasPart))\n"
    "Declaration(ObjectProperty(:r))\nObjectPropertyDomain(:r :A)\nObjectPropertyRange(:r :A)\n"
    "Declaration(ObjectProperty(:s))\nObjectPropertyDomain(:s :A)\nObjectPropertyRange(:s :B)\n"
    "Declaration(ObjectProperty(:t))\nObjectPropertyDomain(:t :B)\nObjectPropertyRange(:t :A)\n";

// This is the order in which scan_pitfalls writes records; requesting P08 or P13 expands to their
// three sub-ids each.
const std::vector<std::string> kAllIds = {"P02", "P03", "P04", "P05", "P06", "P07", "P08-A", "P08-L", "P08-C",
                                          "P10", "P11", "P12", "P13-Y", "P13-S", "P13-N"};

// This parses comma-separated id text into a set. The optional it returns always holds a value,
// unlike the std::nullopt passed in later tests.
std::optional<PitfallIdSet> ids(const std::string& text) {
  PitfallIdSet set;
  parse_pitfall_ids(text, set);
  return set;
}

// Requesting every base id over kEveryCheckFires yields exactly one record per sub-id, in the
// order of kAllIds.
TEST(PitfallScan, EveryCheckFiresInTheFixedOrder) {
  const auto report =
      scan_pitfalls(parse_ontology(kEveryCheckFires), ids("P02,P03,P04,P05,P06,P07,P08,P10,P11,P12,P13"));
  EXPECT_EQ(testing::ids_of(report.pitfalls), kAllIds);
}

TEST(PitfallScan, TheGateRunsExactlyTheRequestedChecks) {
  const auto components = parse_ontology(kEveryCheckFires);
  // Ids match without regard to case or surrounding white space, including U+00A0 and U+2003, and
  // a trailing comma is ignored. A sub-id such as P08-A, or an unknown id, selects nothing.
  const struct {
    const char* pitfalls;
    std::vector<std::string> records;
  } cases[] = {
      {"p02, P10", {"P02", "P10"}},
      {"P10,P02", {"P02", "P10"}},  // the fixed order, not the order asked
      {"P02,", {"P02"}},
      {"", {}},
      {"P08", {"P08-A", "P08-L", "P08-C"}},
      {"P08-A", {}},
      {"\u00A0p13\u2003", {"P13-Y", "P13-S", "P13-N"}},
      {"P09,P99,nonsense", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(testing::ids_of(scan_pitfalls(components, ids(c.pitfalls)).pitfalls), c.records) << c.pitfalls;
}

TEST(PitfallScan, TotalCountsEveryRecordAtLeastOnce) {
  const auto components = parse_ontology(kEveryCheckFires);
  const auto report = scan_pitfalls(components, ids("P10,P06"));
  ASSERT_EQ(report.pitfalls.size(), 2u);
  // The total is 2 + 1 = 3: P06 contributes its two elements, and P10, which has no elements,
  // still counts once.
  EXPECT_EQ(report.summary.total_pitfall_instances, 3u);  // P06 with A and B, P10 with none
  // Only declared classes are counted: Car, Automobile, Lonely and SaltAndPepper, but not A, B or
  // C.
  EXPECT_EQ(report.summary.num_classes, 4u);
  // The eight declared object properties are isA, p, q, has_part, hasPart, r, s and t.
  EXPECT_EQ(report.summary.num_object_properties, 8u);
  // An empty id text runs no checks, but the summary still counts the ontology's classes and
  // properties.
  const auto none = scan_pitfalls(components, ids(""));
  EXPECT_EQ(none.summary.total_pitfall_instances, 0u);
  EXPECT_EQ(none.summary.num_classes, 4u);  // the counts cover the ontology whichever checks ran
}

TEST(PitfallScan, AnEmptyOntologyHasNoRecordsOfTheseChecksAndZeroCounts) {
  // With std::nullopt and an empty ontology, none of these ids may produce a record.
  const auto report = scan_pitfalls(parse_ontology(""), std::nullopt);
  for (const auto& id : kAllIds) EXPECT_EQ(testing::find_record(report.pitfalls, id), nullptr) << id;
  EXPECT_EQ(report.summary.num_classes, 0u);
  EXPECT_EQ(report.summary.num_object_properties, 0u);
  EXPECT_EQ(report.summary.num_data_properties, 0u);
}

TEST(PitfallScan, TheReportDependsOnlyOnTheOntology) {
  // Cycles, inverses with several domain and range axioms, synonyms and unconnected elements, whose results the walk
  // order could change.
  const auto components = parse_ontology(
      std::string(kEveryCheckFires) +
      "SubClassOf(:X :Y)\nSubClassOf(:Y :Z)\nSubClassOf(:Z :X)\nSubClassOf(:X :W)\nSubClassOf(:W :V)\n"
      "InverseObjectProperties(:u :v)\nObjectPropertyDomain(:u :A)\nObjectPropertyDomain(:u :B)\n"
      "ObjectPropertyRange(:v :B)\nObjectPropertyRange(:v :A)\nObjectPropertyRange(:u :C)\nObjectPropertyDomain(:v :C)\n"
      "Declaration(ObjectProperty(:m))\nDeclaration(ObjectProperty(:n))\n"
      "ObjectPropertyDomain(:m :D)\nObjectPropertyDomain(:m :E)\nObjectPropertyRange(:m :F)\n"
      "ObjectPropertyRange(:n :E)\nObjectPropertyRange(:n :D)\nObjectPropertyDomain(:n :F)\n"
      "EquivalentClasses(:K :L :M)\nDeclaration(Class(:K))\nDeclaration(Class(:L))\n");
  const auto first = scan_pitfalls(components, std::nullopt);
  // A and B form one cycle, and X, Y and Z form another; W and V hang off the second cycle and are
  // not listed.
  EXPECT_EQ(testing::affected_set(first.pitfalls, "P06"), testing::e({"A", "B", "X", "Y", "Z"}));
  // p's domain A and range B do not mirror q's domain B and range C. The domains and ranges of u
  // and v do mirror each other once taken as sets, so u and v are not listed.
  EXPECT_EQ(testing::find_record(first.pitfalls, "P05")->affected_elements.size(), 2u);  // p and q, not u and v
  // s and t, and m and n, have domains and ranges that mirror each other as sets with no inverse
  // axiom; r, with A on both sides, is not listed.
  EXPECT_EQ(testing::affected_set(first.pitfalls, "P13-Y"), testing::e({"m", "n", "s", "t"}));
  // Each seed shuffles the same components. Every shuffle must give the same record ids in the
  // same order and the same total.
  for (unsigned seed = 1; seed <= 10; ++seed) {
    const auto again = scan_pitfalls(testing::reordered(components, seed), std::nullopt);
    ASSERT_EQ(testing::ids_of(again.pitfalls), testing::ids_of(first.pitfalls)) << seed;
    // Element order inside a record may follow the walk order, so affected elements are compared
    // as sorted lists.
    for (const auto& record : first.pitfalls)
      EXPECT_EQ(testing::affected_set(again.pitfalls, record.id), testing::sorted(record.affected_elements))
          << record.id << " seed " << seed;
    EXPECT_EQ(again.summary.total_pitfall_instances, first.summary.total_pitfall_instances);
  }
}

}  // namespace
}  // namespace tavoro
