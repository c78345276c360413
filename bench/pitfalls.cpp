// The pitfall scan on GALEN and on the Cell Ontology, loading excluded: all checks at once, all checks with the
// report written as pretty JSON (what test_pitfalls does under the lock), then each check alone.
#include <benchmark/benchmark.h>

#include "corpus.hpp"
#include "ontology/manager.hpp"
#include "pitfalls/report.hpp"
#include "pitfalls/scan.hpp"

namespace {

// One loaded copy per file for the whole run.
const tavoro::LoadedOntology* loaded(const std::string& name) {
  // The managers live in a static map, so the pointer handed out stays valid after this function
  // returns and across every benchmark that asks for the same name; a name's manager is made on
  // its first request.
  static std::map<std::string, std::unique_ptr<tavoro::OntologyManager>> managers;
  auto& m = managers[name];
  if (!m) m = std::make_unique<tavoro::OntologyManager>();
  // Returns nullptr when loading fails, and the callers then skip with an error.
  auto entry = m->get_or_load(bench::corpus_path(name), false, false);
  return entry ? *entry : nullptr;
}

void scan(benchmark::State& state, const std::string& name, std::optional<tavoro::PitfallIdSet> ids) {
  const auto* entry = loaded(name);
  if (entry == nullptr) {
    state.SkipWithError(("cannot load " + name).c_str());
    return;
  }
  std::uint64_t instances = 0;
  for (auto _ : state) {
    auto report = tavoro::scan_pitfalls(entry->ontology, ids);
    // Only the last iteration's count is kept, and it becomes the instances counter after the
    // loop.
    instances = report.summary.total_pitfall_instances;
    benchmark::DoNotOptimize(report);
  }
  state.counters["instances"] = static_cast<double>(instances);
}

void scan_and_write(benchmark::State& state, const std::string& name) {
  const auto* entry = loaded(name);
  if (entry == nullptr) {
    state.SkipWithError(("cannot load " + name).c_str());
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto report = tavoro::scan_pitfalls(entry->ontology, std::nullopt);
    // The report is serialised and dumped with an indent of two inside the timed loop, so the JSON
    // cost is counted together with the scan.
    const std::string json = tavoro::serialize_pitfall_report(report).dump(2);
    bytes = json.size();
    benchmark::DoNotOptimize(json);
  }
  state.counters["json_bytes"] = static_cast<double>(bytes);
}

void register_all() {
  for (const std::string name : {"galen-el.ofn", "cl-edit.owl"}) {
    // The names are built at run time from the check table, so these benchmarks are registered by
    // hand; the {} passed to scan is an empty optional, the same nullopt that scan_and_write
    // passes.
    benchmark::RegisterBenchmark(("BM_ScanAll/" + name).c_str(), [name](benchmark::State& s) { scan(s, name, {}); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::RegisterBenchmark(("BM_ScanAllWithJson/" + name).c_str(),
                                 [name](benchmark::State& s) { scan_and_write(s, name); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    for (const auto& check : tavoro::pitfall_checks()) {
      // Rows without a run function get no single-check benchmark.
      if (check.run == nullptr) continue;
      // The id is copied into a string so the lambda owns it after the loop moves on.
      const std::string id(check.gate_id);
      benchmark::RegisterBenchmark(("BM_Scan/" + name + "/" + id).c_str(),
                                   [name, id](benchmark::State& s) { scan(s, name, tavoro::PitfallIdSet{id}); })
          ->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Registration comes before Initialize, so a benchmark filter given on the command line can
  // match these names.
  register_all();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
