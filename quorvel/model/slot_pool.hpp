// The storage behind the hash tables' slot arrays.
//
// A saturation creates hundreds of thousands of small tables and regrows each a few times, so the general heap
// spends its time splitting and merging chunks and the first run pays a page fault per 4 KiB it touches. Here
// blocks come in power-of-two size classes carved from large chunks that ask for transparent huge pages, and a
// released block waits on its class's free list for the next table of that size. Each thread keeps its own lists;
// a block may be released on any thread. Chunks stay mapped for the life of the process, and a thread that ends
// leaves its lists for the next thread to start. Blocks of 4 MiB and more are mapped one at a time but kept, like
// the rest, for reuse. Requests up to `largest_pooled` bytes are served.
//
// PooledVector is a std::vector drawing on the same storage, for the per-term lists and the big work arrays.
#pragma once

#include <cstddef>
#include <vector>

namespace quorvel {

inline constexpr std::size_t largest_pooled = std::size_t{1} << 40;

// At least `bytes` bytes aligned to 16; 0 < `bytes` <= largest_pooled.
void* allocate_slots(std::size_t bytes);
// `bytes` as given to the allocate_slots call that returned `p`.
void release_slots(void* p, std::size_t bytes);

template <class T>
struct PooledAllocator {
  static_assert(alignof(T) <= 16);
  using value_type = T;
  PooledAllocator() = default;
  template <class U>
  PooledAllocator(const PooledAllocator<U>&) {}  // NOLINT: rebinding copies nothing
  T* allocate(std::size_t n) { return static_cast<T*>(allocate_slots(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) { release_slots(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const PooledAllocator<U>&) const {
    return true;
  }
};

template <class T>
using PooledVector = std::vector<T, PooledAllocator<T>>;

}  // namespace quorvel
