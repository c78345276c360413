// BlockPool: large blocks mapped from the system in huge pages, and kept when they are given back, for the next
// request from any thread, up to a bound on the bytes kept.
//
// A SPARQL call allocates a few hundred blocks of megabytes (its rendered text, the store's tables, the rows and
// text of its answer) and frees them at its end. The C library's allocator keeps such blocks for reuse only on the
// main thread; on other threads it maps them afresh, and every 4 KiB page of them is a page fault the first time
// it is written. A pool that maps them in 2 MiB pages and keeps them serves every thread's next call from memory
// that is already there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

namespace tavoro {

class BlockPool {
 public:
  // Blocks start at a multiple of this and their sizes are multiples of it: the size of a huge page.
  static constexpr std::size_t unit = std::size_t{2} << 20;

  explicit BlockPool(std::size_t kept_bound) : kept_bound_(kept_bound) {}
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;
  // Unmaps the blocks kept; blocks still in use stay mapped.
  ~BlockPool();

  // A block of at least `bytes` bytes starting at a multiple of `unit`: the smallest kept block that is large
  // enough (its rest stays kept), or else a fresh mapping, for which as many kept bytes are unmapped, the highest
  // first; so the pool never holds more than its blocks in use once needed together. nullptr when the system has
  // no memory to map.
  void* allocate(std::size_t bytes);
  // Takes back a block that allocate gave and that is still in use; false, doing nothing, for any other address.
  // Kept blocks that adjoin are joined into one; beyond the bound, the highest kept bytes are unmapped.
  bool deallocate(void* block);

  // The bytes kept for reuse, and those handed out and not yet given back.
  std::size_t kept_bytes() const;
  std::size_t used_bytes() const;

 private:
  class Unmapping;
  // Unmaps up to `bytes` (rounded up to the unit) of the kept blocks, from the highest address down.
  void release_kept(std::size_t bytes, Unmapping& unmapping);

  const std::size_t kept_bound_;
  mutable std::mutex mutex_;
  // Start address to size. Their nodes are small blocks, which never come from a pool.
  std::map<std::uintptr_t, std::size_t> used_;
  std::map<std::uintptr_t, std::size_t> kept_;
  std::size_t kept_bytes_ = 0;
  std::size_t used_bytes_ = 0;
};

}  // namespace tavoro
