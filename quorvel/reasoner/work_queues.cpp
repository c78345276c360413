#include "quorvel/reasoner/work_queues.hpp"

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
    : shared_(threads > 1), inboxes_(contexts), status_(contexts, idle) {
  if (shared_) {
    locks_ = std::make_unique<std::atomic<std::uint8_t>[]>(lock_stripes);
    for (std::uint32_t i = 0; i < lock_stripes; ++i) locks_[i].store(0, std::memory_order_relaxed);
  }
}

void ContextInboxes::lock(std::uint32_t context) {
  if (!shared_) return;
  std::atomic<std::uint8_t>& l = locks_[context & (lock_stripes - 1)];
  while (l.exchange(1, std::memory_order_acquire) != 0) {
    while (l.load(std::memory_order_relaxed) != 0) {
    }
  }
}

void ContextInboxes::unlock(std::uint32_t context) {
  if (shared_) locks_[context & (lock_stripes - 1)].store(0, std::memory_order_release);
}

void ContextInboxes::post(const WorkItem& item, detail::BlockPool& pool) {
  const std::uint32_t context = item.a;
  lock(context);
  Inbox& inbox = inboxes_[context];
  if (inbox.tail == nullptr) {
    inbox.head = inbox.tail = pool.take();
  } else if (inbox.tail->count == detail::InboxBlock::capacity) {
    inbox.tail->next = pool.take();
    inbox.tail = inbox.tail->next;
  }
  inbox.tail->items[inbox.tail->count++] = item;
  const bool wake = status_[context] == idle;
  if (wake) status_[context] = pending;
  unlock(context);
  if (!wake) return;
  if (!shared_) {
    pending_.push_back(context);
    return;
  }
  {
    const std::lock_guard guard(pending_mutex_);
    pending_.push_back(context);
  }
  pending_ready_.notify_one();
}

bool ContextInboxes::take(std::uint32_t context, WorkStack& stack, detail::BlockPool& pool) {
  lock(context);
  Inbox& inbox = inboxes_[context];
  detail::InboxBlock* first = inbox.head;
  inbox = Inbox{};
  status_[context] = first != nullptr ? running : idle;
  unlock(context);
  if (first == nullptr) return false;
  std::size_t count = 0;
  for (const detail::InboxBlock* b = first; b != nullptr; b = b->next) count += b->count;
  // Newest at the bottom, oldest on top.
  stack.resize(count);
  std::size_t at = count;
  for (detail::InboxBlock* b = first; b != nullptr;) {
    for (std::uint32_t i = 0; i < b->count; ++i) stack[--at] = b->items[i];
    detail::InboxBlock* next = b->next;
    pool.give(b);
    b = next;
  }
  return true;
}

std::uint32_t ContextInboxes::next_pending() {
  auto pop = [&] {
    const std::uint32_t context = pending_[pending_head_++];
    // The list only grows at its end; what was taken is dropped once it is the larger half.
    if (pending_head_ >= 4096 && pending_head_ * 2 >= pending_.size()) {
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pending_head_));
      pending_head_ = 0;
    }
    return context;
  };
  if (!shared_) return pending_head_ == pending_.size() ? none : pop();
  std::unique_lock guard(pending_mutex_);
  for (;;) {
    if (pending_head_ < pending_.size()) {
      ++busy_;
      return pop();
    }
    if (finished_) return none;
    if (busy_ == 0) {
      finished_ = true;
      pending_ready_.notify_all();
      return none;
    }
    pending_ready_.wait(guard);
  }
}

void ContextInboxes::ended() {
  if (!shared_) return;
  const std::lock_guard guard(pending_mutex_);
  --busy_;
  if (busy_ == 0 && pending_head_ == pending_.size()) {
    finished_ = true;
    pending_ready_.notify_all();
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
    const std::uint32_t context = inboxes_.next_pending();
    if (context == ContextInboxes::none) return false;
    running_ = context;
    if (inboxes_.take(context, stack_, pool_)) return true;
    // Cannot happen: a pending context has items. Give it up all the same.
    inboxes_.ended();
    running_ = ContextInboxes::none;
  }
}

}  // namespace quorvel
