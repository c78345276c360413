#include "util/allocator.hpp"

#include <malloc.h>

#include <algorithm>
#include <climits>
#include <new>
#include <thread>

namespace tavoro {

void keep_freed_memory_for_reuse() {
  // Few arenas: the others than the main one give back each 64 MiB piece of their heap once it is empty, so the
  // more there are, the more often a thread's blocks are mapped afresh; one arena alone makes the threads that serve
  // HTTP connections queue for it (8 connections served five times fewer calls). Half as many as there are hardware
  // threads keeps both costs small. In the program, blocks of 2 MiB and more come from the pool instead (see
  // large_block_new.cpp).
  const unsigned threads = std::thread::hardware_concurrency();
  mallopt(M_ARENA_MAX, static_cast<int>(std::max(2u, threads / 2)));
  mallopt(M_MMAP_MAX, 0);
  static_assert(kept_heap_bytes <= INT_MAX);
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kept_heap_bytes));
}

BlockPool& large_block_pool() {
  alignas(BlockPool) static unsigned char storage[sizeof(BlockPool)];
  static BlockPool* const pool = new (storage) BlockPool(kept_large_block_bytes);
  return *pool;
}

}  // namespace tavoro
