// An allocator that backs large blocks with transparent huge pages where the system allows it.
//
// A freshly parsed ontology's component table is tens of megabytes that are written once, front to back; mapping
// it in 2 MiB pages instead of 4 KiB ones saves most of the page faults. Small blocks come from the usual heap.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace owl2 {

template <class T>
struct LargePageAllocator {
  using value_type = T;
  static constexpr std::size_t huge = std::size_t(2) << 20;

  LargePageAllocator() = default;
  template <class U>
  LargePageAllocator(const LargePageAllocator<U>&) {}  // NOLINT: rebinding copies nothing

  static std::size_t mapped_size(std::size_t n) { return (n * sizeof(T) + huge - 1) / huge * huge; }

  T* allocate(std::size_t n) {
    if (n * sizeof(T) < huge) return std::allocator<T>().allocate(n);
    const std::size_t size = mapped_size(n);
    // Map one extra huge page so that an aligned range of `size` bytes fits, then give back the ends.
    void* raw = ::mmap(nullptr, size + huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const auto aligned = (start + huge - 1) & ~(huge - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    const auto end = start + size + huge;
    if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    // Huge pages only for the whole 2 MiB steps of the block: a huge page is resident as a whole once touched, and the
    // tail past the last step would hold up to 2 MiB that the block never uses.
    if (const std::size_t whole = n * sizeof(T) / huge * huge; whole > 0)
      ::madvise(reinterpret_cast<void*>(aligned), whole, MADV_HUGEPAGE);
    return reinterpret_cast<T*>(aligned);
  }

  void deallocate(T* p, std::size_t n) {
    if (n * sizeof(T) < huge) {
      std::allocator<T>().deallocate(p, n);
      return;
    }
    ::munmap(p, mapped_size(n));
  }

  template <class U>
  bool operator==(const LargePageAllocator<U>&) const { return true; }
};

// Asks for huge pages under the next `bytes` bytes of this thread's heap, where a reader is about to allocate its
// model in many small blocks: a fault per 2 MiB instead of per 4 KiB. The block is taken and given back at once;
// the allocator hands out its memory again to the blocks that follow. Only a hint: nothing breaks where the
// allocator reuses other memory first or the system keeps 4 KiB pages.
inline void prefer_huge_pages_for_next(std::size_t bytes) {
  constexpr std::size_t huge = LargePageAllocator<char>::huge;
  if (bytes < 2 * huge) return;
  void* block = std::malloc(bytes);
  if (!block) return;
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const auto first = (start + huge - 1) & ~(huge - 1);
  const auto last = (start + bytes) & ~(huge - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  std::free(block);
}

}  // namespace owl2
