// The W3C RDF/XML test suite run as data: every test of a folder's manifest.tsv, with its outcome.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace rdf {

struct ConformanceOutcome {
  std::string name;
  bool passed = false;
  std::string detail;  // why it failed; empty when it passed
};

struct ConformanceReport {
  std::vector<ConformanceOutcome> outcomes;
  std::size_t passed = 0;
  std::size_t failed = 0;
};

// Runs the manifest of `folder` (columns name, type, action, result, base, ...): a TestXMLEval passes when the
// action parses to a graph isomorphic to the result file, a TestXMLNegativeSyntax when parsing fails with a
// "Parsing Error: " message. Fails only when the manifest cannot be read.
std::expected<ConformanceReport, std::string> run_rdfxml_conformance(const std::filesystem::path& folder);

}  // namespace rdf
