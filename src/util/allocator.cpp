#include "util/allocator.hpp"

#include <malloc.h>

namespace tavoro {

namespace {

// Free memory at the top of the heap beyond this is given back to the system.
constexpr int kKeptBytes = 1 << 30;

}  // namespace

void keep_freed_memory_for_reuse() {
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, kKeptBytes);
}

}  // namespace tavoro
