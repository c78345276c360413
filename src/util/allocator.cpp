#include "util/allocator.hpp"

#include <malloc.h>

#include <algorithm>
#include <thread>

namespace tavoro {

namespace {

// Free memory at the top of the main arena's heap beyond this is given back to the system: the bound on what an
// idle server holds besides its loaded files. A SPARQL call over half a million axioms frees about 400 MB, or 900 MB
// when its answer has two million rows.
constexpr int kKeptBytes = 1 << 30;

}  // namespace

void keep_freed_memory_for_reuse() {
  // Few arenas: the others are mapped in pieces of 64 MiB at most and map any larger block on its own, which would
  // bring back the fresh pages for the largest texts; one arena alone makes the threads that serve HTTP connections
  // queue for it (8 connections served five times fewer calls). Half as many as there are hardware threads keeps
  // both costs small.
  const unsigned threads = std::thread::hardware_concurrency();
  mallopt(M_ARENA_MAX, static_cast<int>(std::max(2u, threads / 2)));
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, kKeptBytes);
}

}  // namespace tavoro
