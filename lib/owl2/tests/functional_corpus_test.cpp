// The corpus: every functional-syntax file parses, has the reference number of axioms, and survives a round trip
// (read, write, read gives equal components and prefixes; writing again gives the same bytes).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "functional_support.hpp"

namespace owl2 {
namespace {

// Reads `text`, checks the round trip, and returns the number of axioms (or a failure).
::testing::AssertionResult round_trip(const std::string& name, const std::string& text, std::size_t* axioms) {
  IriCache cache;
  auto first = read_functional_syntax(text, cache);
  if (!first) return ::testing::AssertionFailure() << name << ": " << first.error().display();
  *axioms = testing::axiom_count(first->components);
  std::string written = testing::write_document(*first);
  IriCache other;
  auto second = read_functional_syntax(written, other);
  if (!second) return ::testing::AssertionFailure() << name << " as written: " << second.error().display();
  if (second->components != first->components)
    return ::testing::AssertionFailure() << name << ": the re-read components differ";
  if (second->prefixes != first->prefixes) return ::testing::AssertionFailure() << name << ": the prefixes differ";
  if (testing::write_document(*second) != written)
    return ::testing::AssertionFailure() << name << ": writing the re-read document gives other bytes";
  return ::testing::AssertionSuccess();
}

struct OntologyFile {
  const char* path;
  std::size_t axioms;  // as counted by a reference OWL library
};

class FunctionalCorpus : public ::testing::TestWithParam<OntologyFile> {};

TEST_P(FunctionalCorpus, ParsesWithReferenceCountAndRoundTrips) {
  const auto& file = GetParam();
  std::string text = testing::corpus_text(file.path);
  ASSERT_FALSE(text.empty()) << file.path;
  std::size_t axioms = 0;
  ASSERT_TRUE(round_trip(file.path, text, &axioms));
  EXPECT_EQ(axioms, file.axioms) << file.path;
}

INSTANTIATE_TEST_SUITE_P(Ontologies, FunctionalCorpus,
                         ::testing::Values(OntologyFile{"ontologies/pizza.fss.owl", 939},
                                           OntologyFile{"ontologies/bfo-core.ofn", 602},
                                           OntologyFile{"ontologies/ro-edit.owl", 5270},
                                           OntologyFile{"ontologies/cl-edit.owl", 26374},
                                           OntologyFile{"ontologies/galen-el.ofn.gz", 60633},
                                           // one declaration per class, 35,666 SubClassOf and 266 EquivalentClasses
                                           OntologyFile{"ontologies/galen-el.taxonomy.ofn.gz", 23136 + 35666 + 266}),
                         [](const auto& info) {
                           std::string n = info.param.path;
                           n = n.substr(n.find('/') + 1);
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

std::vector<std::string> split(const std::string& line, char sep) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, sep)) out.push_back(field);
  if (!line.empty() && line.back() == sep) out.emplace_back();
  return out;
}

// The W3C conformance cases: each premise.ofn with a reference count has exactly that many axioms; every
// functional-syntax document of the suite parses and round-trips.
TEST(FunctionalCorpusConformance, EveryDocumentParsesWithReferenceCounts) {
  std::ifstream in(testing::corpus_path("owl2-wg/cases.tsv"));
  ASSERT_TRUE(in);
  std::string line;
  std::getline(in, line);
  auto header = split(line, '\t');
  auto column = [&](const char* name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  const std::size_t folder = column("folder"), premise = column("has_premise_ofn"),
                    conclusion = column("has_conclusion_ofn"), nonconclusion = column("has_nonconclusion_ofn"),
                    count = column("owlapi_axioms_ofn");
  ASSERT_LT(count, header.size());
  std::size_t counted = 0, documents = 0;
  while (std::getline(in, line)) {
    auto row = split(line, '\t');
    ASSERT_GT(row.size(), count) << line;
    const std::string dir = "owl2-wg/" + row[folder] + "/";
    struct Doc {
      std::size_t has;
      const char* name;
    } docs[] = {{premise, "premise.ofn"}, {conclusion, "conclusion.ofn"}, {nonconclusion, "nonconclusion.ofn"}};
    for (const auto& d : docs) {
      if (row[d.has] != "true") continue;
      std::size_t axioms = 0;
      EXPECT_TRUE(round_trip(dir + d.name, testing::read_text(testing::corpus_path(dir + d.name)), &axioms));
      ++documents;
      if (d.has == premise && !row[count].empty()) {
        EXPECT_EQ(axioms, std::stoul(row[count])) << dir << d.name;
        ++counted;
      }
    }
  }
  // The table lists 86 + 20 + 3 functional-syntax documents, 86 of them premises with a reference count.
  EXPECT_EQ(documents, 109u);
  EXPECT_EQ(counted, 86u);
}

}  // namespace
}  // namespace owl2
