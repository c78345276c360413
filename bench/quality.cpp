// The quality evaluation on galen-el and cl-edit.owl, loading excluded, stage by stage; then the whole
// `tavoro test-quality --file galen-el.ofn` process: wall time and peak memory.
//
//   bench_quality [runs] [path/to/tavoro]     (default 5 runs; the tavoro next to the bench folder of this build)
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "corpus.hpp"
#include "ontology/manager.hpp"
#include "quality/class_hierarchy.hpp"
#include "quality/declarations.hpp"
#include "quality/evaluate_quality.hpp"
#include "quality/inferred_hierarchy.hpp"
#include "quality/path_counts.hpp"
#include "quality/property_usages.hpp"
#include "timing.hpp"

// Declared for posix_spawn, so the child gets this process's environment as it stands.
extern char** environ;

namespace fs = std::filesystem;
using bench::Clock;
namespace q = tavoro::quality;

namespace {

using bench::median;
using bench::seconds_since;

// Times each stage of the evaluation once, then the whole evaluation `runs` times.
void bench_evaluation(const std::string& name, int runs, double goal_s) {
  const std::string path = bench::corpus_path(name);
  const std::string& text = bench::document(name);
  tavoro::LoadedOntology entry;
  // The path and the text together decide whether the RDF/XML reader is used.
  auto parsed = tavoro::parse_ontology_text(text, entry.iri_cache, tavoro::is_rdf_xml_file(path, text));
  if (!parsed) {
    std::fprintf(stderr, "cannot read %s: %s\n", name.c_str(), parsed.error().display().c_str());
    std::exit(1);
  }
  const auto& components = parsed->ontology;

  // Each stage runs once, feeding the next: the declared class IRIs go into the told counts and
  // the hierarchy, and the hierarchy's direct parents go into the children, leaves and path
  // counts.
  auto t = Clock::now();
  const q::DeclaredEntities declared = q::collect_declared_entities(components);
  const double declarations_s = seconds_since(t);
  t = Clock::now();
  const auto usages = q::count_property_usages(components, declared);
  const double usages_s = seconds_since(t);
  t = Clock::now();
  const auto told = q::count_told_facts(components, declared.class_iris);
  const double told_s = seconds_since(t);
  t = Clock::now();
  q::ClassHierarchy h = q::infer_class_hierarchy(components, declared.class_iris);
  const double hierarchy_s = seconds_since(t);
  t = Clock::now();
  // The children are set on h before h is handed to collect_leaf_ids.
  h.direct_children = q::collect_direct_children(h.direct_parents);
  const auto leaves = q::collect_leaf_ids(h);
  const q::PathTotals paths = q::count_paths(h.direct_parents, q::thing_position, leaves);
  const double paths_s = seconds_since(t);

  std::vector<double> total_s;
  // The whole evaluation is timed on the same parsed components in every run; only its time is
  // kept.
  for (int run = 0; run < runs; ++run) {
    t = Clock::now();
    const q::QualityReport report = q::evaluate_quality(components);
    total_s.push_back(seconds_since(t));
  }
  // The counts are cast to match %zu and %llu.
  std::printf("%s: %zu components, %zu classes, %zu property usages, %zu told subclass axioms, %llu routes\n",
              name.c_str(), components.size(), declared.class_iris.size(), static_cast<std::size_t>(usages),
              static_cast<std::size_t>(told.told_subclass_count), static_cast<unsigned long long>(paths.num_paths));
  std::printf("  stages (first run): declarations %.3f s, property usages %.3f s, told counts %.3f s, reasoner and parents "
              "%.3f s, children, leaves and routes %.3f s\n",
              declarations_s, usages_s, told_s, hierarchy_s, paths_s);
  std::printf("  evaluate_quality: median of %d runs %.3f s, best %.3f s (goal %.2f s)\n", runs, median(total_s),
              *std::min_element(total_s.begin(), total_s.end()), goal_s);
}

// One run of the program: its wall time and its own peak resident memory.
bool run_process(const std::string& binary, const std::string& file, double& wall_s, long& peak_kib) {
  // argv points into the strings of args, so args must outlive the posix_spawn call; the first
  // argument is the binary path itself.
  std::vector<std::string> args{binary, "test-quality", "--file", file};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output goes to /dev/null so its report is not printed among the bench
  // lines; its standard error stays shared with this process.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The clock starts before the spawn, so the wall time includes process start-up and loading.
  const auto t = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  rusage usage{};
  // wait4 blocks until this child ends and fills usage with the child's own resource use;
  // ru_maxrss is in kilobytes on Linux.
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  wall_s = seconds_since(t);
  peak_kib = usage.ru_maxrss;
  // A run counts only when the child exited normally with status 0; death by a signal is a
  // failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  // By default the program sits one folder above this executable's: /proc/self/exe as
  // build/bench/bench_quality gives build/tavoro.
  const std::string binary =
      argc > 2 ? argv[2] : (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tavoro").string();

  bench_evaluation("galen-el.ofn", runs, 0.8);
  bench_evaluation("cl-edit.owl", runs, 0.25);

  // corpus_path can return a path relative to the working directory, such as
  // bench-tmp/galen-el.ofn; it is made absolute before it is passed to the child and printed.
  const std::string galen = fs::absolute(bench::corpus_path("galen-el.ofn")).string();
  std::vector<double> wall;
  long peak = 0;
  for (int run = 0; run < runs; ++run) {
    double w = 0;
    long kib = 0;
    if (!run_process(binary, galen, w, kib)) {
      std::fprintf(stderr, "%s test-quality --file %s failed\n", binary.c_str(), galen.c_str());
      // The first failing run ends the bench with status 1, and no later run is tried.
      return 1;
    }
    wall.push_back(w);
    // The reported peak is the largest of all runs, printed in MB by integer division, e.g.
    // 250,000 KiB gives 244.
    peak = std::max(peak, kib);
  }
  std::printf("tavoro test-quality --file galen-el.ofn: median of %d runs %.3f s, best %.3f s, peak memory %ld MB "
              "(goal 300 MB)\n",
              runs, median(wall), *std::min_element(wall.begin(), wall.end()), peak / 1024);
  return 0;
}
