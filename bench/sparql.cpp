// The SPARQL engine on ontologies: loading galen-el.rdf (unpacked from the corpus into the working directory's
// bench-tmp/) and pato-base.owl into a store, then the queries below on the loaded stores.
//   Q1 SELECT (COUNT(*) AS ?n) WHERE { ?s ?p ?o }
//   Q2 SELECT ?c WHERE { ?c a owl:Class }
//   Q4 SELECT ?c (COUNT(?d) AS ?n) WHERE { ?c rdfs:subClassOf ?d } GROUP BY ?c ORDER BY DESC(?n) LIMIT 10
//   Q5 SELECT ?c ?l WHERE { ?c rdfs:label ?l FILTER(REGEX(STR(?l), "cell", "i")) }   (on pato)
// The peak resident memory after loading galen-el is reported as the counter peak_MiB of the load benchmark.
#include "corpus.hpp"
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sparql/sparql.hpp"

namespace {

using bench::document;

std::unique_ptr<sparql::MemoryStore> load(const std::string& name, benchmark::State* state = nullptr) {
  auto store = sparql::new_memory_store();
  auto r = sparql::load_rdf_xml_into_store(**store, document(name));
  if (!r && state) state->SkipWithError(r.error().message.c_str());
  (*store)->size();  // builds the indexes, part of loading
  return std::move(*store);
}

sparql::MemoryStore& loaded(const std::string& name) {
  static std::map<std::string, std::unique_ptr<sparql::MemoryStore>> stores;
  auto& s = stores[name];
  if (!s) s = load(name);
  return *s;
}

double peak_mib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Peak memory is taken after one load, before the timed ones; the timed stores are freed after the timing, since
// tearing a store down is not part of loading it.
void Load(benchmark::State& state, const char* name) {
  document(name);
  load(name, &state).reset();
  state.counters["peak_MiB"] = peak_mib();
  std::vector<std::unique_ptr<sparql::MemoryStore>> kept;
  for (auto _ : state) {
    kept.push_back(load(name, &state));
    benchmark::DoNotOptimize(kept.back()->size());
  }
  // `kept` is freed here, outside the timed loop.
}

const char* prefixes =
    "PREFIX owl: <http://www.w3.org/2002/07/owl#>\n"
    "PREFIX rdfs: <http://www.w3.org/2000/01/rdf-schema#>\n";

void Query(benchmark::State& state, const char* name, const char* text) {
  sparql::MemoryStore& store = loaded(name);
  auto query = sparql::parse_sparql_query(std::string(prefixes) + text);
  if (!query) {
    state.SkipWithError(query.error().message.c_str());
    return;
  }
  std::size_t rows = 0;
  for (auto _ : state) {
    auto r = sparql::evaluate_query(store, *query);
    if (!r) {
      state.SkipWithError(r.error().message.c_str());
      return;
    }
    rows = r->solutions.size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
}

constexpr const char* q1 = "SELECT (COUNT(*) AS ?n) WHERE { ?s ?p ?o }";
constexpr const char* q2 = "SELECT ?c WHERE { ?c a owl:Class }";
constexpr const char* q4 =
    "SELECT ?c (COUNT(?d) AS ?n) WHERE { ?c rdfs:subClassOf ?d } GROUP BY ?c ORDER BY DESC(?n) LIMIT 10";
constexpr const char* q5 = "SELECT ?c ?l WHERE { ?c rdfs:label ?l FILTER(REGEX(STR(?l), \"cell\", \"i\")) }";

}  // namespace

BENCHMARK_CAPTURE(Load, galen_el, "galen-el.rdf")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Load, pato_base, "pato-base.owl")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Query, Q1_galen, "galen-el.rdf", q1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Query, Q2_galen, "galen-el.rdf", q2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Query, Q4_galen, "galen-el.rdf", q4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Query, Q1_pato, "pato-base.owl", q1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Query, Q2_pato, "pato-base.owl", q2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Query, Q4_pato, "pato-base.owl", q4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Query, Q5_pato, "pato-base.owl", q5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
