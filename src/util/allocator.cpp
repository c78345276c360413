#include "util/allocator.hpp"

#include <malloc.h>

#include <algorithm>
#include <climits>
#include <new>
#include <thread>

namespace tavoro {

void keep_freed_memory_for_reuse() {
  // Few arenas: the others are mapped in pieces of 64 MiB at most and map any larger block on its own, which would
  // bring back the fresh pages for the largest texts; one arena alone makes the threads that serve HTTP connections
  // queue for it (8 connections served five times fewer calls). Half as many as there are hardware threads keeps
  // both costs small.
  const unsigned threads = std::thread::hardware_concurrency();
  mallopt(M_ARENA_MAX, static_cast<int>(std::max(2u, threads / 2)));
  mallopt(M_MMAP_MAX, 0);
  static_assert(kept_free_bytes <= INT_MAX);
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kept_free_bytes));
}

BlockPool& large_block_pool() {
  alignas(BlockPool) static unsigned char storage[sizeof(BlockPool)];
  static BlockPool* const pool = new (storage) BlockPool(kept_free_bytes);
  return *pool;
}

}  // namespace tavoro
