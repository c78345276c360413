// add_axiom on the Cell Ontology and on the 8-copy galen scale series in both serialisations (dominated by the
// whole-file save), a find_axioms that matches nothing on GALEN, and the listing of GALEN's axioms with and without
// labels.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "corpus.hpp"
#include "ontology/manager.hpp"
#include "tools/functions.hpp"
#include "util/allocator.hpp"

namespace fs = std::filesystem;

namespace {

fs::path scratch() {
  auto dir = fs::temp_directory_path() / "tavoro-bench";
  fs::create_directories(dir);
  return dir;
}

fs::path unpacked_galen() { return bench::corpus_path("galen-el.ofn"); }

void BM_AddAxiomClEdit(benchmark::State& state) {
  const auto copy = scratch() / "cl-edit.owl";
  fs::copy_file(fs::path(TAVORO_CORPUS_DIR) / "ontologies/cl-edit.owl", copy, fs::copy_options::overwrite_existing);
  tavoro::OntologyManager m;
  auto entry = m.get_or_load(copy.string(), false, false);
  if (!entry) {
    state.SkipWithError(entry.error().display().c_str());
    return;
  }
  std::size_t i = 0;
  for (auto _ : state) {
    auto r = (*entry)->add_axiom("SubClassOf(<http://example.org/bench/C" + std::to_string(i++) +
                                 "> <http://purl.obolibrary.org/obo/CL_0000000>)");
    if (!r) state.SkipWithError(r.error().display().c_str());
  }
}
BENCHMARK(BM_AddAxiomClEdit)->Unit(benchmark::kMillisecond)->Iterations(50);

// add_axiom on an entry loaded once, as in `serve`: the cost is the save of the whole file.
void BM_AddAxiomGalenX8(benchmark::State& state, const std::string& name) {
  const auto copy = scratch() / name;
  fs::copy_file(bench::scale_path(name), copy, fs::copy_options::overwrite_existing);
  tavoro::OntologyManager m;
  auto entry = m.get_or_load(copy.string(), false, false);
  if (!entry) {
    state.SkipWithError(entry.error().display().c_str());
    return;
  }
  auto add = [&, i = std::size_t{0}]() mutable {
    auto r = (*entry)->add_axiom("SubClassOf(<http://example.org/bench/C" + std::to_string(i++) +
                                 "> <http://www.co-ode.org/ontologies/galen#Thing>)");
    if (!r) state.SkipWithError(r.error().display().c_str());
  };
  // The first save after loading also puts the components in order; the timed ones are the calls that follow.
  add();
  for (auto _ : state) add();
  fs::remove(copy);
}
BENCHMARK_CAPTURE(BM_AddAxiomGalenX8, ofn, std::string("galen-x8.ofn"))->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_AddAxiomGalenX8, rdf, std::string("galen-x8.rdf"))->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FindAxiomsNoMatchGalen(benchmark::State& state) {
  tavoro::OntologyManager m;
  auto entry = m.get_or_load(unpacked_galen().string(), false, false);
  if (!entry) {
    state.SkipWithError(entry.error().display().c_str());
    return;
  }
  for (auto _ : state) {
    auto r = (*entry)->find_axioms("NoSuchThingAnywhere[0-9]+", 100, false, std::nullopt);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_FindAxiomsNoMatchGalen)->Unit(benchmark::kMillisecond)->Iterations(20);

// get_all_axioms on GALEN (RDF/XML), 5,000 axioms: without labels (0), with labels from an index kept between
// calls (1), and with labels from an index built anew for every call (2), as the first call after a change, and a
// command-line run, pays for it.
void BM_GetAllAxiomsGalen(benchmark::State& state) {
  const bool labels = state.range(0) != 0;
  const bool rebuild = state.range(0) == 2;
  tavoro::OntologyManager m;
  auto entry = m.get_or_load(bench::corpus_path("galen-el.rdf"), false, false);
  if (!entry) {
    state.SkipWithError(entry.error().display().c_str());
    return;
  }
  for (auto _ : state) {
    if (rebuild) (*entry)->forget_renderings();
    auto lines = tavoro::render_all_axioms(**entry, 5000, labels, std::nullopt);
    benchmark::DoNotOptimize(lines);
  }
  state.SetLabel(!labels ? "no labels" : rebuild ? "--include-labels, index built per call" : "--include-labels");
}
BENCHMARK(BM_GetAllAxiomsGalen)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  // The allocator kept as the program keeps it: a save's large blocks are then the ones the last save freed, not
  // fresh pages.
  tavoro::keep_freed_memory_for_reuse();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
