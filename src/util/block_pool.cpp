#include "util/block_pool.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <new>
#include <utility>

namespace tavoro {

namespace {

std::size_t round_up(std::size_t bytes) { return (bytes + BlockPool::unit - 1) / BlockPool::unit * BlockPool::unit; }

// `size` bytes at a multiple of the unit, in huge pages where the system allows; 0 when it has no memory to map.
std::uintptr_t map_block(std::size_t size) {
  // One unit more than asked, so that an aligned range fits; the ends are given back.
  void* raw = ::mmap(nullptr, size + BlockPool::unit, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return 0;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const auto aligned = (start + BlockPool::unit - 1) & ~(BlockPool::unit - 1);
  if (aligned > start) ::munmap(raw, aligned - start);
  if (const auto end = start + size + BlockPool::unit; end > aligned + size)
    ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return aligned;
}

void unmap(std::uintptr_t start, std::size_t size) { ::munmap(reinterpret_cast<void*>(start), size); }

}  // namespace

BlockPool::~BlockPool() {
  for (const auto& [start, size] : kept_) unmap(start, size);
}

// Ranges to unmap once the lock is released, since unmapping hundreds of MB takes a while; rarely more than one.
// Past its room, a range is unmapped at once.
class BlockPool::Unmapping {
 public:
  Unmapping() = default;
  Unmapping(const Unmapping&) = delete;
  Unmapping& operator=(const Unmapping&) = delete;
  ~Unmapping() {
    for (std::size_t i = 0; i < count_; ++i) unmap(ranges_[i].first, ranges_[i].second);
  }
  void add(std::uintptr_t start, std::size_t size) {
    if (count_ == ranges_.size()) {
      unmap(start, size);
    } else {
      ranges_[count_++] = {start, size};
    }
  }

 private:
  std::array<std::pair<std::uintptr_t, std::size_t>, 4> ranges_;
  std::size_t count_ = 0;
};

void BlockPool::release_kept(std::size_t bytes, Unmapping& unmapping) {
  while (bytes > 0 && !kept_.empty()) {
    auto last = std::prev(kept_.end());
    const std::size_t cut = std::min(last->second, round_up(bytes));
    unmapping.add(last->first + last->second - cut, cut);
    kept_bytes_ -= cut;
    bytes -= std::min(bytes, cut);
    if (cut == last->second) {
      kept_.erase(last);
    } else {
      last->second -= cut;
    }
  }
}

void* BlockPool::allocate(std::size_t bytes) {
  const std::size_t size = round_up(bytes == 0 ? 1 : bytes);
  if (size < bytes) return nullptr;  // past what an address can hold
  {
    Unmapping unmapping;  // declared before the lock, so that it unmaps after the lock is released
    std::lock_guard lock(mutex_);
    auto best = kept_.end();
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
      if (it->second >= size && (best == kept_.end() || it->second < best->second)) best = it;
    if (best != kept_.end()) {
      // The node moves from one map to the other; only the rest of a larger block takes a new one.
      auto node = kept_.extract(best);
      if (node.mapped() > size) {
        try {
          kept_.emplace(node.key() + size, node.mapped() - size);
        } catch (const std::bad_alloc&) {
          kept_.insert(std::move(node));
          return nullptr;
        }
      }
      node.mapped() = size;
      const std::uintptr_t start = node.key();
      used_.insert(std::move(node));
      kept_bytes_ -= size;
      used_bytes_ += size;
      return reinterpret_cast<void*>(start);
    }
    // No kept block is large enough: as much kept memory goes as is mapped afresh, so that the pool never holds
    // more than its blocks in use have needed at once.
    release_kept(size, unmapping);
  }
  const std::uintptr_t start = map_block(size);
  if (start == 0) return nullptr;
  try {
    std::lock_guard lock(mutex_);
    used_.emplace(start, size);
    used_bytes_ += size;
  } catch (const std::bad_alloc&) {
    unmap(start, size);
    return nullptr;
  }
  return reinterpret_cast<void*>(start);
}

bool BlockPool::deallocate(void* block) {
  Unmapping unmapping;
  std::lock_guard lock(mutex_);
  auto used = used_.find(reinterpret_cast<std::uintptr_t>(block));
  if (used == used_.end()) return false;
  // The block's node moves to the kept map, so that giving a block back allocates nothing.
  auto node = used_.extract(used);
  used_bytes_ -= node.mapped();
  kept_bytes_ += node.mapped();
  // Joined with the kept blocks right after and right before it.
  auto next = kept_.lower_bound(node.key());
  if (next != kept_.end() && node.key() + node.mapped() == next->first) {
    node.mapped() += next->second;
    next = kept_.erase(next);
  }
  if (next != kept_.begin()) {
    if (auto prev = std::prev(next); prev->first + prev->second == node.key()) {
      node.key() = prev->first;
      node.mapped() += prev->second;
      kept_.erase(prev);
    }
  }
  kept_.insert(std::move(node));
  // Over the bound, the tails of the highest blocks go, so that the low ones, joined, stay large.
  if (kept_bytes_ > kept_bound_) release_kept(kept_bytes_ - kept_bound_, unmapping);
  return true;
}

std::size_t BlockPool::kept_bytes() const {
  std::lock_guard lock(mutex_);
  return kept_bytes_;
}

std::size_t BlockPool::used_bytes() const {
  std::lock_guard lock(mutex_);
  return used_bytes_;
}

}  // namespace tavoro
