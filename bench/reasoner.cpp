// Translates and saturates galen-el and prints the time of each stage, the derived subsumptions and the edges.
//
//   bench_reasoner [runs]        (default 5; the corpus file is unpacked next to the executable)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "owl2/functional.hpp"
#include "quorvel/owl/translate.hpp"
#include "quorvel/reasoner/role_tables.hpp"
#include "quorvel/reasoner/saturation.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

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

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path here = fs::absolute(fs::path(argv[0])).parent_path();
  const fs::path ofn = here / "galen-el.ofn";
  if (!fs::exists(ofn)) {
    const std::string cmd = "gzip -dc '" + (fs::path(TAVORO_CORPUS_DIR) / "ontologies/galen-el.ofn.gz").string() +
                            "' > '" + ofn.string() + "'";
    if (std::system(cmd.c_str()) != 0) {
      std::fprintf(stderr, "cannot unpack galen-el.ofn.gz\n");
      return 1;
    }
  }
  std::ifstream in(ofn, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();

  auto t = Clock::now();
  owl2::IriCache cache;
  auto doc = owl2::read_functional_syntax(text.str(), cache);
  if (!doc) {
    std::fprintf(stderr, "cannot read %s\n", ofn.c_str());
    return 1;
  }
  const double read_s = seconds_since(t);
  const long rss_after_read = peak_rss_mb();

  std::vector<double> translate_s, saturate_s, total_s, roles_s;
  long faults_translate = 0, faults_saturate = 0;
  std::size_t subsumptions = 0, named_subsumptions = 0, edges = 0, terms = 0, roles = 0, classes = 0;
  for (int run = 0; run < runs; ++run) {
    const long f0 = minor_faults();
    const auto t0 = Clock::now();
    const quorvel::TranslatedAxioms axioms = quorvel::translate_component_set(doc->components);
    const double tr = seconds_since(t0);
    const long f1 = minor_faults();
    const auto t1 = Clock::now();
    const quorvel::SaturationState state = quorvel::run_saturation(axioms);
    const double sa = seconds_since(t1);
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
    }
  }

  std::printf("galen-el: %zu components, read %.3f s (not part of the goal)\n", doc->components.size(), read_s);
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
  std::printf("peak RSS %ld MB (%ld MB after reading)\n", peak_rss_mb(), rss_after_read);
  return 0;
}
