// The whole scan: every row of the fixed order runs the check of its gate id, the catalogue and the test_pitfalls
// description name exactly those checks, and a corpus file gives the same report whatever order its components
// are visited in.
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "pitfalls/catalogue.hpp"
#include "pitfalls/scan.hpp"
#include "pitfalls_check_rows.hpp"
#include "pitfalls_support.hpp"
#include "tools/catalogue.hpp"

namespace tavoro {
namespace {

// Two ontologies that between them make every check of these files fire: the first has an ontology IRI with a file
// extension, the second none.
std::vector<owl2::ComponentSet> firing_fixtures() {
  const std::string axioms =
      "Declaration(Class(:Person)) Declaration(Class(:Has_Part)) Declaration(Class(:OtherThing)) "
      "Declaration(Class(:C)) AnnotationAssertion(rdfs:label :C \"Dog\") AnnotationAssertion(rdfs:comment :C \"dog\") "
      "SubClassOf(:A ObjectSomeValuesFrom(:p :A)) "
      "Declaration(Class(:Dog)) Declaration(Class(<http://y.org/dog>)) EquivalentClasses(:Dog :HotDog) "
      "Declaration(Class(:L1)) Declaration(Class(:L2)) AnnotationAssertion(rdfs:label :L1 \"same\") "
      "AnnotationAssertion(rdfs:label :L2 \"Same\") "
      "ObjectPropertyDomain(:p :A) ObjectPropertyDomain(:p :B) InverseObjectProperties(:q :q) "
      "SymmetricObjectProperty(:q) EquivalentObjectProperties(:p :r) SymmetricObjectProperty(:s) "
      "TransitiveObjectProperty(:s) ObjectPropertyDomain(:s :A) ObjectPropertyRange(:s :B)";
  std::vector<owl2::ComponentSet> sets;
  sets.push_back(testing::fixture(axioms, "<http://x.org/onto.owl>"));
  sets.push_back(testing::fixture(axioms, ""));
  owl2::IriCache cache;
  owl2::SubObjectPropertyOf chain{owl2::ObjectPropertyChain{{owl2::ObjectProperty{owl2::make_iri(cache, testing::x("p"))}}},
                                  owl2::ObjectProperty{owl2::make_iri(cache, testing::x("t"))}};
  owl2::insert_component(sets[0], {std::move(chain), {}});
  return sets;
}

TEST(PitfallWholeScan, EveryRowRunsTheCheckOfItsGate) {
  const auto fixtures = firing_fixtures();
  for (const auto& row : pitfall_checks()) {
    SCOPED_TRACE(row.gate_id);
    ASSERT_NE(row.run, nullptr);
    const std::optional<PitfallIdSet> only{PitfallIdSet{std::string(row.gate_id)}};
    std::size_t records = 0;
    for (const auto& set : fixtures) {
      for (const auto& r : scan_pitfalls(set, only).pitfalls) {
        EXPECT_TRUE(r.id.starts_with(row.gate_id)) << r.id;
        ++records;
      }
    }
    // The checks from P19 on each fire on one of the fixtures (the first eleven have a fixture of their own).
    if (row.gate_id >= "P19") {
      EXPECT_GT(records, 0u);
    }
  }
}

TEST(PitfallWholeScan, CatalogueAndToolDescriptionNameTheChecksThatRun) {
  std::vector<std::string> gates;
  for (const auto& row : pitfall_checks()) gates.emplace_back(row.gate_id);
  EXPECT_EQ(gates.size(), 31u);
  EXPECT_TRUE(std::is_sorted(gates.begin(), gates.end()));
  EXPECT_EQ(std::set<std::string>(gates.begin(), gates.end()).size(), gates.size());

  // Every catalogue row belongs to a gate, in the same order, and every gate has its rows.
  std::vector<std::string> catalogue_gates;
  for (const auto& entry : pitfall_catalogue()) {
    const std::string gate(entry.id.substr(0, 3));
    if (catalogue_gates.empty() || catalogue_gates.back() != gate) catalogue_gates.push_back(gate);
  }
  EXPECT_EQ(catalogue_gates, gates);

  // The tool's description lists the same ids, in the same order.
  std::string description;
  for (const auto& tool : tool_definitions()) {
    if (tool.name == "test_pitfalls") description = tool.description.value_or("");
  }
  const std::regex id(R"(\bP\d\d\b)");
  std::vector<std::string> described;
  for (auto it = std::sregex_iterator(description.begin(), description.end(), id); it != std::sregex_iterator(); ++it)
    described.push_back(it->str());
  EXPECT_EQ(described, gates);
  EXPECT_NE(description.find("31 checks"), std::string::npos);
}

// The records with their affected elements sorted: what must not change between two runs.
std::vector<PitfallRecord> canonical(PitfallReport report) {
  for (auto& r : report.pitfalls) std::sort(r.affected_elements.begin(), r.affected_elements.end());
  return std::move(report.pitfalls);
}

bool same_records(const std::vector<PitfallRecord>& a, const std::vector<PitfallRecord>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].id != b[i].id || a[i].title != b[i].title || a[i].description != b[i].description ||
        a[i].importance != b[i].importance || a[i].affected_elements != b[i].affected_elements ||
        a[i].num_affected_elements != b[i].num_affected_elements) {
      ADD_FAILURE() << "record " << a[i].id << " differs from " << b[i].id;
      return false;
    }
  }
  return true;
}

TEST(PitfallWholeScan, CorpusReportsDoNotDependOnTheWalkOrder) {
  for (const char* name : {"bfo-core.ofn", "bfo-core.owl", "cl-edit.owl", "galen-el.ofn.gz", "galen-el.rdf.gz",
                           "galen-el.taxonomy.ofn.gz", "iao.owl", "obi-edit.owl", "pato-base.owl", "pizza.fss.owl",
                           "pizza.owl", "ro-edit.owl", "ro.owl"}) {
    SCOPED_TRACE(name);
    const auto set = testing::corpus_ontology(name);
    ASSERT_FALSE(set.empty());
    const PitfallReport first = scan_pitfalls(set, std::nullopt);
    EXPECT_FALSE(first.pitfalls.empty());
    std::uint64_t total = 0;
    for (const auto& r : first.pitfalls) total += std::max<std::uint64_t>(r.num_affected_elements, 1);
    EXPECT_EQ(first.summary.total_pitfall_instances, total);
    const PitfallReport second = scan_pitfalls(testing::reordered(set, 7), std::nullopt);
    EXPECT_TRUE(same_records(canonical(first), canonical(second)));
    EXPECT_EQ(first.summary.num_classes, second.summary.num_classes);
  }
}

}  // namespace
}  // namespace tavoro
