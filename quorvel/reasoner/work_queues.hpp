// The saturation's to-do lists, one per context, and how the threads that run contexts pass items to each other.
//
// A context is the term whose data an item's rule reads and writes, always the item's field `a`: the sub term of a
// subsumption, the subject of an edge's forward half, the target of its backward half, the term of a NewConcept
// item. Every context belongs to one thread (chosen by a hash of its id), so its data stays in that core's cache
// and it never runs on two threads at once. It runs to the end: its items are moved onto the thread's stack, taken
// last in, first out, and the items that its rules push for the same context go on that stack too. Items for other
// contexts of the same thread wait at the end of their context's inbox; a context whose inbox was empty, and that
// is not running, joins the end of the thread's pending list. The list is run in rounds: the contexts pending when
// a round starts run in ascending id order, so the per-term arrays are walked mostly forwards, and those that
// become pending meanwhile wait for the next round. Items for another thread's contexts are gathered
// per thread and handed over in batches, which that thread files into its own inboxes: only a context's own thread
// ever touches its inbox. With one thread every order here follows from the order of the pushes alone and nothing
// is locked.
//
//   ContextInboxes inboxes(terms, threads);   // then, on thread i of threads:
//   WorkQueues work(inboxes, i);  while (work.next_context()) { take items from work.stack(), push new ones }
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

// A piece of one inbox; the blocks of an inbox are chained from its newest to its oldest.
struct InboxBlock {
  static constexpr std::uint32_t capacity = 7;
  WorkItem items[capacity];
  InboxBlock* next = nullptr;
  std::uint32_t count = 0;
};

// One thread's blocks: carved from chunks of the slot pool that live as long as the pool, reused through a free
// list. A block may come back to another thread's pool; no block is used once its chunk's pool is gone.
class BlockPool {
 public:
  BlockPool() = default;
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;
  ~BlockPool();
  InboxBlock* take();
  void give(InboxBlock* b) {
    b->next = free_;
    free_ = b;
  }

 private:
  static constexpr std::uint32_t chunk_blocks = 4096;
  std::vector<InboxBlock*> chunks_;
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
  using Batch = PooledVector<WorkItem>;

  // A context is idle (its inbox empty), pending (in its thread's pending list) or running.
  enum Status : std::uint8_t { idle, pending, running };
  struct Inbox {
    detail::InboxBlock* newest = nullptr;
    Status status = idle;
  };
  struct alignas(64) Lane {
    // Touched by the lane's own thread only.
    PooledVector<std::uint32_t> pending;  // from `head` on
    std::size_t head = 0;
    std::size_t round_end = 0;  // the end of the running round: pending[head, round_end) is sorted
    // Batches from other threads, under `mutex`; `has_incoming` lets the owner look without locking.
    alignas(64) std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Batch> incoming;
    std::atomic<bool> has_incoming{false};
  };

  // Scattered by a multiplicative hash: the translation interns terms in patterns (a class, then its
  // restrictions), which plain residues would split unevenly.
  std::uint32_t lane_of(std::uint32_t context) const {
    return static_cast<std::uint32_t>(((context * 0x9e3779b97f4a7c15ULL) >> 32) * lane_count_ >> 32);
  }

  const std::uint32_t lane_count_;
  PooledVector<Inbox> inboxes_;
  std::unique_ptr<Lane[]> lanes_;
  // Lanes not waiting, plus batches handed over and not yet taken: the work is done when it falls to 0.
  std::atomic<std::int64_t> work_;
  std::atomic<std::uint32_t> waiting_lanes_{0};
  std::atomic<bool> finished_{false};
};

// One thread's side: the context it runs, its stack and what it gathers for other threads.
class WorkQueues {
 public:
  // For thread `lane` (below the thread count) of the inboxes.
  explicit WorkQueues(ContextInboxes& inboxes, std::uint32_t lane = 0);

  // Files an item: onto the running context's stack when the item is its own, else toward its context's inbox.
  void push(const WorkItem& item) {
    if (item.a == running_) {
      stack_.push_back(item);
    } else {
      deliver(item);
    }
  }

  // Hands what was gathered for other threads over to them.
  void flush();

  // Ends the running context (its stack must be empty; items filed to it meanwhile are taken first) and starts
  // the next: its inbox becomes the stack, the item filed first on top. Waits while other threads still work and
  // may send some. False when all work is done.
  bool next_context();

  // The running context's stack; the caller takes items from its end.
  WorkStack& stack() { return stack_; }
  std::uint32_t running() const { return running_; }

 private:
  static constexpr std::size_t batch_items = 256;
  static constexpr std::uint32_t spins_before_sleep = 4096;

  void deliver(const WorkItem& item);
  void file(const WorkItem& item);
  bool take(std::uint32_t context);
  void receive();
  void send(std::uint32_t lane);
  bool wait_for_batches();

  ContextInboxes& inboxes_;
  const std::uint32_t lane_;
  ContextInboxes::Lane& own_;
  detail::BlockPool pool_;
  WorkStack stack_;
  std::uint32_t running_ = ContextInboxes::none;
  std::vector<ContextInboxes::Batch> outboxes_;  // by lane
  std::vector<ContextInboxes::Batch> arrived_;
};

}  // namespace quorvel
