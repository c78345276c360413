/*
 * Runs the threads behind EventLoops and LoopPool; a work guard keeps each io_context running
 * until shutdown resets it and stops the context, and the pool starts loops lazily and tracks free
 * ones by index.
 */
#include "mcp/event_loops.hpp"

#include <algorithm>
#include <system_error>

namespace mcp {

EventLoops::EventLoops(unsigned count) {
  if (count == 0) count = std::max(1u, std::thread::hardware_concurrency());
  loops_.reserve(count);
  try {
    for (unsigned i = 0; i < count; ++i) {
      auto loop = std::make_unique<Loop>();
      // The lambda keeps the context's address, which stays valid as the vector grows because each
      // Loop lives behind a unique_ptr.
      loop->thread = std::thread([io = &loop->io] { io->run(); });
      loops_.push_back(std::move(loop));
    }
  } catch (...) {
    for (auto& loop : loops_) {
      loop->io.stop();
      loop->thread.join();
    }
    throw;
  }
}

EventLoops::~EventLoops() {
  for (auto& loop : loops_) {
    loop->work.reset();
    loop->io.stop();
  }
  for (auto& loop : loops_) loop->thread.join();
}

std::vector<boost::asio::any_io_executor> EventLoops::executors() {
  std::vector<boost::asio::any_io_executor> out;
  out.reserve(loops_.size());
  for (auto& loop : loops_) out.emplace_back(loop->io.get_executor());
  return out;
}

LoopPool::~LoopPool() {
  std::vector<std::unique_ptr<Loop>> loops;
  {
    std::lock_guard lock(mutex_);
    // Swapping the loops out under the lock lets leases destroyed during the final clear call
    // give_back without deadlocking; they find loops_ empty.
    loops.swap(loops_);
  }
  for (auto& loop : loops) {
    loop->work.reset();
    loop->io.stop();
  }
  for (auto& loop : loops) loop->thread.join();
  // Destroying the contexts destroys the work still queued on them, and with it leases, which come back here.
  loops.clear();
}

std::shared_ptr<LoopPool::Lease> LoopPool::lease() {
  std::lock_guard lock(mutex_);
  if (idle_.empty()) {
    if (loops_.size() >= limit_) return nullptr;
    auto loop = std::make_unique<Loop>();
    try {
      loop->thread = std::thread([io = &loop->io] { io->run(); });
    } catch (const std::system_error&) {
      return nullptr;
    }
    loops_.push_back(std::move(loop));
    idle_.push_back(loops_.size() - 1);
  }
  std::size_t index = idle_.back();
  idle_.pop_back();
  return std::make_shared<Lease>(*this, index, loops_[index]->io.get_executor());
}

std::size_t LoopPool::started() {
  std::lock_guard lock(mutex_);
  return loops_.size();
}

void LoopPool::give_back(std::size_t index) {
  std::lock_guard lock(mutex_);
  // An index past the current size is ignored, which is what happens once the destructor has
  // emptied loops_.
  if (index < loops_.size()) idle_.push_back(index);
}

}  // namespace mcp
