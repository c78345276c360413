#include "util/allocator.hpp"

#include <malloc.h>

namespace tavoro {

namespace {

// Free memory at the top of the heap beyond this is given back to the system.
constexpr int kKeptBytes = 1 << 30;

}  // namespace

void keep_freed_memory_for_reuse() {
  // One arena for every thread: the others are mapped in pieces of 64 MiB at most and map any larger block on its
  // own, which would bring back the fresh pages for the largest texts. Tool calls take turns on the store's lock,
  // so the threads seldom allocate at the same time.
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, kKeptBytes);
}

}  // namespace tavoro
