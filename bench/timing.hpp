// What the benchmark programs share: wall-clock timing, the median of repeated figures, the `--repeat N` and FILE
// arguments of the programs that measure given files, and the closing line with the process's peak memory.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs `run` `repeat` times and prints one line: `what` padded to `width`, the median and the best time.
template <class Run>
void report(const char* what, int width, int repeat, Run&& run) {
  std::vector<double> times;
  for (int i = 0; i < repeat; ++i) {
    const auto t0 = Clock::now();
    run();
    times.push_back(seconds_since(t0));
  }
  std::printf("  %-*s median %.3f s  best %.3f s\n", width, what, median(times),
              *std::min_element(times.begin(), times.end()));
}

struct RunOptions {
  int repeat;
  std::vector<std::string> files;
};

// `--repeat N` (at least 1; `repeat` when not given) and every other argument as a file, in order.
inline RunOptions parse_run_options(int argc, char** argv, int repeat) {
  RunOptions options{repeat, {}};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--repeat" && i + 1 < argc) {
      options.repeat = std::max(1, std::atoi(argv[++i]));
    } else {
      options.files.push_back(arg);
    }
  }
  return options;
}

inline void print_peak_resident_set() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident set: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
}

}  // namespace bench
