// rdfxml-conformance FOLDER: runs the W3C RDF/XML tests listed in FOLDER/manifest.tsv; prints each failure, then
// "N passed, M failed" as the last line; exits 1 when a test failed, 2 when the manifest cannot be read.
#include <fmt/format.h>

#include "rdf/conformance.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    fmt::print(stderr, "usage: rdfxml-conformance RDF_XML_TEST_FOLDER\n");
    return 2;
  }
  auto report = rdf::run_rdfxml_conformance(argv[1]);
  if (!report) {
    fmt::print(stderr, "{}\n", report.error());
    return 2;
  }
  for (const auto& o : report->outcomes) {
    if (!o.passed) fmt::print("FAIL {}: {}\n", o.name, o.detail);
  }
  fmt::print("{} passed, {} failed\n", report->passed, report->failed);
  return report->failed == 0 ? 0 : 1;
}
