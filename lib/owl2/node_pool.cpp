#include "owl2/node_pool.hpp"

#include <array>
#include <cstdint>
#include <mutex>

namespace owl2 {

namespace {

// Sizes are rounded up to a multiple of 8: a node of the component set is 8 bytes more than a multiple of 16, and
// rounding it to 16 would leave 8 bytes of each of hundreds of thousands unused.
constexpr std::size_t granule = 8;
constexpr std::size_t class_count = largest_pooled_node / granule;
constexpr std::size_t chunk_bytes = std::size_t{2} << 20;

struct FreeNode {
  FreeNode* next;
};

// The free list of each size, and the unused tail of the current chunk, which all sizes share: a chunk is one
// huge page, resident as a whole once touched, so that a chunk per size would leave up to a huge page unused for
// each size in use.
struct Pool {
  std::mutex lock;
  std::array<FreeNode*, class_count> free{};
  std::byte* bump = nullptr;
  std::byte* bump_end = nullptr;
};

// Never destroyed, so that sets released during process exit still find it.
Pool& pool() {
  static auto* p = new Pool;
  return *p;
}

std::size_t class_of(std::size_t bytes) { return (bytes + granule - 1) / granule - 1; }

}  // namespace

void* allocate_node(std::size_t bytes) {
  Pool& p = pool();
  const std::size_t c = class_of(bytes);
  const std::size_t size = (c + 1) * granule;
  std::lock_guard guard(p.lock);
  if (FreeNode* n = p.free[c]) {
    p.free[c] = n->next;
    return n;
  }
  // Chunks start on a huge page, so a block that starts on 16 bytes within one is aligned to 16.
  const std::size_t align = size % 16 == 0 ? 16 : granule;
  auto offset = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(p.bump) % align);
  std::byte* at = p.bump + (offset == 0 ? 0 : align - offset);
  if (p.bump == nullptr || static_cast<std::size_t>(p.bump_end - at) < size) {
    // The tail of the old chunk, too small for this block, is left unused.
    p.bump = LargePageAllocator<std::byte>().allocate(chunk_bytes);
    p.bump_end = p.bump + chunk_bytes;
    at = p.bump;
  }
  p.bump = at + size;
  return at;
}

void release_node(void* block, std::size_t bytes) {
  Pool& p = pool();
  auto* n = static_cast<FreeNode*>(block);
  std::lock_guard guard(p.lock);
  n->next = p.free[class_of(bytes)];
  p.free[class_of(bytes)] = n;
}

}  // namespace owl2
