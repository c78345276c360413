#include "quorvel/reasoner/work_queues.hpp"

#include <algorithm>
#include <new>
#include <thread>
#include <type_traits>
#include <utility>

namespace quorvel {

namespace detail {

static_assert(std::is_trivially_destructible_v<InboxBlock>);

BlockPool::~BlockPool() {
  for (InboxBlock* chunk : chunks_) release_slots(chunk, chunk_blocks * sizeof(InboxBlock));
}

InboxBlock* BlockPool::take() {
  InboxBlock* b = free_;
  if (b != nullptr) {
    free_ = b->next;
  } else {
    if (used_in_chunk_ == chunk_blocks) {
      chunks_.push_back(static_cast<InboxBlock*>(allocate_slots(chunk_blocks * sizeof(InboxBlock))));
      used_in_chunk_ = 0;
    }
    b = new (chunks_.back() + used_in_chunk_++) InboxBlock;
  }
  b->next = nullptr;
  b->count = 0;
  return b;
}

}  // namespace detail

ContextInboxes::ContextInboxes(std::uint32_t contexts, std::uint32_t threads)
    : lane_count_(std::max(threads, 1u)),
      inboxes_(contexts),
      lanes_(std::make_unique<Lane[]>(lane_count_)),
      work_(lane_count_) {}

WorkQueues::WorkQueues(ContextInboxes& inboxes, std::uint32_t lane)
    : inboxes_(inboxes), lane_(lane), own_(inboxes.lanes_[lane]), outboxes_(inboxes.lane_count_) {
  stack_.reserve(4096);
}

void WorkQueues::deliver(const WorkItem& item) {
  const std::uint32_t lane = inboxes_.lane_of(item.a);
  if (lane == lane_) {
    file(item);
    return;
  }
  ContextInboxes::Batch& out = outboxes_[lane];
  if (out.capacity() == 0) out.reserve(batch_items);
  out.push_back(item);
  if (out.size() == batch_items) send(lane);
}

void WorkQueues::file(const WorkItem& item) {
  ContextInboxes::Inbox& inbox = inboxes_.inboxes_[item.a];
  if (inbox.newest == nullptr || inbox.newest->count == detail::InboxBlock::capacity) {
    detail::InboxBlock* b = pool_.take();
    b->next = inbox.newest;
    inbox.newest = b;
  }
  inbox.newest->items[inbox.newest->count++] = item;
  if (inbox.status == ContextInboxes::idle) {
    inbox.status = ContextInboxes::pending;
    own_.pending.push_back(item.a);
  }
}

bool WorkQueues::take(std::uint32_t context) {
  ContextInboxes::Inbox& inbox = inboxes_.inboxes_[context];
  detail::InboxBlock* b = inbox.newest;
  inbox.newest = nullptr;
  inbox.status = b != nullptr ? ContextInboxes::running : ContextInboxes::idle;
  if (b == nullptr) return false;
  // Newest at the bottom, oldest on top.
  while (b != nullptr) {
    for (std::uint32_t i = b->count; i-- > 0;) stack_.push_back(b->items[i]);
    detail::InboxBlock* older = b->next;
    pool_.give(b);
    b = older;
  }
  return true;
}

void WorkQueues::send(std::uint32_t lane) {
  ContextInboxes::Batch& out = outboxes_[lane];
  if (out.empty()) return;
  inboxes_.work_.fetch_add(1, std::memory_order_acq_rel);  // counted before the other thread can take it
  ContextInboxes::Lane& to = inboxes_.lanes_[lane];
  {
    const std::lock_guard guard(to.mutex);
    to.incoming.push_back(std::move(out));
    to.has_incoming.store(true, std::memory_order_release);
  }
  to.arrived.notify_one();
  out = ContextInboxes::Batch{};
}

void WorkQueues::flush() {
  for (std::uint32_t lane = 0; lane < outboxes_.size(); ++lane) send(lane);
}

void WorkQueues::receive() {
  if (!own_.has_incoming.load(std::memory_order_acquire)) return;
  {
    const std::lock_guard guard(own_.mutex);
    arrived_.swap(own_.incoming);
    own_.has_incoming.store(false, std::memory_order_relaxed);
  }
  for (const ContextInboxes::Batch& batch : arrived_) {
    for (const WorkItem& item : batch) file(item);
  }
  // This thread is counted as working, so the count stays above 0 while it files what came.
  inboxes_.work_.fetch_sub(static_cast<std::int64_t>(arrived_.size()), std::memory_order_acq_rel);
  arrived_.clear();
}

// Called with nothing to run and nothing gathered: waits for batches; false once every thread is waiting and no
// batch is on its way.
bool WorkQueues::wait_for_batches() {
  inboxes_.waiting_lanes_.fetch_add(1, std::memory_order_acq_rel);
  // Other threads hand their batches over at the end of their running context once they see a thread waiting,
  // which is mostly a matter of microseconds: look for them a while before sleeping.
  for (std::uint32_t spin = 0; spin < spins_before_sleep; ++spin) {
    if (own_.has_incoming.load(std::memory_order_acquire)) {
      inboxes_.waiting_lanes_.fetch_sub(1, std::memory_order_acq_rel);
      return true;
    }
    if (spin % 64 == 63) {
      std::this_thread::yield();
    } else {
      __builtin_ia32_pause();
    }
  }
  if (inboxes_.work_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    inboxes_.finished_.store(true, std::memory_order_release);
    for (std::uint32_t i = 0; i < inboxes_.lane_count_; ++i) {
      ContextInboxes::Lane& lane = inboxes_.lanes_[i];
      { const std::lock_guard guard(lane.mutex); }
      lane.arrived.notify_all();
    }
    return false;
  }
  std::unique_lock guard(own_.mutex);
  own_.arrived.wait(guard,
                    [&] { return !own_.incoming.empty() || inboxes_.finished_.load(std::memory_order_acquire); });
  if (own_.incoming.empty()) return false;
  // Working again before the batches taken are uncounted.
  inboxes_.work_.fetch_add(1, std::memory_order_acq_rel);
  inboxes_.waiting_lanes_.fetch_sub(1, std::memory_order_acq_rel);
  return true;
}

bool WorkQueues::next_context() {
  for (;;) {
    if (running_ != ContextInboxes::none) {
      // Items filed while it ran: the context goes on.
      if (take(running_)) return true;
      running_ = ContextInboxes::none;
      if (inboxes_.lane_count_ > 1 && inboxes_.waiting_lanes_.load(std::memory_order_relaxed) != 0) flush();
    }
    if (inboxes_.lane_count_ > 1) receive();
    if (own_.head < own_.pending.size()) {
      // A new round: what is pending now, in ascending id order.
      if (own_.head >= own_.round_end) {
        std::sort(own_.pending.begin() + static_cast<std::ptrdiff_t>(own_.head), own_.pending.end());
        own_.round_end = own_.pending.size();
      }
      running_ = own_.pending[own_.head++];
      // The list only grows at its end; what was taken is dropped once it is the larger half.
      if (own_.head >= 4096 && own_.head * 2 >= own_.pending.size()) {
        own_.pending.erase(own_.pending.begin(), own_.pending.begin() + static_cast<std::ptrdiff_t>(own_.head));
        own_.round_end -= own_.head;
        own_.head = 0;
      }
      take(running_);
      return true;
    }
    if (inboxes_.lane_count_ == 1) return false;
    flush();
    if (!wait_for_batches()) return false;
  }
}

}  // namespace quorvel
