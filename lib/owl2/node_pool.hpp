// NodePoolAllocator: the allocator of the component set, whose members each live in a node of their own.
//
// A parsed ontology is hundreds of thousands of equal-sized nodes. Taken from the general heap they would cost a
// page fault per 4 KiB page and a header each; here single nodes are cut from 2 MiB chunks that ask for huge pages,
// nodes of all sizes sharing the current chunk, and a released node waits on a free list of its size for the next
// one. Chunks are kept for the life of the process. Requests for more than one object (bucket arrays) go to
// LargePageAllocator. Safe to use from any thread.
#pragma once

#include <cstddef>

#include "owl2/large_page_allocator.hpp"

namespace owl2 {

// A block of `bytes` bytes (1 <= bytes <= largest_pooled_node) and its release. The block is aligned to 16 when
// `bytes` is a multiple of 16 (as the size of every type aligned to 16 is), and to 8 otherwise.
inline constexpr std::size_t largest_pooled_node = 1024;
void* allocate_node(std::size_t bytes);
void release_node(void* p, std::size_t bytes);

template <class T>
struct NodePoolAllocator {
  using value_type = T;
  NodePoolAllocator() = default;
  template <class U>
  NodePoolAllocator(const NodePoolAllocator<U>&) {}  // NOLINT: rebinding copies nothing

  static constexpr bool pooled = sizeof(T) <= largest_pooled_node && alignof(T) <= 16;

  T* allocate(std::size_t n) {
    if (pooled && n == 1) return static_cast<T*>(allocate_node(sizeof(T)));
    return LargePageAllocator<T>().allocate(n);
  }
  void deallocate(T* p, std::size_t n) {
    if (pooled && n == 1) {
      release_node(p, sizeof(T));
      return;
    }
    LargePageAllocator<T>().deallocate(p, n);
  }
  template <class U>
  bool operator==(const NodePoolAllocator<U>&) const {
    return true;
  }
};

}  // namespace owl2
