// The completion rules, one function per work item kind, and the two shared steps they use. The work loop in
// saturation.cpp only dispatches.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "quorvel/reasoner/saturation_state.hpp"

namespace quorvel {

// Appends to one of the per-term lists; a new list starts with room for a few entries, since most stay short and
// growing one element at a time would reallocate on each of the first pushes.
template <class T, class A>
void append(std::vector<T, A>& list, const T& x) {
  if (list.capacity() == 0) list.reserve(4);
  list.push_back(x);
}

// The parts of a term the rules look at, cached per term for the length of one saturation.
struct TermShape {
  enum Kind : std::uint8_t { Other, Existential, Conjunction } kind = Other;
  std::uint32_t x = 0;  // role of an existential, left operand of an intersection
  std::uint32_t y = 0;  // filler of an existential, right operand of an intersection
};
std::vector<TermShape> term_shapes(const SymbolTable& table);

// Which of the indexes that only the set-up fills (told_subsumers, intersections_by_left and _by_right,
// existentials_by_filler) hold an entry for a term; the work loop reads one byte instead of four maps.
enum IndexFlag : std::uint8_t { HasTold = 1, HasLeft = 2, HasRight = 4, HasExistentials = 8 };
std::vector<std::uint8_t> index_flags(const SaturationState& state);

// super_roles as a bit matrix, for the membership tests inside the work loop (a row per role; a role without an
// entry has an empty row).
class RoleMatrix {
 public:
  explicit RoleMatrix(const SaturationState& state);
  bool contains(std::uint32_t role, std::uint32_t super) const {
    return role < rows_ && super < rows_ && ((bits_[role * words_ + (super >> 6)] >> (super & 63)) & 1) != 0;
  }

 private:
  std::uint32_t rows_ = 0;
  std::uint32_t words_ = 0;
  std::vector<std::uint64_t> bits_;
};

// role_compositions with constant-time look-up: a bit per (first, second) pair that has a list, then a hash
// probe for the list itself.
class CompositionIndex {
 public:
  explicit CompositionIndex(const SaturationState& state);
  std::span<const std::uint32_t> find(std::uint32_t first, std::uint32_t second) const {
    if (first >= rows_ || second >= rows_) return {};
    if (((bits_[first * words_ + (second >> 6)] >> (second & 63)) & 1) == 0) return {};
    const auto* list = lists_.find(IdPair{first, second});
    return list != nullptr ? *list : std::span<const std::uint32_t>{};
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
  FlatMap<IdPair, std::span<const std::uint32_t>> lists_;
};

// told_subsumers as one contiguous array: the supers of term t are supers[start[t] .. start[t + 1]).
struct ToldSupers {
  explicit ToldSupers(const SaturationState& state);
  std::vector<std::uint32_t> start;
  std::vector<std::uint32_t> supers;
};

// intersections_by_left (or _by_right) as one contiguous array, for the work loop to walk: the pairs (other
// operand, intersection) filed under term t are pairs[start[t] .. start[t + 1]), in the map's own order.
struct JoinLists {
  JoinLists(const DenseMap<FlatMap<std::uint32_t, std::uint32_t>>& index, std::uint32_t terms);
  std::span<const IdPair> of(std::uint32_t t) const { return {pairs.data() + start[t], start[t + 1] - start[t]}; }
  std::vector<std::uint32_t> start;
  std::vector<IdPair> pairs;
};

struct RuleContext {
  SaturationState& state;
  WorkStack& stack;
  const std::vector<TermShape>& shapes;
  const std::vector<std::uint8_t>& flags;
  const RoleMatrix& super_roles;
  const ToldSupers& told;
  const CompositionIndex& compositions;
  const JoinLists& by_left;
  const JoinLists& by_right;
};

// Records a ⊑ b in `subsumers` and pushes its consequences; true when the pair was already recorded (then nothing
// changes). The reverse map `subsumees` is kept up to date here only for a = owl:Nothing (whose `subsumers` entry
// also lists the initialised terms); for every other a, saturate rebuilds it from `subsumers` when the work loop
// ends, which keeps the loop's memory traffic on the subsumer's own set.
bool add_subsumption(std::uint32_t a, std::uint32_t b, SaturationState& state, WorkStack& stack);
bool add_subsumption(const RuleContext& ctx, std::uint32_t a, std::uint32_t b);

// For each (x, E) with E = SomeValues(s, f) and x ⊑ f: every z with an edge z -r-> x and r ⊑* s is placed below E.
void propagate_existentials(std::span<const IdPair> pairs, SaturationState& state, WorkStack& stack);

void apply_new_concept(const RuleContext& ctx, std::uint32_t c);
void apply_subsumption(const RuleContext& ctx, std::uint32_t a, std::uint32_t b);
void apply_derived_subsumption(const RuleContext& ctx, std::uint32_t a, std::uint32_t b);
void apply_edge(const RuleContext& ctx, std::uint32_t a, std::uint32_t r, std::uint32_t c);

}  // namespace quorvel
