// Rendering a loaded ontology as RDF/XML, as the sparql_query tool does on every call, and saving it as an .rdf file,
// as every edit of an RDF/XML file does.
//
//   bench_render [--repeat N] [FILE...]       timings (median and best of N, default 5)
//   bench_render --render-only [--repeat N] [FILE...]   the renderings alone (for a profile of them)
//   bench_render --digest [FILE...]           the md5 of each file's rendering, one line per file
//
// Without files the timings are of galen-el.rdf and the scale series' galen-x8.rdf, and the digests are of those,
// galen-el.ofn, every ontology of the corpus and every premise and conclusion of the OWL 2 test cases: a change to
// the writer that is meant to be only faster must leave every digest as it was.
//
// Under `valgrind --tool=callgrind --instr-atstart=no` only the timed renderings and saves are instrumented; the
// counts of each phase go to a dump of their own (callgrind.out.<pid>.1 for the renderings, .2 for the saves).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_DUMP_STATS_AT(what)
#endif

#include "corpus.hpp"
#include "ontology/manager.hpp"
#include "timing.hpp"
#include "util/allocator.hpp"

namespace fs = std::filesystem;

namespace {

using bench::Clock;
using bench::seconds_since;

template <class Run>
void report(const char* what, int repeat, Run&& run) {
  bench::report(what, 28, repeat, std::forward<Run>(run));
}

bool measure(const std::string& path, int repeat, bool save) {
  // A copy to save over, so that the corpus stays as it is.
  const fs::path copy = fs::temp_directory_path() / ("tavoro-bench-render-" + fs::path(path).filename().string());
  fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
  tavoro::OntologyManager manager;
  auto entry = manager.get_or_load(copy.string(), false, false);
  if (!entry) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), entry.error().display().c_str());
    fs::remove(copy);
    return false;
  }
  std::printf("%s:\n", path.c_str());
  // The first rendering after a load also puts the components in order; a tool call after the first pays no more.
  std::string text = *(*entry)->to_rdf_xml();
  std::printf("  (%zu bytes of RDF/XML)\n", text.size());
  bool ok = true;
  CALLGRIND_START_INSTRUMENTATION;
  report("render RDF/XML", repeat, [&] {
    auto r = (*entry)->to_rdf_xml();
    ok = r.has_value() && ok;
    if (r) text = std::move(*r);
  });
  CALLGRIND_STOP_INSTRUMENTATION;
  CALLGRIND_DUMP_STATS_AT("render");
  if (save && (*entry)->is_rdf_xml) {
    CALLGRIND_START_INSTRUMENTATION;
    report("save the .rdf file", repeat, [&] { ok = (*entry)->save().has_value() && ok; });
    CALLGRIND_STOP_INSTRUMENTATION;
    CALLGRIND_DUMP_STATS_AT("save");
  }
  fs::remove(copy);
  if (!ok) std::fprintf(stderr, "  a rendering or save failed\n");
  return ok;
}

// The md5 of `text`, as md5sum prints it.
std::string md5(const std::string& text) {
  const fs::path tmp = fs::temp_directory_path() / "tavoro-bench-render-digest";
  if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  std::string out;
  if (FILE* pipe = popen(("md5sum '" + tmp.string() + "'").c_str(), "r")) {
    char buf[64] = {};
    if (std::fgets(buf, 33, pipe)) out = buf;
    pclose(pipe);
  }
  fs::remove(tmp);
  return out;
}

std::vector<std::string> digest_files() {
  std::vector<std::string> files = {bench::corpus_path("galen-el.rdf"), bench::corpus_path("galen-el.ofn"),
                                    bench::scale_path("galen-x8.rdf")};
  std::vector<std::string> more;
  const fs::path corpus = TAVORO_CORPUS_DIR;
  for (const auto& e : fs::directory_iterator(corpus / "ontologies"))
    if (e.is_regular_file() && e.path().extension() != ".gz") more.push_back(e.path().string());
  for (const auto& e : fs::recursive_directory_iterator(corpus / "owl2-wg")) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && (name == "premise.rdf" || name == "premise.ofn" || name == "conclusion.rdf" ||
                                name == "conclusion.ofn"))
      more.push_back(e.path().string());
  }
  std::sort(more.begin(), more.end());
  files.insert(files.end(), more.begin(), more.end());
  return files;
}

void digest(const std::vector<std::string>& files) {
  for (const auto& path : files) {
    tavoro::OntologyManager manager;
    auto entry = manager.get_or_load(path, true, false);
    std::string line;
    if (!entry) {
      line = "load-error";
    } else if (auto text = (*entry)->to_rdf_xml(); !text) {
      line = "render-error " + md5(text.error().display());
    } else {
      line = md5(*text);
    }
    std::printf("%s  %s\n", line.c_str(), fs::relative(path, TAVORO_CORPUS_DIR).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // As the program itself runs.
  tavoro::keep_freed_memory_for_reuse();
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool digests = mode == "--digest", render_only = mode == "--render-only";
  const int skip = digests || render_only;
  auto [repeat, files] = bench::parse_run_options(argc - skip, argv + skip, 5);
  if (digests) {
    digest(files.empty() ? digest_files() : files);
    return 0;
  }
  if (files.empty()) files = {bench::corpus_path("galen-el.rdf"), bench::scale_path("galen-x8.rdf")};
  bool ok = true;
  for (const auto& f : files) ok = measure(f, repeat, !render_only) && ok;
  bench::print_peak_resident_set();
  return ok ? 0 : 1;
}
