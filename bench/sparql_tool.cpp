// The sparql_query tool's per-call path on a file already loaded, phase by phase: rendering the ontology as
// RDF/XML (under the store's lock in `serve`), parsing that text into a fresh store, building its indexes,
// evaluating (into results, and in place as the tool reads the answer), writing the JSON answer; then whole tool
// calls through run_sparql_query, on the main thread and on another one, each with the writing of its response
// message, whose answer text is made as the message is written.
//
//   bench_sparql_tool [--repeat N] [FILE...]
//
// Without files it measures galen-el.rdf (unpacked into ./bench-tmp) and the scale series' galen-x8.rdf (made by
// make-scale-series when missing). Queries: Q1 COUNT(*) of all triples, Q3 ?c rdfs:subClassOf+ ?d. Each figure is
// the median of N runs (default 3); the peak resident set of the process is printed at the end.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "corpus.hpp"
#include "mcp/message_text.hpp"
#include "ontology/manager.hpp"
#include "sparql/runner.hpp"
#include "sparql/sparql.hpp"
#include "timing.hpp"
#include "tools/functions.hpp"
#include "util/allocator.hpp"

namespace {

using bench::Clock;
using bench::median;
using bench::seconds_since;

// On the main thread, as the server runs a SPARQL call while its main thread is free, or on `pool`, one other thread
// that runs every such call, as the server runs a call that comes while another one runs (the allocator treats the
// main thread apart).
tavoro::ToolResult run_task(tavoro::Task<tavoro::ToolResult> task, boost::asio::io_context* pool) {
  if (pool != nullptr) return boost::asio::co_spawn(*pool, std::move(task), boost::asio::use_future).get();
  boost::asio::io_context io;
  auto result = boost::asio::co_spawn(io, std::move(task), boost::asio::use_future);
  io.run();
  return result.get();
}

// The call's response message written buffer by buffer, as a transport writes it, to nowhere; its length.
std::size_t write_response(mcp::CallToolResult result) {
  const mcp::Reply reply = mcp::tool_result_reply(mcp::Json(1), std::move(result));
  mcp::MessageText text(reply);
  std::size_t bytes = 0;
  for (auto buffer = text.next(); !buffer.empty(); buffer = text.next()) bytes += buffer.size();
  return bytes;
}

std::size_t write_response(tavoro::ToolResult result) { return result ? write_response(std::move(*result)) : 0; }

constexpr const char* q1 = "SELECT (COUNT(*) AS ?n) WHERE { ?s ?p ?o }";
constexpr const char* q3 =
    "PREFIX rdfs: <http://www.w3.org/2000/01/rdf-schema#>\nSELECT ?c ?d WHERE { ?c rdfs:subClassOf+ ?d }";

long minor_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// The times, and the page faults a run takes.
template <class Run>
void report(const char* what, int repeat, Run&& run) {
  const long faults = minor_faults();
  bench::report(what, 34, repeat, std::forward<Run>(run));
  std::printf("    %ld page faults a run\n", (minor_faults() - faults) / repeat);
}

bool measure(const std::string& path, int repeat) {
  tavoro::OntologyManager manager;
  const auto t0 = Clock::now();
  auto entry = manager.get_or_load(path, false, false);
  if (!entry) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), entry.error().display().c_str());
    return false;
  }
  std::printf("%s: loaded in %.3f s\n", path.c_str(), seconds_since(t0));

  std::string text;
  report("render RDF/XML", repeat, [&] { text = *(*entry)->to_rdf_xml(); });
  std::printf("  (%zu bytes of RDF/XML)\n", text.size());

  std::unique_ptr<sparql::MemoryStore> store;
  report("parse into a fresh store", repeat, [&] {
    store = std::move(*sparql::new_memory_store());
    if (auto r = sparql::load_rdf_xml_into_store(*store, text); !r) std::fprintf(stderr, "%s\n", r.error().message.c_str());
  });
  report("build the indexes", repeat, [&] {
    store = std::move(*sparql::new_memory_store());
    (void)sparql::load_rdf_xml_into_store(*store, text);
    const auto t1 = Clock::now();
    store->size();
    std::printf("    indexes %.3f s, %zu triples\n", seconds_since(t1), store->size());
  });
  for (auto [name, query] : {std::pair{"Q1", q1}, std::pair{"Q3", q3}}) {
    auto parsed = sparql::parse_sparql_query(query);
    std::size_t rows = 0;
    report((std::string("evaluate ") + name).c_str(), repeat, [&] {
      auto r = sparql::evaluate_query(*store, *parsed);
      rows = r ? r->solutions.size() : 0;
    });
    std::printf("  (%zu rows)\n", rows);
    // The answer as the tool reads it, rows of term ids, without copying its terms out into results.
    report((std::string("evaluate ") + name + " in place").c_str(), repeat, [&] {
      auto r = sparql::evaluate_query_answer(*store, *parsed);
      rows = r ? r->size() : 0;
    });
    std::size_t bytes = 0;
    report((std::string("run_sparql ") + name + " (parse to JSON)").c_str(), repeat, [&] {
      auto r = tavoro::run_sparql({text}, query);
      bytes = r ? r->size() : 0;
    });
    std::printf("  (%zu bytes of JSON)\n", bytes);
    // The answer's text made as its message is written, as a transport writes it.
    auto answer = tavoro::answer_sparql({text}, query);
    report((std::string("message of ") + name + " (streamed)").c_str(), repeat, [&] {
      std::vector<mcp::TextContent> blocks;
      if (answer) blocks.push_back(mcp::streamed_text_content(*answer));
      bytes = write_response(mcp::call_tool_result(std::move(blocks)));
    });
    std::printf("  (%zu bytes of message)\n", bytes);
  }
  store.reset();

  auto shared = tavoro::new_shared_manager();
  boost::asio::io_context pool;
  auto work = boost::asio::make_work_guard(pool);
  std::thread pool_thread([&pool] { pool.run(); });
  bool ok = run_task(tavoro::run_sparql_query(shared, {{path}, q1}), nullptr).has_value();  // loads the file
  for (auto [name, query] : {std::pair{"Q1", q1}, std::pair{"Q3", q3}}) {
    const std::pair<const char*, boost::asio::io_context*> threads[] = {{"main thread", nullptr}, {"other thread", &pool}};
    for (auto [where, on] : threads) {
      tavoro::SparqlQuery args{{path}, query};
      std::size_t bytes = 0;
      report((std::string("tool call ") + name + " and its message, " + where).c_str(), repeat, [&] {
        bytes = write_response(run_task(tavoro::run_sparql_query(shared, args), on));
        ok = bytes > 0 && ok;
      });
      std::printf("  (%zu bytes of message)\n", bytes);
    }
  }
  work.reset();
  pool_thread.join();
  if (!ok) std::fprintf(stderr, "  a tool call failed\n");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // As the program itself runs.
  tavoro::keep_freed_memory_for_reuse();
  auto [repeat, files] = bench::parse_run_options(argc, argv, 3);
  if (files.empty()) files = {bench::corpus_path("galen-el.rdf"), bench::scale_path("galen-x8.rdf")};
  bool ok = true;
  for (const auto& f : files) ok = measure(f, repeat) && ok;
  bench::print_peak_resident_set();
  return ok ? 0 : 1;
}
