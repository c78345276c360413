// Parse and write times of functional-syntax documents, and the process's peak memory.
//
//   bench_parse_write [--repeat N] [FILE...]
//
// FILE may be gzip-compressed (.gz; unpacked in memory with gzip -dc). Without files it measures the corpus's
// galen-el.ofn.gz and cl-edit.owl. Each file is parsed, indexed and written N times (default 5); the first, best
// and median times are printed (the first run also pays for fresh memory pages), then the peak resident set size
// of the whole process.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "corpus.hpp"
#include "owl2/functional.hpp"
#include "timing.hpp"

namespace {

std::string read_file(const std::string& path) {
  return path.ends_with(".gz") ? bench::read_gzip(path) : bench::slurp(path);
}

using bench::seconds_since;

struct Times {
  std::vector<double> runs;
  void add(double s) { runs.push_back(s); }
  double first() const { return runs.front(); }
  double best() const { return *std::min_element(runs.begin(), runs.end()); }
  double median() const { return bench::median(runs); }
};

bool measure(const std::string& path, int repeat) {
  std::string text = read_file(path);
  if (text.empty()) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return false;
  }
  Times parse, index, write;
  std::size_t components = 0, out_bytes = 0;
  for (int i = 0; i < repeat; ++i) {
    owl2::IriCache cache;
    auto t0 = std::chrono::steady_clock::now();
    auto doc = owl2::read_functional_syntax(text, cache);
    parse.add(seconds_since(t0));
    if (!doc) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), doc.error().display().c_str());
      return false;
    }
    components = doc->components.size();

    t0 = std::chrono::steady_clock::now();
    owl2::ComponentIndex by_kind = owl2::index_components_by_kind(doc->components);
    index.add(seconds_since(t0));

    std::string out;
    t0 = std::chrono::steady_clock::now();
    auto written = owl2::write_functional_syntax(by_kind, doc->prefixes, out);
    write.add(seconds_since(t0));
    if (!written) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), written.error().display().c_str());
      return false;
    }
    out_bytes = out.size();
  }
  std::printf("%s: %zu bytes, %zu components, written %zu bytes\n", path.c_str(), text.size(), components, out_bytes);
  std::printf("  parse  first %.4f s  best %.4f s  median %.4f s\n", parse.first(), parse.best(), parse.median());
  std::printf("  index  first %.4f s  best %.4f s  median %.4f s\n", index.first(), index.best(), index.median());
  std::printf("  write  first %.4f s  best %.4f s  median %.4f s\n", write.first(), write.best(), write.median());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  auto [repeat, files] = bench::parse_run_options(argc, argv, 5);
  if (files.empty()) {
    files = {std::string(TAVORO_CORPUS_DIR) + "/ontologies/galen-el.ofn.gz",
             std::string(TAVORO_CORPUS_DIR) + "/ontologies/cl-edit.owl"};
  }
  bool ok = true;
  for (const auto& f : files) ok = measure(f, repeat) && ok;
  bench::print_peak_resident_set();
  return ok ? 0 : 1;
}
