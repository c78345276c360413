// TriggerIndex: for every term b, what the rules do when some x ⊑ b is recorded, gathered from the indexes that only
// the set-up fills: b's own shape (an existential's role and filler, an intersection's operands), its told supers,
// the intersections it is an operand of and the existentials it is the filler of. Each term's shape, list lengths
// and lists lie together in one run of a shared array, found through a small offset per term, so the work loop
// usually pays a single cache miss per new subsumer instead of one per index. The lists keep the order of the maps
// they come from.
#pragma once

#include <cstdint>
#include <span>

#include "quorvel/model/slot_pool.hpp"
#include "quorvel/reasoner/saturation_state.hpp"
#include "quorvel/reasoner/term_shape.hpp"

namespace quorvel {

// One entry of a list: a told super (key unused), an intersection with its other operand as key, or an existential
// with its role as key.
struct Trigger {
  std::uint32_t key;
  std::uint32_t term;
};

// A term's entry: its shape; its told supers; the intersections where it is the right operand, keyed by the left;
// those where it is the left operand, keyed by the right; the existentials it fills, keyed by their role.
struct TermTriggers {
  TermShape shape;
  std::span<const Trigger> told;
  std::span<const Trigger> as_right;
  std::span<const Trigger> as_left;
  std::span<const Trigger> existentials;
  bool no_lists() const { return told.empty() && as_right.empty() && as_left.empty() && existentials.empty(); }
};

class TriggerIndex {
 public:
  TriggerIndex(const SaturationState& state, const TermShapes& shapes);

  TermTriggers of(std::uint32_t b) const {
    // A run: (kind, x), (y, told count), (right count, left count), (existential count, 0), then the lists.
    const Trigger* p = runs_.data() + start_[b];
    const std::uint32_t told = p[1].term, right = p[2].key, left = p[2].term, existentials = p[3].key;
    const Trigger* lists = p + header_size;
    return {TermShape{static_cast<TermShape::Kind>(p[0].key), p[0].term, p[1].key},
            {lists, told},
            {lists + told, right},
            {lists + told + right, left},
            {lists + told + right + left, existentials}};
  }
  // Ask the cache for b's offset, and for b's run (reading the offset), ahead of `of`.
  void prefetch_offset(std::uint32_t b) const { __builtin_prefetch(start_.data() + b); }
  void prefetch(std::uint32_t b) const { __builtin_prefetch(runs_.data() + start_[b]); }
  // Whether x is the left (or right) operand of some indexed intersection: the keys of the as_right (as_left)
  // lists. A byte per term, so a join can pass over most subsumers without probing an intersection map.
  bool is_left_operand(std::uint32_t x) const { return (operands_[x] & left_operand) != 0; }
  bool is_right_operand(std::uint32_t x) const { return (operands_[x] & right_operand) != 0; }

 private:
  static constexpr std::uint32_t header_size = 4;
  static constexpr std::uint8_t left_operand = 1;
  static constexpr std::uint8_t right_operand = 2;
  PooledVector<std::uint32_t> start_;  // per term; 0 is the shared run of a term with no shape and no lists
  PooledVector<Trigger> runs_;
  PooledVector<std::uint8_t> operands_;
};

}  // namespace quorvel
