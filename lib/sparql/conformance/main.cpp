// sparql-conformance [--rdfxml] FOLDER: runs the SPARQL query test suites of FOLDER (corpus/w3c/sparql) and prints
// the counts; --rdfxml loads each test's data from its RDF/XML copy instead of N-Triples.
#include <iostream>
#include <string_view>

#include "sparql/conformance/runner.hpp"

int main(int argc, char** argv) {
  sparql::conformance::SuiteOptions options;
  const char* folder = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--rdfxml") options.rdf_xml_data = true;
    else if (!folder) folder = argv[i];
    else folder = nullptr, i = argc;
  }
  if (!folder) {
    std::cerr << "usage: sparql-conformance [--rdfxml] SPARQL_TEST_FOLDER\n";
    return 2;
  }
  std::string error;
  auto report = sparql::conformance::run_suite(folder, &error, options);
  if (!error.empty()) {
    std::cerr << error << "\n";
    return 2;
  }
  sparql::conformance::print_report(report, std::cout);
  return report.total.failed == 0 ? 0 : 1;
}
