#include "quorvel/reasoner/work_queues.hpp"

#include <algorithm>
#include <thread>

namespace quorvel {

namespace detail {

InboxBlock* BlockPool::take() {
  InboxBlock* b = free_;
  if (b != nullptr) {
    free_ = b->next;
  } else {
    if (used_in_chunk_ == chunk_blocks) {
      chunks_.push_back(std::make_unique<InboxBlock[]>(chunk_blocks));
      used_in_chunk_ = 0;
    }
    b = &chunks_.back()[used_in_chunk_++];
  }
  b->next = nullptr;
  b->count = 0;
  return b;
}

}  // namespace detail

ContextInboxes::ContextInboxes(std::uint32_t contexts, std::uint32_t threads)
    : shared_(threads > 1),
      inboxes_(contexts),
      lane_count_(std::max(threads, 1u)),
      lanes_(std::make_unique<Lane[]>(lane_count_)) {}

std::uint32_t ContextInboxes::lock(Inbox& inbox) {
  if (!shared_) return inbox.word.load(std::memory_order_relaxed);
  for (std::uint32_t spins = 0;; ++spins) {
    std::uint32_t word = inbox.word.load(std::memory_order_relaxed);
    if ((word & locked) == 0 &&
        inbox.word.compare_exchange_weak(word, word | locked, std::memory_order_acquire, std::memory_order_relaxed)) {
      return word;
    }
    // The holder may have lost its core on a busy machine.
    if (spins >= 64) std::this_thread::yield();
  }
}

void ContextInboxes::unlock(Inbox& inbox, std::uint32_t status) {
  inbox.word.store(status, shared_ ? std::memory_order_release : std::memory_order_relaxed);
}

void ContextInboxes::post(const WorkItem& item, detail::BlockPool& pool) {
  const std::uint32_t context = item.a;
  Inbox& inbox = inboxes_[context];
  const std::uint32_t status = lock(inbox) & status_bits;
  if (inbox.newest == nullptr || inbox.newest->count == detail::InboxBlock::capacity) {
    detail::InboxBlock* b = pool.take();
    b->next = inbox.newest;
    inbox.newest = b;
  }
  inbox.newest->items[inbox.newest->count++] = item;
  unlock(inbox, status == idle ? pending : status);
  if (status == idle) make_pending(context);
}

void ContextInboxes::make_pending(std::uint32_t context) {
  Lane& lane = lanes_[lane_of(context)];
  if (!shared_) {
    lane.pending.push_back(context);
    return;
  }
  active_.fetch_add(1, std::memory_order_relaxed);
  {
    const std::lock_guard guard(lane.mutex);
    lane.pending.push_back(context);
  }
  lane.ready.notify_one();
}

bool ContextInboxes::take(std::uint32_t context, WorkStack& stack, detail::BlockPool& pool) {
  Inbox& inbox = inboxes_[context];
  lock(inbox);
  detail::InboxBlock* b = inbox.newest;
  inbox.newest = nullptr;
  unlock(inbox, b != nullptr ? running : idle);
  if (b == nullptr) return false;
  // Newest at the bottom, oldest on top.
  while (b != nullptr) {
    for (std::uint32_t i = b->count; i-- > 0;) stack.push_back(b->items[i]);
    detail::InboxBlock* older = b->next;
    pool.give(b);
    b = older;
  }
  return true;
}

std::uint32_t ContextInboxes::next_pending(std::uint32_t lane_index) {
  Lane& lane = lanes_[lane_index];
  auto pop = [&] {
    const std::uint32_t context = lane.pending[lane.head++];
    // The list only grows at its end; what was taken is dropped once it is the larger half.
    if (lane.head >= 4096 && lane.head * 2 >= lane.pending.size()) {
      lane.pending.erase(lane.pending.begin(), lane.pending.begin() + static_cast<std::ptrdiff_t>(lane.head));
      lane.head = 0;
    }
    return context;
  };
  if (!shared_) return lane.head == lane.pending.size() ? none : pop();
  std::unique_lock guard(lane.mutex);
  for (;;) {
    if (lane.head < lane.pending.size()) return pop();
    // Once no context is active, none can become pending again (only running contexts post).
    if (finished_.load(std::memory_order_acquire) || active_.load(std::memory_order_acquire) == 0) return none;
    lane.ready.wait(guard);
  }
}

void ContextInboxes::ended() {
  if (!shared_ || active_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  // The last active context has ended: nothing can become pending any more.
  finished_.store(true, std::memory_order_release);
  for (std::uint32_t i = 0; i < lane_count_; ++i) {
    { const std::lock_guard guard(lanes_[i].mutex); }
    lanes_[i].ready.notify_all();
  }
}

bool WorkQueues::next_context() {
  if (running_ != ContextInboxes::none) {
    // Items posted while it ran: the context goes on, on this thread.
    if (inboxes_.take(running_, stack_, pool_)) return true;
    inboxes_.ended();
    running_ = ContextInboxes::none;
  }
  for (;;) {
    const std::uint32_t context = inboxes_.next_pending(lane_);
    if (context == ContextInboxes::none) return false;
    running_ = context;
    if (inboxes_.take(context, stack_, pool_)) return true;
    // Cannot happen: a pending context has items. Give it up all the same.
    inboxes_.ended();
    running_ = ContextInboxes::none;
  }
}

}  // namespace quorvel
