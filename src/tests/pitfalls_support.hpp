// Fixtures for the pitfall scanner's tests: small functional-syntax ontologies parsed into component sets, and
// record lookups that compare affected elements as sets.
#pragma once

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "owl2/functional.hpp"
#include "pitfalls/report.hpp"

namespace tavoro::testing {

// The components of an ontology whose body (the axioms) is `body`; the prefix ':' stands for <http://e/>, and the
// prefix 'o:' for <http://other/>.
inline owl2::ComponentSet parse_ontology(const std::string& body) {
  static owl2::IriCache cache;
  const std::string text = "Prefix(:=<http://e/>)\nPrefix(o:=<http://other/>)\nOntology(\n" + body + "\n)\n";
  auto doc = owl2::read_functional_syntax(text, cache);
  EXPECT_TRUE(doc) << doc.error().display() << "\n" << text;
  if (!doc) return {};
  return std::move(doc->components);
}

// The same components inserted into a fresh set in a shuffled order and with a different table size, so that a walk
// visits them in another order.
inline owl2::ComponentSet reordered(const owl2::ComponentSet& components, unsigned seed) {
  std::vector<owl2::AnnotatedComponent> items(components.begin(), components.end());
  std::mt19937 random(seed);
  std::shuffle(items.begin(), items.end(), random);
  owl2::ComponentSet out;
  out.reserve(items.size() * (seed % 5 + 2) + 37);
  for (auto& item : items) out.insert(std::move(item));
  return out;
}

inline std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The record with `id`, if the list holds one.
inline const PitfallRecord* find_record(const std::vector<PitfallRecord>& records, const std::string& id) {
  for (const auto& r : records)
    if (r.id == id) return &r;
  return nullptr;
}

// The affected elements of the record `id`, sorted; empty when there is no such record.
inline std::vector<std::string> affected_set(const std::vector<PitfallRecord>& records, const std::string& id) {
  const auto* r = find_record(records, id);
  return r == nullptr ? std::vector<std::string>{} : sorted(r->affected_elements);
}

inline std::vector<std::string> ids_of(const std::vector<PitfallRecord>& records) {
  std::vector<std::string> out;
  for (const auto& r : records) out.push_back(r.id);
  return out;
}

// Prefixes a list of local names with the fixture namespace.
inline std::vector<std::string> e(std::initializer_list<const char*> names) {
  std::vector<std::string> out;
  for (const char* n : names) out.push_back(std::string("http://e/") + n);
  return sorted(out);
}

// One fixture for one check: the ontology body and the affected elements of the record `id` as a sorted list
// (repeats kept); an empty list means the check must make no record of that id.
struct CheckCase {
  const char* name;
  std::string body;
  std::vector<std::string> affected;
};

template <class Check>
void expect_check_cases(Check check, const std::string& id, std::initializer_list<CheckCase> cases) {
  for (const auto& c : cases) {
    const auto records = check(parse_ontology(c.body));
    const auto* record = find_record(records, id);
    if (c.affected.empty()) {
      EXPECT_EQ(record, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(record, nullptr) << c.name;
    EXPECT_EQ(sorted(record->affected_elements), sorted(c.affected)) << c.name;
    EXPECT_EQ(record->num_affected_elements, record->affected_elements.size()) << c.name;
  }
}

}  // namespace tavoro::testing
