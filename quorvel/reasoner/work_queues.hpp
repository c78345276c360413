// WorkQueues: the saturation's to-do lists, one per context.
//
// A context is the term whose data an item's rule reads and writes, always the item's field `a`: the sub term of a
// subsumption, the subject of an edge's forward half, the target of its backward half, the term of a NewConcept
// item. One context runs at a time and runs to the end: its items are moved onto one stack, taken last in, first
// out, and the items that its rules push for the same context go on that stack too, so the context's subsumer set
// and edges stay in cache while it runs. Items for other contexts wait at the end of their context's inbox; a
// context whose inbox was empty joins the end of the pending list. Every order here follows from the order of the
// pushes alone.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "quorvel/model/slot_pool.hpp"
#include "quorvel/reasoner/saturation_state.hpp"

namespace quorvel {

class WorkQueues {
 public:
  // For contexts (term ids) below `contexts`.
  explicit WorkQueues(std::uint32_t contexts);

  // Files an item: onto the running context's stack when the item is its own, else into its context's inbox.
  void push(const WorkItem& item) {
    if (item.a == running_) {
      stack_.push_back(item);
    } else {
      post(item);
    }
  }

  // Ends the running context (its stack must be empty) and starts the next pending one: its inbox becomes the
  // stack, the item posted first on top. False when no context is pending; then nothing runs.
  bool next_context();

  // The running context's stack; the caller takes items from its end.
  WorkStack& stack() { return stack_; }
  std::uint32_t running() const { return running_; }

 private:
  static constexpr std::uint32_t none = ~std::uint32_t{0};
  static constexpr std::uint32_t block_items = 7;
  // A piece of one inbox; the blocks of an inbox are chained from its oldest to its newest.
  struct Block {
    WorkItem items[block_items];
    std::uint32_t next = none;
    std::uint32_t count = 0;
  };
  struct Inbox {
    std::uint32_t head = none;
    std::uint32_t tail = none;
  };

  // Blocks live in chunks that never move, so that a growing pool copies nothing.
  static constexpr std::uint32_t chunk_shift = 12;
  static constexpr std::uint32_t chunk_blocks = std::uint32_t{1} << chunk_shift;

  void post(const WorkItem& item);
  std::uint32_t new_block();
  Block& block(std::uint32_t b) { return chunks_[b >> chunk_shift][b & (chunk_blocks - 1)]; }

  std::vector<std::unique_ptr<Block[]>> chunks_;
  std::uint32_t used_blocks_ = 0;
  std::uint32_t free_blocks_ = none;  // chained through Block::next
  PooledVector<Inbox> inboxes_;
  PooledVector<std::uint32_t> pending_;  // contexts with a non-empty inbox, from pending_head_ on
  std::size_t pending_head_ = 0;
  WorkStack stack_;
  std::uint32_t running_ = none;
};

}  // namespace quorvel
