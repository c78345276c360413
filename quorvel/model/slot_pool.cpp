#include "quorvel/model/slot_pool.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "owl2/large_page_allocator.hpp"

namespace quorvel {
namespace {

constexpr std::size_t smallest_class = 4;  // 16 bytes
constexpr std::size_t class_count = std::bit_width(largest_pooled) + 1;
constexpr std::size_t chunk_bytes = std::size_t{8} << 20;

std::size_t class_of(std::size_t bytes) {
  const std::size_t c = std::bit_width(bytes - 1);
  return c < smallest_class ? smallest_class : c;
}

struct FreeBlock {
  FreeBlock* next;
};

// One thread's free lists and the unused tail of its current chunk.
struct PoolState {
  std::array<FreeBlock*, class_count> free{};
  std::byte* bump = nullptr;
  std::byte* bump_end = nullptr;
};

// States left by threads that ended, for threads that start later. Never destroyed, so that threads ending during
// process exit still find it.
struct Orphans {
  std::mutex lock;
  std::vector<PoolState> states;
};
Orphans& orphans() {
  static Orphans* o = new Orphans;
  return *o;
}

// Classes from this one up are mapped one block at a time instead of being cut from a chunk.
constexpr std::size_t first_mapped_class = std::bit_width(chunk_bytes) - 2;  // a quarter of a chunk

// The calling thread's state. Constant-initialised, so that the fast paths read it without an initialisation
// check; the first slow path of each thread sets up the hand-over at thread exit.
constinit thread_local PoolState tls_state{};
constinit thread_local bool tls_registered = false;

struct HandOver {
  ~HandOver() {
    {
      Orphans& o = orphans();
      std::lock_guard guard(o.lock);
      o.states.push_back(tls_state);
    }
    // Whatever this thread still allocates while it ends comes from a state of its own (and is not reused).
    tls_state = PoolState{};
  }
};

void register_thread() {
  thread_local HandOver hand_over;
  (void)hand_over;
  tls_registered = true;
  Orphans& o = orphans();
  std::lock_guard guard(o.lock);
  // The state is still empty: nothing was allocated or released on this thread before.
  if (o.states.empty()) return;
  tls_state = o.states.back();
  o.states.pop_back();
}

void push_free(PoolState& s, void* p, std::size_t c) {
  auto* b = static_cast<FreeBlock*>(p);
  b->next = s.free[c];
  s.free[c] = b;
}

// The old chunk's tail is cut into blocks of the classes it still holds, largest first, so nothing is lost.
void refill(PoolState& s) {
  while (s.bump_end - s.bump >= static_cast<std::ptrdiff_t>(std::size_t{1} << smallest_class)) {
    const std::size_t left = static_cast<std::size_t>(s.bump_end - s.bump);
    const std::size_t c = std::bit_width(left) - 1;
    push_free(s, s.bump, c);
    s.bump += std::size_t{1} << c;
  }
  s.bump = owl2::LargePageAllocator<std::byte>().allocate(chunk_bytes);
  s.bump_end = s.bump + chunk_bytes;
}

[[gnu::noinline]] void* allocate_slow(std::size_t c) {
  if (!tls_registered) {
    register_thread();
    if (FreeBlock* b = tls_state.free[c]) {
      tls_state.free[c] = b->next;
      return b;
    }
  }
  const std::size_t size = std::size_t{1} << c;
  if (c >= first_mapped_class) return owl2::LargePageAllocator<std::byte>().allocate(size);
  PoolState& s = tls_state;
  if (static_cast<std::size_t>(s.bump_end - s.bump) < size) refill(s);
  void* p = s.bump;
  s.bump += size;
  return p;
}

}  // namespace

void* allocate_slots(std::size_t bytes) {
  if (bytes > largest_pooled) throw std::bad_alloc();
  const std::size_t c = class_of(bytes);
  if (FreeBlock* b = tls_state.free[c]) {
    tls_state.free[c] = b->next;
    // A released block has usually left the cache by the time it is reused; fetching the next one now means the
    // next allocation of this class does not wait for it.
    if (b->next != nullptr) __builtin_prefetch(b->next, 1);
    return b;
  }
  return allocate_slow(c);
}

void release_slots(void* p, std::size_t bytes) {
  if (!tls_registered) register_thread();
  push_free(tls_state, p, class_of(bytes));
}

}  // namespace quorvel
