// The completion rules, one function per work item kind, and the two shared steps they use. The work loop in
// saturation.cpp only dispatches. Each rule reads and writes the data of the context it runs in (the item's `a`)
// and the read-only indexes; what follows for other terms is pushed as items of their contexts. So an edge is
// recorded in two halves: the forward half files it under its subject and joins it with the edges into the subject
// (chains, the new edge second); the backward half files it under its target and joins it there with the target's
// unsatisfiability, propagations and outgoing edges.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "quorvel/reasoner/saturation_state.hpp"
#include "quorvel/reasoner/term_shape.hpp"
#include "quorvel/reasoner/trigger_index.hpp"
#include "quorvel/reasoner/work_queues.hpp"

namespace quorvel {

// Appends to one of the per-term lists; a new list starts with room for a few entries, since most stay short and
// growing one element at a time would reallocate on each of the first pushes.
template <class T, class A>
void append(std::vector<T, A>& list, const T& x) {
  if (list.capacity() == 0) list.reserve(4);
  list.push_back(x);
}

// super_roles as a bit matrix, for the membership tests inside the work loop (a row per role; a role without an
// entry has an empty row). Beside each row, a word with bit (s mod 64) set for each super-role s: a test that
// misses there is answered without reading the row, which for thousands of roles is far out of cache.
class RoleMatrix {
 public:
  explicit RoleMatrix(const SaturationState& state);
  bool contains(std::uint32_t role, std::uint32_t super) const {
    return role < rows_ && super < rows_ && ((signatures_[role] >> (super & 63)) & 1) != 0 &&
           ((bits_[role * words_ + (super >> 6)] >> (super & 63)) & 1) != 0;
  }

 private:
  std::uint32_t rows_ = 0;
  std::uint32_t words_ = 0;
  std::vector<std::uint64_t> bits_;
  std::vector<std::uint64_t> signatures_;
};

// role_compositions with a constant-time test: a bit per (first, second) pair that has a list; only for a set bit
// is the list itself looked up in role_compositions.
class CompositionIndex {
 public:
  explicit CompositionIndex(const SaturationState& state);
  std::span<const std::uint32_t> find(std::uint32_t first, std::uint32_t second) const {
    if (first >= rows_ || second >= rows_) return {};
    if (((bits_[first * words_ + (second >> 6)] >> (second & 63)) & 1) == 0) return {};
    return compositions_.find(first, second);
  }
  // False when no composition starts with `first`.
  bool any_first(std::uint32_t first) const { return first < rows_ && firsts_[first] != 0; }
  bool any_second(std::uint32_t second) const { return second < rows_ && seconds_[second] != 0; }

 private:
  std::uint32_t rows_ = 0;
  std::uint32_t words_ = 0;
  std::vector<std::uint64_t> bits_;
  std::vector<std::uint8_t> firsts_;
  std::vector<std::uint8_t> seconds_;
  const RoleCompositions& compositions_;
};

struct RuleContext {
  SaturationState& state;
  WorkQueues* work;  // the calling thread's side of the work queues
  // A flag per term: its subsumers hold owl:Nothing.
  PooledVector<std::uint8_t>& unsatisfiable;
  // A flag per term: it is in initialized_terms (read where a NewConcept item would be pushed).
  PooledVector<std::uint8_t>& initialized;
  // A flag per term: it fills some existential, so edges may lead to it and it keeps propagations.
  const PooledVector<std::uint8_t>& fillers;
  const TriggerIndex& triggers;
  const RoleMatrix& super_roles;
  const CompositionIndex& compositions;
};

// The subsumer set of a, created when there is none, within the room the map has made for the table's terms.
// Nearly every term gathers dozens of subsumers, so a set starts at the capacity that 42 keys need; since every set
// starts so, the layout is still a function of the contents.
IdSet& subsumer_set(SaturationState& state, std::uint32_t a);

// Records a ⊑ b in `subsumers` and pushes its consequences; true when the pair was already recorded (then nothing
// changes). No reverse map is kept, which keeps the loop's memory traffic on the subsumer's own set.
bool add_subsumption(const RuleContext& ctx, std::uint32_t a, std::uint32_t b);

// For each (x, E) with E = SomeValues(s, f) and x ⊑ f: every z with an edge z -r-> x and r ⊑* s is placed below E.
void propagate_existentials(std::span<const IdPair> pairs, SaturationState& state, WorkStack& stack);

void apply_new_concept(const RuleContext& ctx, std::uint32_t c);
void apply_subsumption(const RuleContext& ctx, std::uint32_t a, std::uint32_t b);
void apply_derived_subsumption(const RuleContext& ctx, std::uint32_t a, std::uint32_t b);
// The forward half of a -r-> c, in a's context; the backward half, in c's context.
void apply_edge(const RuleContext& ctx, std::uint32_t a, std::uint32_t r, std::uint32_t c);
void apply_backward_edge(const RuleContext& ctx, std::uint32_t c, std::uint32_t r, std::uint32_t a);

}  // namespace quorvel
