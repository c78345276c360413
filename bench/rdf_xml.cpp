// RDF/XML of ontologies: parsing alone (by the reader, and by its expat road alone, which the reader takes for
// documents its own tokenizer does not handle), parsing with the mapping to components, and writing, on galen-el.rdf
// (unpacked from the corpus into the working directory's bench-tmp/), pato-base.owl and, for parsing, the scale
// series' galen-x8.rdf.
#include "corpus.hpp"
#include <benchmark/benchmark.h>
#include <chrono>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "owl2/rdf_to_owl.hpp"
#include "owl2/rdf_xml.hpp"
#include "rdf/rdfxml_parser.hpp"
#include "rdf/rdfxml_paths.hpp"

namespace {

using bench::document;

// The scale series' largest file, read once.
const std::string& x8_text() {
  static const std::string text = [] {
    std::ifstream in(bench::scale_path("galen-x8.rdf"), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }();
  return text;
}

template <class ParseFn>
void parse_with(benchmark::State& state, const std::string& text, ParseFn&& parse) {
  for (auto _ : state) {
    std::size_t n = 0;
    auto r = parse(text, [&](const rdf::RdfTriple&) { ++n; });
    if (!r) state.SkipWithError(r.error().display().c_str());
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

auto reader = [](const std::string& text, const rdf::TripleSink& sink) { return rdf::parse_rdf_xml(text, {}, sink); };
auto expat_road = [](const std::string& text, const rdf::TripleSink& sink) {
  return rdf::detail::parse_rdf_xml_expat(text, {}, sink);
};

void Parse(benchmark::State& state, const char* name) { parse_with(state, document(name), reader); }
void ParseExpat(benchmark::State& state, const char* name) { parse_with(state, document(name), expat_road); }
void ParseX8(benchmark::State& state) { parse_with(state, x8_text(), reader); }
void ParseX8Expat(benchmark::State& state) { parse_with(state, x8_text(), expat_road); }

void Read(benchmark::State& state, const char* name) {
  const std::string& text = document(name);
  for (auto _ : state) {
    owl2::IriCache cache;
    auto r = owl2::read_rdf_xml(text, cache);
    if (!r) state.SkipWithError(r.error().display().c_str());
    benchmark::DoNotOptimize(r->size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

class CountingSink final : public owl2::ByteSink {
 public:
  bool write(std::string_view bytes) override {
    total += bytes.size();
    return true;
  }
  std::size_t total = 0;
};

void Write(benchmark::State& state, const char* name) {
  owl2::IriCache cache;
  auto set = owl2::read_rdf_xml(document(name), cache);
  if (!set) {
    state.SkipWithError(set.error().display().c_str());
    return;
  }
  auto index = owl2::index_components_by_kind(*set);
  std::size_t bytes = 0;
  for (auto _ : state) {
    CountingSink sink;
    auto w = owl2::write_rdf_xml(index, sink);
    if (!w) state.SkipWithError(w.error().display().c_str());
    bytes = sink.total;
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void PeakMemory(benchmark::State& state) {
  for (auto _ : state) {
  }
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  state.counters["peak_rss_MB"] = static_cast<double>(u.ru_maxrss) / 1024.0;
}

BENCHMARK_CAPTURE(Parse, galen_el, "galen-el.rdf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParseExpat, galen_el, "galen-el.rdf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Read, galen_el, "galen-el.rdf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, galen_el, "galen-el.rdf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Parse, pato_base, "pato-base.owl")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParseExpat, pato_base, "pato-base.owl")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Read, pato_base, "pato-base.owl")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, pato_base, "pato-base.owl")->Unit(benchmark::kMillisecond);
BENCHMARK(PeakMemory)->Iterations(1);  // before the scale file is read
BENCHMARK(ParseX8)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseX8Expat)->Unit(benchmark::kMillisecond);

}  // namespace

// One read and one write of galen-el.rdf in a fresh process, as a program that loads and saves it once sees them
// (the repeated runs below reuse memory the first run already obtained from the system).
void first_run() {
  const std::string& text = document("galen-el.rdf");
  auto t0 = std::chrono::steady_clock::now();
  owl2::IriCache cache;
  auto set = owl2::read_rdf_xml(text, cache);
  auto t1 = std::chrono::steady_clock::now();
  if (!set) {
    std::fprintf(stderr, "%s\n", set.error().display().c_str());
    return;
  }
  auto index = owl2::index_components_by_kind(*set);
  auto t2 = std::chrono::steady_clock::now();
  CountingSink sink;
  auto w = owl2::write_rdf_xml(index, sink);
  auto t3 = std::chrono::steady_clock::now();
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto s = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count(); };
  std::fprintf(stderr,
               "first run on galen-el.rdf: read %.3f s (%zu components), index %.3f s, write %.3f s (%zu bytes%s), "
               "peak RSS %.1f MB\n",
               s(t0, t1), set->size(), s(t1, t2), s(t2, t3), sink.total, w ? "" : ", failed",
               static_cast<double>(u.ru_maxrss) / 1024.0);
}

int main(int argc, char** argv) {
  document("galen-el.rdf");  // read the inputs before anything is timed
  document("pato-base.owl");
  first_run();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
