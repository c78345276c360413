/*
 * Runs the SPARQL conformance tests listed in a tab-separated manifest and counts passes, failures
 * and skips. run_suite names the columns from the header line, builds a ManifestRow from each
 * later line and hands it to run_test. It then adds the outcome to three counts: the test's
 * suite/folder, its kind (syntax or evaluation) and the total. run_test only parses the query of a
 * syntax test; an evaluation test loads its data into a fresh memory store, evaluates the query
 * and compares the result with the expected JSON (a boolean, solutions or a graph). Solutions are
 * compared after canonical() rewrites both sides, with blank nodes paired by RowMatcher's search;
 * print_report then writes the counts and the failures grouped by reason.
 */
#include "sparql/conformance/runner.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <unordered_map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "rdf/isomorphism.hpp"
#include "rdf/ntriples.hpp"
#include "sparql/sparql.hpp"

namespace sparql::conformance {
namespace {

// Prefixed to each row's "base" column to give the base IRI that queries are parsed with.
constexpr std::string_view suite_root = "https://w3c.github.io/rdf-tests/";

// One manifest line keyed by the header's column names; operator[] gives a shared empty string for
// a column the line lacks, so callers need no presence check.
struct ManifestRow {
  std::unordered_map<std::string, std::string> fields;
  const std::string& operator[](const std::string& k) const {
    static const std::string empty;
    auto it = fields.find(k);
    return it == fields.end() ? empty : it->second;
  }
};

// Keeps empty fields: "a  b" split on ' ' gives "a", "", "b", and an empty input gives one empty
// string; callers skip the empty ones where that matters.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

// Reads in binary mode, so bytes come through untranslated; false only when the file cannot be
// opened.
bool read_file(const std::filesystem::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

// Whole-word match in a space-separated list, so a token only matches an entry equal to it, not
// one that merely contains it.
bool has_token(const std::string& list, std::string_view token) {
  for (const auto& t : split(list, ' '))
    if (t == token) return true;
  return false;
}

// ---- results as comparable values -----------------------------------------------------------------------------

using Row = std::vector<std::pair<std::string, RdfTerm>>;  // bound variables, sorted by name

// The expected results come from several implementations that wrote numbers in different lexical forms ("2.0" and
// "2" for one decimal) and language tags in either case; both sides are brought to one form before comparing.
RdfTerm canonical(RdfTerm t) {
  // Only literals are rewritten; IRIs and blank nodes come back unchanged.
  if (!t.is_literal()) return t;
  // Language tags compare case-insensitively this way: "en-US" becomes "en-us".
  for (auto& c : t.language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const std::string xsd = "http://www.w3.org/2001/XMLSchema#";
  if (!t.datatype.starts_with(xsd)) return t;
  std::string_view local = std::string_view(t.datatype).substr(xsd.size());
  const std::string& v = t.value;
  // Empty values, and below any text that does not parse, stay as written, so they only equal the
  // same text.
  if (v.empty()) return t;
  if (local == "integer") {
    // Sign kept unless the value is zero, leading zeros dropped: "+007" gives "7", "-012" gives
    // "-12", "-000" gives "0".
    std::size_t i = (v[0] == '+' || v[0] == '-') ? 1 : 0;
    // A bare sign or a non-digit such as in "1e3" leaves the integer as written.
    if (i == v.size() || v.find_first_not_of("0123456789", i) != std::string::npos) return t;
    std::size_t first = v.find_first_not_of('0', i);
    std::string digits = first == std::string::npos ? "0" : v.substr(first);
    t.value = (v[0] == '-' && digits != "0" ? "-" : "") + digits;
  } else if (local == "decimal" || local == "double" || local == "float") {
    char* end = nullptr;
    double d = std::strtod(v.c_str(), &end);
    // strtod must consume the whole text; "2.0x" is left alone.
    if (end != v.c_str() + v.size()) return t;
    // fmt writes the shortest text that reads back as the same double, so "2.0" and "2" both
    // become "2"; float values are first rounded to float precision so that two texts naming the
    // same float agree.
    t.value = fmt::format("{}", local == "float" ? static_cast<double>(static_cast<float>(d)) : d);
  }
  return t;
}

// Any type other than "uri" or "bnode" is read as a literal; one that has both xml:lang and
// datatype takes the language.
RdfTerm json_term_as_written(const nlohmann::json& j) {
  std::string type = j.at("type").get<std::string>();
  std::string value = j.at("value").get<std::string>();
  if (type == "uri") return RdfTerm::iri(value);
  if (type == "bnode") return RdfTerm::blank(value);
  if (j.contains("xml:lang")) return RdfTerm::lang_literal(value, j.at("xml:lang").get<std::string>());
  if (j.contains("datatype")) return RdfTerm::literal(value, j.at("datatype").get<std::string>());
  return RdfTerm::literal(value);
}

RdfTerm json_term(const nlohmann::json& j) { return canonical(json_term_as_written(j)); }

// Finds a one-to-one renaming of blank nodes under which the two rows lists are equal, as multisets or in order.
class RowMatcher {
 public:
  // Holds references to both lists, which must outlive the matcher; used_ marks actual rows
  // already paired with an expected row.
  RowMatcher(const std::vector<Row>& expected, const std::vector<Row>& actual, bool ordered)
      : e_(expected), a_(actual), ordered_(ordered), used_(actual.size(), false) {}

  bool run() {
    // Each expected row takes exactly one actual row, so differing sizes can never match.
    if (e_.size() != a_.size()) return false;
    return match(0);
  }

 private:
  // Non-blank terms compare by equality; blank labels must pair one-to-one. With _:a already
  // paired to _:x, _:a against _:y fails, and so does _:b against _:x, because back_ gives _:x to
  // _:a. New pairs go into `added` so that the caller can take them back.
  bool term_match(const RdfTerm& x, const RdfTerm& y, std::vector<std::pair<std::string, std::string>>& added) {
    if (x.is_blank() != y.is_blank()) return false;
    if (!x.is_blank()) return x == y;
    auto f = fwd_.find(x.value);
    auto b = back_.find(y.value);
    if (f != fwd_.end() || b != back_.end()) return f != fwd_.end() && f->second == y.value;
    fwd_[x.value] = y.value;
    back_[y.value] = x.value;
    added.push_back({x.value, y.value});
    return true;
  }

  void undo(const std::vector<std::pair<std::string, std::string>>& added) {
    for (const auto& [x, y] : added) {
      fwd_.erase(x);
      back_.erase(y);
    }
  }

  // Variable names must agree position by position, which holds because rows are sorted by name;
  // on a mismatch this row's new pairs are undone and `added` is emptied, so the caller sees no
  // bindings from it.
  bool row_match(const Row& x, const Row& y, std::vector<std::pair<std::string, std::string>>& added) {
    if (x.size() != y.size()) return false;
    for (std::size_t k = 0; k < x.size(); ++k) {
      if (x[k].first != y[k].first || !term_match(x[k].second, y[k].second, added)) {
        undo(added);
        added.clear();
        return false;
      }
    }
    return true;
  }

  // Depth-first backtracking: expected row i tries each unused actual row (only row i when
  // ordered), keeps the blank-node pairs that row adds, and recurses; on failure the pairs are
  // undone and the next candidate is tried.
  bool match(std::size_t i) {
    if (i == e_.size()) return true;
    // After 2,000,000 calls the search answers no match instead of running on, so a large, highly
    // ambiguous result can fail even when a renaming exists.
    if (++steps_ > 2000000) return false;
    std::size_t lo = ordered_ ? i : 0, hi = ordered_ ? i + 1 : a_.size();
    for (std::size_t j = lo; j < hi; ++j) {
      if (used_[j]) continue;
      std::vector<std::pair<std::string, std::string>> added;
      if (!row_match(e_[i], a_[j], added)) continue;
      used_[j] = true;
      if (match(i + 1)) return true;
      used_[j] = false;
      undo(added);
      if (added.empty() && !ordered_) return false;  // an identical row elsewhere would fail the same way
    }
    return false;
  }

  const std::vector<Row>& e_;
  const std::vector<Row>& a_;
  bool ordered_;
  std::vector<bool> used_;
  // fwd_ maps expected blank labels to actual ones and back_ the reverse; both are needed to keep
  // the renaming one-to-one.
  std::unordered_map<std::string, std::string> fwd_, back_;
  std::size_t steps_ = 0;
};

std::string row_text(const Row& r) {
  std::string s = "{";
  for (const auto& [k, v] : r) s += fmt::format(" ?{}={}", k, rdf_term_text(v));
  return s + " }";
}

// Multiset comparison without blank nodes is a sort; with them, a search.
bool rows_equal(std::vector<Row> expected, std::vector<Row> actual, bool ordered) {
  if (expected.size() != actual.size()) return false;
  // A blank node on either side sends the comparison to the search; otherwise terms compare by
  // value alone.
  bool blanks = false;
  for (const auto* rows : {&expected, &actual})
    for (const auto& r : *rows)
      for (const auto& [k, v] : r)
        if (v.is_blank()) blanks = true;
  if (!blanks) {
    if (!ordered) {
      // Sorting both sides turns multiset equality into plain equality of the sorted lists.
      std::sort(expected.begin(), expected.end());
      std::sort(actual.begin(), actual.end());
    }
    return expected == actual;
  }
  if (!ordered) {
    // Rows without blank nodes first, so that the search only pairs the rest.
    auto blank_last = [](const Row& r) {
      return std::none_of(r.begin(), r.end(), [](auto& kv) { return kv.second.is_blank(); });
    };
    // Only the expected list is reordered; the actual list needs no order because the unordered
    // search tries every actual row for each expected row.
    std::stable_partition(expected.begin(), expected.end(), blank_last);
  }
  return RowMatcher(expected, actual, ordered).run();
}

// Where two solution lists part: the first expected solution that is missing and the first one that is extra,
// compared as they are (blank nodes by label).
std::string describe_difference(std::vector<Row> want, std::vector<Row> got) {
  std::string out = fmt::format("expected {} solutions, got {}", want.size(), got.size());
  // set_difference needs both lists sorted by the same ordering.
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  std::vector<Row> missing, extra;
  std::set_difference(want.begin(), want.end(), got.begin(), got.end(), std::back_inserter(missing));
  std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(extra));
  if (!missing.empty()) out += "; missing " + row_text(missing[0]);
  if (!extra.empty()) out += "; unexpected " + row_text(extra[0]);
  if (missing.empty() && extra.empty()) out += "; same solutions in another order";
  return out;
}

// ---- one test -------------------------------------------------------------------------------------------------

struct Ctx {
  std::filesystem::path dir;
  SuiteOptions options;
};

// The names in `files` are space-separated; empty entries from doubled spaces are skipped.
std::string load_data(MemoryStore& store, const Ctx& ctx, const std::string& files, bool rdf_xml) {
  int index = 0;
  for (const auto& f : split(files, ' ')) {
    if (f.empty()) continue;
    std::string text;
    if (rdf_xml) {
      // The RDF/XML copy has the same name with ".rdf" in place of the last extension: "data.nt"
      // gives "data.rdf", and a name without a dot gets ".rdf" appended.
      std::string rdf = f.substr(0, f.rfind('.')) + ".rdf";
      if (!read_file(ctx.dir / rdf, text)) return "cannot read " + rdf;
      if (auto r = load_rdf_xml_into_store(store, text); !r) return fmt::format("data {}: {}", rdf, r.error().message);
      continue;
    }
    if (!read_file(ctx.dir / f, text)) return "cannot read " + f;
    // Each N-Triples file's blank labels get their own prefix ("f0_", "f1_", ...), so _:b in two
    // files stays two nodes instead of merging into one.
    std::string prefix = fmt::format("f{}_", index++);
    auto r = rdf::parse_ntriples(text, [&](const RdfTriple& t) {
      RdfTriple copy = t;
      if (copy.subject.is_blank()) copy.subject.value = prefix + copy.subject.value;
      if (copy.object.is_blank()) copy.object.value = prefix + copy.object.value;
      store.add(copy);
    });
    if (!r) return fmt::format("data {}: {}", f, r.error().display());
  }
  return {};
}

TestResult run_test(const ManifestRow& m, const Ctx& ctx) {
  TestResult t;
  t.suite = m["suite"];
  t.folder = m["folder"];
  t.name = m["name"];
  const std::string& type = m["type"];
  // Every type other than QueryEvaluationTest is run as a syntax test.
  t.syntax = type != "QueryEvaluationTest";
  auto fail = [&](std::string why) {
    t.outcome = Outcome::Fail;
    t.reason = std::move(why);
    return t;
  };
  std::string query_text;
  if (!read_file(ctx.dir / m["query"], query_text)) return fail("cannot read " + m["query"]);
  ParseOptions options;
  options.base_iri = std::string(suite_root) + m["base"];

  if (t.syntax) {
    // Types starting with "Positive" must parse; every other syntax type must be refused.
    bool positive = type.starts_with("Positive");
    auto parsed = parse_sparql_query(query_text, options);
    if (positive && !parsed) return fail("refused a valid query: " + parsed.error().message);
    if (!positive && parsed) return fail("accepted an invalid query");
    t.outcome = Outcome::Pass;
    return t;
  }

  const std::string& notes = m["notes"];
  // Evaluation tests that need a dataset beyond the default graph are skipped, not failed.
  if (has_token(notes, "named-graphs") || has_token(notes, "from-clause") || !m["graphdata"].empty()) {
    t.outcome = Outcome::Skip;
    t.reason = "needs named graphs or a FROM dataset";
    return t;
  }
  auto store = new_memory_store();
  if (!store) return fail("store: " + store.error().message);
  // RDF/XML is used only when the option is on and the row marks an RDF/XML copy as present.
  bool rdf_xml = ctx.options.rdf_xml_data && m["rdfxml"] == "true";
  if (auto err = load_data(**store, ctx, m["data"], rdf_xml); !err.empty()) return fail("load: " + err);
  auto parsed = parse_sparql_query(query_text, options);
  if (!parsed) return fail("parse error: " + parsed.error().message);
  auto results = evaluate_query(**store, *parsed);
  if (!results) return fail("evaluation error: " + results.error().message);

  std::string expected_text;
  if (!read_file(ctx.dir / m["result"], expected_text)) return fail("cannot read " + m["result"]);
  // Parsing without exceptions: bad JSON gives a discarded value instead of throwing.
  nlohmann::json expected = nlohmann::json::parse(expected_text, nullptr, false);
  if (expected.is_discarded()) return fail("bad expected JSON " + m["result"]);
  std::string kind = expected.value("kind", "");

  if (kind == "boolean") {
    if (results->kind != QueryResults::Kind::Boolean) return fail("wrong result: expected a boolean");
    if (results->boolean != expected.at("boolean").get<bool>()) return fail("wrong result: boolean differs");
  } else if (kind == "bindings") {
    if (results->kind != QueryResults::Kind::Solutions) return fail("wrong result: expected solutions");
    // Variables are compared as sets, so their order in the header does not matter.
    std::vector<std::string> ev = expected.at("vars").get<std::vector<std::string>>();
    std::vector<std::string> av = results->variables;
    std::sort(ev.begin(), ev.end());
    std::sort(av.begin(), av.end());
    if (ev != av) return fail("wrong result: variables differ");
    std::vector<Row> want, got;
    for (const auto& b : expected.at("bindings")) {
      Row r;
      // Each binding object lists only bound variables, so a row holds exactly the variables that
      // have a value.
      for (auto it = b.begin(); it != b.end(); ++it) r.push_back({it.key(), json_term(it.value())});
      std::sort(r.begin(), r.end());
      want.push_back(std::move(r));
    }
    for (const auto& s : results->solutions) {
      if (!s) return fail("evaluation error: " + s.error().message);
      Row r;
      for (std::size_t k = 0; k < results->variables.size(); ++k)
        if (s->values[k]) r.push_back({results->variables[k], canonical(*s->values[k])});
      std::sort(r.begin(), r.end());
      got.push_back(std::move(r));
    }
    // Under lax cardinality duplicates are dropped from both sides before a set comparison, so a
    // solution may appear any number of times as long as it appears at least once.
    bool lax = has_token(notes, "result-cardinality:LaxCardinality");
    if (lax) {
      // Each expected solution at least once, no solution that is not expected.
      auto dedup = [](std::vector<Row> rows) {
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        return rows;
      };
      if (!rows_equal(dedup(want), dedup(got), false)) return fail("wrong result: solutions differ (lax)");
    } else if (!rows_equal(want, got, m["ordered"] == "true")) {
      // Setting SPARQL_CONFORMANCE_SHOW to a test's name dumps both full solution lists of that
      // test to stderr.
      if (const char* show = std::getenv("SPARQL_CONFORMANCE_SHOW"); show && t.name == show) {
        for (const auto& r : want) fmt::print(stderr, "expected {}\n", row_text(r));
        for (const auto& r : got) fmt::print(stderr, "got      {}\n", row_text(r));
      }
      return fail("wrong result: " + describe_difference(want, got));
    }
  } else if (kind == "graph") {
    if (results->kind != QueryResults::Kind::Graph) return fail("wrong result: expected a graph");
    std::vector<RdfTriple> want, got;
    for (const auto& line : expected.at("triples")) {
      // Each expected line is one triple without its terminating " ." and newline, which are added
      // here before parsing.
      auto parsed_line = rdf::parse_ntriples_triples(line.get<std::string>() + " .\n");
      if (!parsed_line) return fail("bad expected triple " + line.get<std::string>());
      want.insert(want.end(), parsed_line->begin(), parsed_line->end());
    }
    for (const auto& tr : results->triples) {
      if (!tr) return fail("evaluation error: " + tr.error().message);
      got.push_back(*tr);
    }
    // Graphs compare up to a renaming of blank nodes.
    if (!rdf::are_isomorphic(want, got))
      return fail(fmt::format("wrong result: graphs differ ({} expected triples, {} produced)", want.size(), got.size()));
  } else {
    return fail("unknown expected result kind");
  }
  t.outcome = Outcome::Pass;
  return t;
}

}  // namespace

// `error` is set only when the manifest cannot be read; the report is then empty.
Report run_suite(const std::filesystem::path& sparql_dir, std::string* error, const SuiteOptions& options) {
  Report report;
  std::string manifest;
  if (!read_file(sparql_dir / "manifest.tsv", manifest)) {
    if (error) *error = "cannot read " + (sparql_dir / "manifest.tsv").string();
    return report;
  }
  std::istringstream lines(manifest);
  std::string line;
  std::vector<std::string> header;
  Ctx ctx{sparql_dir, options};
  while (std::getline(lines, line)) {
    // Strips the carriage return of CRLF line ends so the last column compares exactly.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    auto cols = split(line, '\t');
    // The first non-empty line is the header that names every later column.
    if (header.empty()) {
      header = cols;
      continue;
    }
    ManifestRow row;
    // Columns past the header are dropped, and missing ones read as empty through ManifestRow.
    for (std::size_t k = 0; k < header.size() && k < cols.size(); ++k) row.fields[header[k]] = cols[k];
    TestResult r = run_test(row, ctx);
    Counts& folder = report.by_folder[r.suite + "/" + r.folder];
    Counts& kind = r.syntax ? report.syntax : report.evaluation;
    for (Counts* c : {&folder, &kind, &report.total}) {
      if (r.outcome == Outcome::Pass) ++c->passed;
      else if (r.outcome == Outcome::Fail) ++c->failed;
      else ++c->skipped;
    }
    report.tests.push_back(std::move(r));
  }
  return report;
}

void print_report(const Report& report, std::ostream& out) {
  for (const auto& [folder, c] : report.by_folder)
    out << fmt::format("{:<32} {:4} passed {:4} failed {:4} skipped\n", folder, c.passed, c.failed, c.skipped);
  // Failures grouped by the first words of their reason.
  std::map<std::string, std::vector<const TestResult*>> by_reason;
  for (const auto& t : report.tests) {
    if (t.outcome != Outcome::Fail) continue;
    // The group key is the reason up to its first colon, or the whole reason without one: "wrong
    // result: graphs differ" goes under "wrong result".
    std::string key = t.reason.substr(0, t.reason.find(':'));
    by_reason[key].push_back(&t);
  }
  for (const auto& [reason, tests] : by_reason) {
    out << fmt::format("\nfailures: {} ({})\n", reason, tests.size());
    for (const auto* t : tests) out << fmt::format("  {}/{} {}: {}\n", t->suite, t->folder, t->name, t->reason);
  }
  const Counts& e = report.evaluation;
  // The percentage counts only tests that ran, so skips are left out; it is 0 when none ran.
  int run = e.passed + e.failed;
  out << fmt::format("\nsyntax: {} passed, {} failed\n", report.syntax.passed, report.syntax.failed);
  out << fmt::format("evaluation (default graph only): {} passed, {} failed, {} skipped ({:.1f}% passed)\n", e.passed,
                     e.failed, e.skipped, run ? 100.0 * e.passed / run : 0.0);
  out << fmt::format("{} passed, {} failed, {} skipped\n", report.total.passed, report.total.failed,
                     report.total.skipped);
}

}  // namespace sparql::conformance
