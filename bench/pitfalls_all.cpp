// The whole pitfall scan (every check, then the report as pretty JSON) on galen-el and cl-edit, loading excluded,
// with the time of each check of the fixed order.
//
//   bench_pitfalls_all [runs]        (default 5; prints medians)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "corpus.hpp"
#include "owl2/functional.hpp"
#include "owl2/rdf_xml.hpp"
#include "pitfalls/report.hpp"
#include "pitfalls/scan.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Takes a copy so the caller's order is kept; with an even count it picks the upper middle, e.g.
// four runs give the third smallest.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

owl2::ComponentSet load(const std::string& name, owl2::IriCache& cache) {
  const std::string& text = bench::document(name);
  const auto start = text.find_first_not_of(" \t\r\n");
  // A document whose first non-blank character is '<' goes to the RDF/XML reader, as does one that
  // is empty or all blank.
  if (start != std::string::npos && text[start] != '<') {  // functional syntax, whatever the file name says
    auto doc = owl2::read_functional_syntax(text, cache);
    if (!doc) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), doc.error().display().c_str());
      std::exit(1);
    }
    return std::move(doc->components);
  }
  auto set = owl2::read_rdf_xml(text, cache);
  if (!set) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), set.error().display().c_str());
    std::exit(1);
  }
  return std::move(*set);
}

void run(const std::string& name, int runs) {
  owl2::IriCache cache;
  const owl2::ComponentSet components = load(name, cache);

  std::vector<double> scan_s, json_s, total_s;
  std::vector<std::vector<double>> check_s(tavoro::pitfall_checks().size());
  std::size_t bytes = 0;
  for (int r = 0; r < runs; ++r) {
    const auto t0 = Clock::now();
    const tavoro::PitfallReport report = tavoro::scan_pitfalls(components, std::nullopt);
    scan_s.push_back(seconds_since(t0));
    const auto t1 = Clock::now();
    const std::string json = tavoro::serialize_pitfall_report(report).dump(2);
    json_s.push_back(seconds_since(t1));
    // The total starts at t0, so it covers both the scan and the JSON; the per-check timings below
    // are not part of it.
    total_s.push_back(seconds_since(t0));
    bytes = json.size();

    // Each check is timed again on its own, in table order, so check_s[i] lines up with the i-th
    // row printed below; a row without a run function still gets a near-zero time, which keeps the
    // indices aligned.
    std::size_t i = 0;
    for (const auto& row : tavoro::pitfall_checks()) {
      const auto t = Clock::now();
      if (row.run != nullptr) (void)row.run(components);
      check_s[i++].push_back(seconds_since(t));
    }
  }
  std::printf("%s: %zu components; all checks %.3f s, JSON %.3f s (%zu bytes), together %.3f s (median of %d)\n",
              name.c_str(), components.size(), median(scan_s), median(json_s), bytes, median(total_s), runs);
  std::printf("   ");
  std::size_t i = 0;
  for (const auto& row : tavoro::pitfall_checks()) {
    // The gate id is printed with its size through %.*s, so it need not end in a null byte.
    std::printf(" %.*s %.1f ms", static_cast<int>(row.gate_id.size()), row.gate_id.data(), median(check_s[i++]) * 1e3);
  }
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // A non-numeric or non-positive argument still gives one run, e.g. "0" or "-3" become 1, so
  // median never sees an empty vector.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  run("galen-el.ofn", runs);
  run("cl-edit.owl", runs);
  return 0;
}
