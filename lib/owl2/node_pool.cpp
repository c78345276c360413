#include "owl2/node_pool.hpp"

#include <array>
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

// One size class: its free list and the unused tail of its current chunk.
struct SizeClass {
  std::mutex lock;
  FreeNode* free = nullptr;
  std::byte* bump = nullptr;
  std::byte* bump_end = nullptr;
};

// Never destroyed, so that sets released during process exit still find it.
std::array<SizeClass, class_count>& classes() {
  static auto* c = new std::array<SizeClass, class_count>;
  return *c;
}

std::size_t class_of(std::size_t bytes) { return (bytes + granule - 1) / granule - 1; }

}  // namespace

void* allocate_node(std::size_t bytes) {
  SizeClass& c = classes()[class_of(bytes)];
  const std::size_t size = (class_of(bytes) + 1) * granule;
  std::lock_guard guard(c.lock);
  if (FreeNode* n = c.free) {
    c.free = n->next;
    return n;
  }
  if (static_cast<std::size_t>(c.bump_end - c.bump) < size) {
    // The tail of the old chunk, less than one node, is left unused.
    c.bump = LargePageAllocator<std::byte>().allocate(chunk_bytes);
    c.bump_end = c.bump + chunk_bytes;
  }
  void* p = c.bump;
  c.bump += size;
  return p;
}

void release_node(void* p, std::size_t bytes) {
  SizeClass& c = classes()[class_of(bytes)];
  auto* n = static_cast<FreeNode*>(p);
  std::lock_guard guard(c.lock);
  n->next = c.free;
  c.free = n;
}

}  // namespace owl2
