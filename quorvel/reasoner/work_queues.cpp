#include "quorvel/reasoner/work_queues.hpp"

namespace quorvel {

WorkQueues::WorkQueues(std::uint32_t contexts) : inboxes_(contexts) { stack_.reserve(4096); }

std::uint32_t WorkQueues::new_block() {
  if (free_blocks_ != none) {
    const std::uint32_t b = free_blocks_;
    Block& fresh = block(b);
    free_blocks_ = fresh.next;
    fresh.next = none;
    fresh.count = 0;
    return b;
  }
  if ((used_blocks_ & (chunk_blocks - 1)) == 0) chunks_.push_back(std::make_unique<Block[]>(chunk_blocks));
  const std::uint32_t b = used_blocks_++;
  block(b) = Block{};
  return b;
}

void WorkQueues::post(const WorkItem& item) {
  Inbox& inbox = inboxes_[item.a];
  if (inbox.tail == none) {
    const std::uint32_t b = new_block();
    inbox.head = inbox.tail = b;
    pending_.push_back(item.a);
  } else if (block(inbox.tail).count == block_items) {
    const std::uint32_t b = new_block();
    block(inbox.tail).next = b;
    inbox.tail = b;
  }
  Block& tail = block(inbox.tail);
  tail.items[tail.count++] = item;
}

bool WorkQueues::next_context() {
  running_ = none;
  if (pending_head_ == pending_.size()) {
    pending_.clear();
    pending_head_ = 0;
    return false;
  }
  running_ = pending_[pending_head_++];
  // The list only grows at its end; what was taken is dropped once it is the larger half.
  if (pending_head_ >= 4096 && pending_head_ * 2 >= pending_.size()) {
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pending_head_));
    pending_head_ = 0;
  }
  Inbox& inbox = inboxes_[running_];
  std::size_t count = 0;
  for (std::uint32_t b = inbox.head; b != none; b = block(b).next) count += block(b).count;
  // Newest at the bottom, oldest on top.
  stack_.resize(count);
  std::size_t at = count;
  std::uint32_t b = inbox.head;
  while (b != none) {
    Block& done = block(b);
    for (std::uint32_t i = 0; i < done.count; ++i) stack_[--at] = done.items[i];
    const std::uint32_t next = done.next;
    done.next = free_blocks_;
    free_blocks_ = b;
    b = next;
  }
  inbox = Inbox{};
  return true;
}

}  // namespace quorvel
