// Shared by the quality tests: evaluating a small functional-syntax ontology, and comparing report texts apart
// from the member orders that the report leaves open.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "owl2/functional.hpp"
#include "quality/evaluate_quality.hpp"

namespace tavoro::quality::testing {

// The components of an ontology with the prefix ":" for http://x/ and `body` between its parentheses.
inline owl2::ComponentSet small_ontology(const std::string& body) {
  owl2::IriCache cache;
  auto doc = owl2::read_functional_syntax(
      "Prefix(:=<http://x/>)\nPrefix(rdfs:=<http://www.w3.org/2000/01/rdf-schema#>)\nOntology(<http://x/o>\n" +
          body + "\n)\n",
      cache);
  if (!doc) {
    ADD_FAILURE() << doc.error().display() << " in " << body;
    return {};
  }
  return std::move(doc->components);
}

// The report with each "subcharacteristics" object's members sorted by name, written by nlohmann's writer: two
// reports are the same apart from the open orders exactly when these texts are equal.
inline std::string canonical_report(const std::string& text) {
  auto report = nlohmann::ordered_json::parse(text);
  for (auto& [name, characteristic] : report.at("model").items()) {
    if (!characteristic.is_object()) continue;
    auto& subs = characteristic.at("subcharacteristics");
    std::vector<std::string> names;
    for (const auto& member : subs.items()) names.push_back(member.key());
    std::sort(names.begin(), names.end());
    nlohmann::ordered_json sorted = nlohmann::ordered_json::object();
    for (const auto& n : names) sorted[n] = subs.at(n);
    subs = std::move(sorted);
  }
  return report.dump(2);
}

}  // namespace tavoro::quality::testing
