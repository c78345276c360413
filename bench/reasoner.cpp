// Translates and saturates galen-el and the scale series built from it (2, 4 and 8 renamed copies) and prints the
// time of each stage, the derived subsumptions and the edges, the time per derived subsumption, a digest of the
// result (equal digests: the same subsumer sets and edges), and how much each doubling of the input costs.
//
//   bench_reasoner [--threads N] [runs] [inputs...]   (default 5 runs; inputs x1 x2 x4 x8 by default, x1 being
//                                                     galen-el itself; threads from the hardware unless given)
//
// xN reads the default series, whose links chain through the copies; xN-alternating reads the series made with
// `make-scale-series --links alternating`, whose links do not chain (it is made when missing).
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corpus.hpp"
#include "owl2/functional.hpp"
#include "quorvel/owl/translate.hpp"
#include "quorvel/reasoner/role_tables.hpp"
#include "quorvel/reasoner/saturation.hpp"
#include "timing.hpp"

using bench::Clock;

namespace {

using bench::median;
using bench::seconds_since;

// CPU time of this thread: on a shared machine it leaves out the time the thread waits for a core.
double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

long minor_faults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

long peak_rss_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

struct Figures {
  std::string name;
  double saturate_s = 0;
  std::size_t subsumptions = 0;
};

std::string input_path(const std::string& name) {
  if (name == "x1") return bench::corpus_path("galen-el.ofn");
  constexpr std::string_view alternating = "-alternating";
  if (!name.ends_with(alternating)) return bench::scale_path("galen-" + name + ".ofn");
  const std::filesystem::path dir = TAVORO_SCALE_DIR;
  const std::filesystem::path file = dir / ("galen-" + name + ".ofn");
  if (!std::filesystem::exists(file)) {
    const std::string copies = name.substr(1, name.size() - 1 - alternating.size());
    const std::string maker = (dir.parent_path() / "bench" / "make-scale-series").string();
    const std::string cmd =
        "'" + maker + "' --links alternating --sizes " + copies + " --out '" + dir.string() + "' >/dev/null";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "cannot make %s\n", file.c_str());
  }
  return file.string();
}

std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  return x ^ (x >> 33);
}

// Digests of the subsumer sets and of the edges that do not depend on any iteration order.
std::pair<std::uint64_t, std::uint64_t> result_digest(const quorvel::SaturationState& state) {
  std::uint64_t subsumers = 0, edges = 0;
  for (const auto& [a, above] : state.subsumers) {
    for (std::uint32_t b : above) subsumers += mix((std::uint64_t{a} << 32) | b);
  }
  for (const auto& [a, out] : state.edges_by_subject) {
    for (const auto& link : out) edges += mix(mix((std::uint64_t{a} << 32) | link.role) ^ link.term);
  }
  return {subsumers, edges};
}

