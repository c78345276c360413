// The W3C SPARQL query test suites run as data: a TSV manifest, N-Triples data and JSON expected results.
#pragma once

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace sparql::conformance {

enum class Outcome { Pass, Fail, Skip };

struct TestResult {
  std::string suite;   // sparql10 or sparql11
  std::string folder;  // e.g. aggregates
  std::string name;
  bool syntax = false;  // a syntax test rather than an evaluation test
  Outcome outcome = Outcome::Skip;
  std::string reason;  // why it failed or was skipped
};

struct Counts {
  int passed = 0;
  int failed = 0;
  int skipped = 0;
};

struct Report {
  std::vector<TestResult> tests;
  std::map<std::string, Counts> by_folder;  // "suite/folder"
  Counts syntax;
  Counts evaluation;
  Counts total;
};

struct SuiteOptions {
  // Load each test's data from its RDF/XML copy through load_rdf_xml_into_store instead of from N-Triples.
  bool rdf_xml_data = false;
};

// Runs every test of `sparql_dir`/manifest.tsv. Tests that need named graphs or FROM clauses are skipped.
// A manifest that cannot be read gives a report with no tests and `error` set.
Report run_suite(const std::filesystem::path& sparql_dir, std::string* error = nullptr,
                 const SuiteOptions& options = {});

// Counts by folder, the failures grouped by reason, and last the line "N passed, M failed, K skipped".
void print_report(const Report& report, std::ostream& out);

}  // namespace sparql::conformance
