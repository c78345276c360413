// The program's operator new and delete: blocks of 2 MiB and more come from one process-wide BlockPool, smaller ones
// from the C library's allocator as usual.
//
// Linked into the program, its core tests and the benchmarks that measure it as it runs, not into the core library:
// replacing the operators is a choice of the whole program. The strings and vectors that make up a SPARQL call's large blocks
// then find the memory the last call gave back, whichever thread they are on.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "util/allocator.hpp"

namespace {

using tavoro::BlockPool;
using tavoro::large_block_pool;

// From this size up, a block comes from the pool: below it, the pool's 2 MiB steps would waste too much.
constexpr std::size_t large_block = BlockPool::unit;

// Loops on the new-handler as the standard operator does; nullptr only where `nothrow`.
void* allocate(std::size_t bytes, std::size_t alignment, bool nothrow) {
  for (;;) {
    void* block = nullptr;
    if (bytes >= large_block && alignment <= BlockPool::unit) {
      block = large_block_pool().allocate(bytes);
    } else if (alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
      block = std::malloc(bytes == 0 ? 1 : bytes);
    } else {
      // aligned_alloc takes whole multiples of the alignment, at least one.
      block = std::aligned_alloc(alignment, (std::max<std::size_t>(bytes, 1) + alignment - 1) / alignment * alignment);
    }
    if (block != nullptr) return block;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) {
      if (nothrow) return nullptr;
      throw std::bad_alloc();
    }
    handler();
  }
}

// The pool's blocks start at multiples of its unit; the C library's rarely do, and those the pool does not know.
void release(void* block) noexcept {
  if (block == nullptr) return;
  const bool at_unit = (reinterpret_cast<std::uintptr_t>(block) & (BlockPool::unit - 1)) == 0;
  if (at_unit && large_block_pool().deallocate(block)) return;
  std::free(block);
}

}  // namespace

void* operator new(std::size_t n) { return allocate(n, 0, false); }
void* operator new[](std::size_t n) { return allocate(n, 0, false); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, 0, true); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, 0, true); }
void* operator new(std::size_t n, std::align_val_t a) { return allocate(n, static_cast<std::size_t>(a), false); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocate(n, static_cast<std::size_t>(a), false); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(n, static_cast<std::size_t>(a), true);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(n, static_cast<std::size_t>(a), true);
}

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