// Reads one input and prints its figures; the median saturation time is returned.
Figures measure(const std::string& name, int runs, quorvel::SaturationOptions options) {
  const std::string path = input_path(name);
  const std::string text = bench::slurp(path);
  auto t = Clock::now();
  owl2::IriCache cache;
  auto doc = owl2::read_functional_syntax(text, cache);
  if (!doc) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(1);
  }
  const double read_s = seconds_since(t);

  std::vector<double> translate_s, saturate_s, total_s, roles_s, saturate_cpu_s;
  long faults_translate = 0, faults_saturate = 0;
  std::size_t subsumptions = 0, named_subsumptions = 0, edges = 0, terms = 0, roles = 0, classes = 0;
  std::pair<std::uint64_t, std::uint64_t> digest;
  for (int run = 0; run < runs; ++run) {
    const long f0 = minor_faults();
    const auto t0 = Clock::now();
    const quorvel::TranslatedAxioms axioms = quorvel::translate_component_set(doc->components);
    const double tr = seconds_since(t0);
    const long f1 = minor_faults();
    const auto t1 = Clock::now();
    const double cpu1 = thread_cpu_seconds();
    const quorvel::SaturationState state = quorvel::run_saturation(axioms, options);
    const double sa = seconds_since(t1);
    saturate_cpu_s.push_back(thread_cpu_seconds() - cpu1);
    if (run == 0) {
      faults_translate = f1 - f0;
      faults_saturate = minor_faults() - f1;
    }
    const auto t2 = Clock::now();
    const quorvel::RoleTables tables = quorvel::build_role_tables(axioms);  // measured apart; also inside the above
    roles_s.push_back(seconds_since(t2));
    translate_s.push_back(tr);
    saturate_s.push_back(sa);
    total_s.push_back(tr + sa);
    if (run == 0) {
      terms = state.symbols.terms.size();
      roles = state.symbols.roles.size();
      auto named = [&](std::uint32_t id) {
        return std::holds_alternative<quorvel::NamedClass>(quorvel::term_by_id(state.symbols, id));
      };
      for (const auto& [a, above] : state.subsumers) {
        if (a == state.bottom) continue;  // its entry lists the initialised terms, not subsumptions
        subsumptions += above.size();
        if (!named(a)) continue;
        ++classes;
        for (std::uint32_t b : above) named_subsumptions += named(b) ? 1 : 0;
      }
      for (const auto& [a, out] : state.edges_by_subject) edges += out.size();
      digest = result_digest(state);
    }
  }

  std::printf("== %s: %zu components, read %.3f s (not part of the goal)\n", name.c_str(), doc->components.size(),
              read_s);
  std::printf("terms %zu, roles %zu, named terms with subsumers %zu\n", terms, roles, classes);
  std::printf("derived subsumptions %zu (between named classes %zu), edges %zu\n", subsumptions, named_subsumptions,
              edges);
  std::printf("first run (cold heap): translate %.3f s, run_saturation %.3f s, total %.3f s\n", translate_s[0],
              saturate_s[0], total_s[0]);
  std::printf("first run page faults: translate %ld, run_saturation %ld\n", faults_translate, faults_saturate);
  std::printf("median of %d runs: translate %.3f s, run_saturation %.3f s, total %.3f s (best %.3f s)\n", runs,
              median(translate_s), median(saturate_s), median(total_s),
              *std::min_element(total_s.begin(), total_s.end()));
  std::printf("of which role tables %.3f s (measured separately)\n", median(roles_s));
  std::printf("run_saturation CPU time %.3f s (median)\n", median(saturate_cpu_s));
  std::printf("run_saturation per derived subsumption %.0f ns (median)\n",
              subsumptions == 0 ? 0.0 : median(saturate_s) * 1e9 / static_cast<double>(subsumptions));
  std::printf("result digest %016llx %016llx\n", static_cast<unsigned long long>(digest.first),
              static_cast<unsigned long long>(digest.second));
  std::printf("peak RSS so far %ld MB\n", peak_rss_mb());
  return {name, median(saturate_s), subsumptions};
}

}  // namespace

int main(int argc, char** argv) {
  quorvel::SaturationOptions options;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "--threads") {
    options.threads = static_cast<std::uint32_t>(std::max(1, std::atoi(args[1].c_str())));
    args.erase(args.begin(), args.begin() + 2);
  }
  const int runs = !args.empty() ? std::max(1, std::atoi(args[0].c_str())) : 5;
  std::vector<std::string> inputs;
  for (std::size_t i = 1; i < args.size(); ++i) inputs.push_back(args[i]);
  if (inputs.empty()) inputs = {"x1", "x2", "x4", "x8"};
  std::vector<Figures> figures;
  for (const std::string& name : inputs) figures.push_back(measure(name, runs, options));
  // Growth of the median saturation time from one input to the next (one doubling apart in the default series).
  for (std::size_t i = 1; i < figures.size(); ++i) {
    std::printf("run_saturation %s -> %s: %.2fx (derived subsumptions %.2fx)\n", figures[i - 1].name.c_str(),
                figures[i].name.c_str(), figures[i].saturate_s / figures[i - 1].saturate_s,
                static_cast<double>(figures[i].subsumptions) / static_cast<double>(figures[i - 1].subsumptions));
  }
  return 0;
}
