/*
 * Runs an RDF/XML test suite described by a tab-separated manifest. Each row is dispatched by its
 * type column to an evaluation check or a negative-syntax check, and each check returns an empty
 * string on success or a reason on failure. The driver turns that string into the outcome's passed
 * flag and the report's counters, so any returned reason counts as a failure, including an
 * unreadable file or an unknown type.
 */
#include "rdf/conformance.hpp"

#include <fmt/format.h>

#include <fstream>
#include <sstream>

#include "rdf/isomorphism.hpp"
#include "rdf/ntriples.hpp"
#include "rdf/rdfxml_parser.hpp"

namespace rdf {
namespace {

std::expected<std::string, std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(fmt::format("cannot open {}", path.string()));
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Keeps empty fields and always yields at least one: "a\t\tb" gives "a", "", "b", and a trailing
// tab gives a trailing empty field.
std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return out;
    start = tab + 1;
  }
}

std::string run_eval(const std::filesystem::path& folder, const std::string& action, const std::string& result,
                     const std::string& base) {
  auto input = read_file(folder / action);
  if (!input) return input.error();
  auto expected_text = read_file(folder / result);
  if (!expected_text) return expected_text.error();
  // The result file is parsed before the input, so a broken result file is reported under its own
  // message rather than as a parse failure of the test.
  auto expected = parse_ntriples_triples(*expected_text);
  if (!expected) return "expected result does not parse: " + expected.error().display();
  auto got = parse_rdf_xml_triples(*input, base);
  if (!got) return got.error().display();
  if (!are_isomorphic(*got, *expected)) {
    std::string detail = fmt::format("graph differs: {} triples read, {} expected", got->size(), expected->size());
    for (const RdfTriple& t : *got) detail += "\n  got: " + to_ntriples(t);
    return detail;
  }
  return {};
}

std::string run_negative(const std::filesystem::path& folder, const std::string& action, const std::string& base) {
  auto input = read_file(folder / action);
  if (!input) return input.error();
  auto got = parse_rdf_xml_triples(*input, base);
  if (got) return fmt::format("accepted, {} triples", got->size());
  // A failure with any other message still fails the test, so the kind of error is checked as well
  // as the fact that parsing stopped.
  if (!got.error().display().starts_with("Parsing Error: ")) return "unexpected message: " + got.error().display();
  return {};
}

}  // namespace

std::expected<ConformanceReport, std::string> run_rdfxml_conformance(const std::filesystem::path& folder) {
  std::ifstream manifest(folder / "manifest.tsv");
  if (!manifest) return std::unexpected(fmt::format("cannot open {}", (folder / "manifest.tsv").string()));
  ConformanceReport report;
  std::string line;
  // The header is read and discarded, and blank lines below it are skipped.
  std::getline(manifest, line);  // header
  while (std::getline(manifest, line)) {
    if (line.empty()) continue;
    std::vector<std::string> col = split_tabs(line);
    // A short row ends the whole run with an error instead of recording an outcome, and the
    // outcomes collected so far are not returned.
    if (col.size() < 5) return std::unexpected(fmt::format("manifest line has {} columns: {}", col.size(), line));
    ConformanceOutcome outcome;
    outcome.name = col[0];
    if (col[1] == "TestXMLEval") {
      outcome.detail = run_eval(folder, col[2], col[3], col[4]);
    } else if (col[1] == "TestXMLNegativeSyntax") {
      outcome.detail = run_negative(folder, col[2], col[4]);
    } else {
      outcome.detail = "unknown test type " + col[1];
    }
    outcome.passed = outcome.detail.empty();
    // Picks which counter to bump through a reference, so passed plus failed always equals the
    // number of outcomes.
    ++(outcome.passed ? report.passed : report.failed);
    report.outcomes.push_back(std::move(outcome));
  }
  return report;
}

}  // namespace rdf
