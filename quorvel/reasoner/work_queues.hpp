// The saturation's to-do lists, one per context, shared by the threads that run contexts.
//
// A context is the term whose data an item's rule reads and writes, always the item's field `a`: the sub term of a
// subsumption, the subject of an edge's forward half, the target of its backward half, the term of a NewConcept
// item. A context runs on one thread at a time and runs to the end: its items are moved onto that thread's stack,
// taken last in, first out, and the items that its rules push for the same context go on that stack too, so the
// context's subsumer set and edges stay in cache while it runs. Items for other contexts wait at the end of their
// context's inbox; a context whose inbox was empty, and that is not running, joins the end of the pending list.
// With one thread every order here follows from the order of the pushes alone and nothing is locked.
//
//   ContextInboxes inboxes(terms, threads);   // then, on each thread:
//   WorkQueues work(inboxes);  while (work.next_context()) { take items from work.stack(), push new ones }
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "quorvel/model/slot_pool.hpp"
#include "quorvel/reasoner/saturation_state.hpp"

namespace quorvel {

namespace detail {

// A piece of one inbox; the blocks of an inbox are chained from its oldest to its newest.
struct InboxBlock {
  static constexpr std::uint32_t capacity = 7;
  WorkItem items[capacity];
  InboxBlock* next = nullptr;
  std::uint32_t count = 0;
};

// One thread's blocks: carved from chunks that live as long as the pool, reused through a free list. A block may
// come back to another thread's pool.
class BlockPool {
 public:
  InboxBlock* take();
  void give(InboxBlock* b) {
    b->next = free_;
    free_ = b;
  }

 private:
  static constexpr std::uint32_t chunk_blocks = 4096;
  std::vector<std::unique_ptr<InboxBlock[]>> chunks_;
  std::uint32_t used_in_chunk_ = chunk_blocks;
  InboxBlock* free_ = nullptr;
};

}  // namespace detail

class ContextInboxes {
 public:
  // For contexts (term ids) below `contexts`, run by `threads` threads (at least one).
  ContextInboxes(std::uint32_t contexts, std::uint32_t threads);

 private:
  friend class WorkQueues;
  static constexpr std::uint32_t none = ~std::uint32_t{0};
  // A context is idle (its inbox empty, or about to be pending), pending (in the pending list) or running. The
  // status shares a word with the bit that locks the inbox, and the word sits beside the inbox, so that posting an
  // item touches one line there and one in the newest block.
  static constexpr std::uint32_t idle = 0, pending = 1, running = 2, status_bits = 3, locked = 4;
  // The inbox's blocks are chained from the newest to the oldest.
  struct Inbox {
    detail::InboxBlock* newest = nullptr;
    std::atomic<std::uint32_t> word{idle};
  };

  void post(const WorkItem& item, detail::BlockPool& pool);
  // Moves the context's inbox onto `stack` (oldest on top); false when it is empty, and then the context is idle.
  bool take(std::uint32_t context, WorkStack& stack, detail::BlockPool& pool);
  // The next pending context of the lane, or none once no context is pending or running anywhere.
  std::uint32_t next_pending(std::uint32_t lane);
  // A context has ended with its inbox empty.
  void ended();
  // The inbox's word with the lock bit taken (with one thread, just the word); `unlock` stores the new status.
  std::uint32_t lock(Inbox& inbox);
  void unlock(Inbox& inbox, std::uint32_t status);

  const bool shared_;  // more than one thread
  PooledVector<Inbox> inboxes_;

  // One thread's pending contexts, from `head` on.
  struct alignas(64) Lane {
    std::mutex mutex;
    std::condition_variable ready;
    PooledVector<std::uint32_t> pending;
    std::size_t head = 0;
  };
  void make_pending(std::uint32_t context);
  // Scattered by a multiplicative hash: the translation interns terms in patterns (a class, then its
  // restrictions), which plain residues would split unevenly.
  std::uint32_t lane_of(std::uint32_t context) const {
    return static_cast<std::uint32_t>(((context * 0x9e3779b97f4a7c15ULL) >> 32) * lane_count_ >> 32);
  }

  const std::uint32_t lane_count_;
  std::unique_ptr<Lane[]> lanes_;
  // Contexts pending or running anywhere; the work is done when it falls to 0.
  std::atomic<std::uint64_t> active_{0};
  std::atomic<bool> finished_{false};
};

// One thread's side: the context it runs and its stack.
class WorkQueues {
 public:
  // For thread `lane` (below the thread count) of the inboxes.
  explicit WorkQueues(ContextInboxes& inboxes, std::uint32_t lane = 0) : inboxes_(inboxes), lane_(lane) {
    stack_.reserve(4096);
  }

  // Files an item: onto the running context's stack when the item is its own, else into its context's inbox.
  void push(const WorkItem& item) {
    if (item.a == running_) {
      stack_.push_back(item);
    } else {
      inboxes_.post(item, pool_);
    }
  }

  // Ends the running context (its stack must be empty; items posted to it meanwhile are taken first) and starts
  // the next: its inbox becomes the stack, the item posted first on top. False when all work is done.
  bool next_context();

  // The running context's stack; the caller takes items from its end.
  WorkStack& stack() { return stack_; }
  std::uint32_t running() const { return running_; }

 private:
  ContextInboxes& inboxes_;
  const std::uint32_t lane_;
  detail::BlockPool pool_;
  WorkStack stack_;
  std::uint32_t running_ = ContextInboxes::none;
};

}  // namespace quorvel
