// Tables of rows for the property, naming text, definition, declaration and header checks: functional-syntax axioms
// parsed into a component set, and the affected elements of a check's record compared without their order.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "owl2/functional.hpp"
#include "owl2/rdf_xml.hpp"
#include "pitfalls/report.hpp"
#include "pitfalls/scan.hpp"
#include "test_support.hpp"

namespace tavoro::testing {

// The namespace of the default prefix in every fixture: ":A" is "http://x.org/A".
inline constexpr std::string_view fixture_ns = "http://x.org/";

inline std::string x(std::string_view local) { return std::string(fixture_ns) + std::string(local); }

// The components of an ontology with the given header IRI text (empty for none) and axioms; the prefixes :, dc,
// dcterms and schema are declared.
inline owl2::ComponentSet fixture(std::string_view axioms, std::string_view ontology_iri = "<http://x.org/onto>") {
  std::string text = "Prefix(:=<http://x.org/>)\n"
                     "Prefix(dc:=<http://purl.org/dc/elements/1.1/>)\n"
                     "Prefix(dcterms:=<http://purl.org/dc/terms/>)\n"
                     "Prefix(schema:=<http://schema.org/>)\n"
                     "Ontology(";
  text += ontology_iri;
  text += "\n";
  text += axioms;
  text += "\n)\n";
  owl2::IriCache cache;
  auto doc = owl2::read_functional_syntax(text, cache);
  if (!doc) {
    ADD_FAILURE() << "fixture does not parse: " << text;
    return {};
  }
  return std::move(doc->components);
}

// The affected elements of the one record with `id`, sorted (repeats kept); nothing when no record has that id.
// Fails the test when the record's count disagrees with its list or when the id occurs twice.
inline std::optional<std::vector<std::string>> sorted_affected(const std::vector<PitfallRecord>& records,
                                                               std::string_view id) {
  std::optional<std::vector<std::string>> found;
  for (const auto& r : records) {
    if (r.id != id) continue;
    EXPECT_FALSE(found) << "two records " << id;
    EXPECT_EQ(r.num_affected_elements, r.affected_elements.size()) << id;
    found = r.affected_elements;
    std::sort(found->begin(), found->end());
  }
  return found;
}

// The expected list, sorted, with each name taken as a local name in the fixture namespace unless it holds ':'.
inline std::vector<std::string> expected_iris(std::vector<std::string> names) {
  for (auto& n : names) {
    if (n.find(':') == std::string::npos) n = x(n);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The components of ontologies/NAME of the corpus (functional syntax or RDF/XML; a .gz file is unpacked first).
inline owl2::ComponentSet corpus_ontology(const std::string& name) {
  std::filesystem::path path = corpus("ontologies/" + name);
  if (name.ends_with(".gz")) path = gunzip_corpus("ontologies/" + name, std::filesystem::path(TAVORO_TEST_TMP) / "corpus");
  const std::string text = read_text(path);
  owl2::IriCache cache;
  const auto start = text.find_first_not_of(" \t\r\n");
  if (start != std::string::npos && text[start] != '<') {
    auto doc = owl2::read_functional_syntax(text, cache);
    if (doc) return std::move(doc->components);
    ADD_FAILURE() << name << ": " << doc.error().display();
    return {};
  }
  auto set = owl2::read_rdf_xml(text, cache);
  if (set) return std::move(*set);
  ADD_FAILURE() << name << ": " << set.error().display();
  return {};
}

// One fixture run through one check: the record it must make (`affected`, as for expected_iris) or none.
struct CheckRow {
  std::string name;
  PitfallCheckFunction check;
  std::string id;
  std::string axioms;
  std::optional<std::vector<std::string>> affected;
};

inline void expect_check_rows(const std::vector<CheckRow>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto records = c.check(fixture(c.axioms));
    for (const auto& r : records) EXPECT_EQ(r.id, c.id);
    const auto affected = sorted_affected(records, c.id);
    if (!c.affected) {
      EXPECT_FALSE(affected) << "unexpected record";
    } else if (!affected) {
      ADD_FAILURE() << "no record";
    } else {
      EXPECT_EQ(*affected, expected_iris(*c.affected));
    }
  }
}

}  // namespace tavoro::testing
