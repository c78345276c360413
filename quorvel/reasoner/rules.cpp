#include "quorvel/reasoner/rules.hpp"

#include <optional>

namespace quorvel {
namespace {

void push(WorkStack& stack, WorkKind kind, std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0) {
  stack.push_back(WorkItem{kind, a, b, c});
}
void push(WorkQueues& work, WorkKind kind, std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0) {
  work.push(WorkItem{kind, a, b, c});
}

// x ⊑ f has just been recorded for the filler f of E = SomeValues(s, f). `below` tests r ⊑* s.
template <class Work, class IsSubRole>
void propagate_one(std::uint32_t x, std::uint32_t existential, std::uint32_t s, const SaturationState& state,
                   Work& stack, const IsSubRole& below) {
  const auto* incoming = state.edges_by_target.find(x);
  if (incoming == nullptr) return;
  for (const RoleLink& in : *incoming) {
    if (below(in.role, s)) push(stack, WorkKind::DerivedSubsumption, in.term, existential);
  }
}

// Walks the smaller of subsumers[a] and the intersections filed under b (other operand -> intersection), probing the
// other. The pairs are walked from their contiguous copy and the map is read only for probes, and only for
// subsumers that are operands on the other side at all (`is_key`).
template <class IsKey>
void join_intersections(std::uint32_t a, const IdSet& above_a, std::span<const Trigger> list,
                        const DenseMap<FlatMap<std::uint32_t, std::uint32_t>>& index, std::uint32_t b,
                        const IsKey& is_key, WorkQueues& work) {
  if (above_a.size() < list.size()) {
    const FlatMap<std::uint32_t, std::uint32_t>& entry = *index.find(b);
    above_a.for_each([&](std::uint32_t x) {
      if (!is_key(x)) return;
      if (const std::uint32_t* i = entry.find(x)) push(work, WorkKind::DerivedSubsumption, a, *i);
    });
  } else {
    for (const Trigger& t : list) {
      if (above_a.contains(t.key)) push(work, WorkKind::DerivedSubsumption, a, t.term);
    }
  }
}

// r ⊑* s read from the state's own map (for the set-up, before the work loop's copies exist).
struct StateSources {
  const SaturationState& state;
  bool operator()(std::uint32_t r, std::uint32_t s) const {
    const IdSet* above = state.super_roles.find(r);
    return above != nullptr && above->contains(s);
  }
};
// r ⊑* s from the work loop's bit matrix.
struct LoopSources {
  const RuleContext& ctx;
  bool operator()(std::uint32_t r, std::uint32_t s) const { return ctx.super_roles.contains(r, s); }
};

// Records a ⊑ b and returns b's entry in the trigger index, or nothing when the pair was already recorded (b's entry
// is read only for a new pair).
std::optional<TermTriggers> record(const RuleContext& ctx, std::uint32_t a, std::uint32_t b) {
  SaturationState& state = ctx.state;
  WorkQueues& work = *ctx.work;
  IdSet& above_a = subsumer_set(state, a);
  if (a == state.bottom) {
    if (!state.nothing_subsumers.insert(b)) return std::nullopt;
    above_a.insert(b);
  } else if (!above_a.insert(b)) {
    return std::nullopt;
  }
  const TermTriggers lists = ctx.triggers.of(b);

  // An unsatisfiable term makes everything with an edge into it unsatisfiable, whichever was recorded first.
  if (b == state.bottom) {
    ctx.unsatisfiable[a] = 1;
    if (const auto* incoming = state.edges_by_target.find(a)) {
      for (const RoleLink& in : *incoming) push(work, WorkKind::Subsumption, in.term, state.bottom);
    }
  }
  if (lists.no_lists()) return lists;

  const TriggerIndex& triggers = ctx.triggers;
  // A pair already recorded would be dropped when popped; a's set is in cache now, so it is dropped here. (Not for
  // owl:Nothing, whose set also lists the initialised terms.)
  const bool filter = a != state.bottom;
  for (const Trigger& told : lists.told) {
    if (filter && above_a.contains(told.term)) continue;
    triggers.prefetch(told.term);  // read when the item comes up, usually within a few items
    push(work, WorkKind::Subsumption, a, told.term);
  }
  if (!lists.as_right.empty()) {
    join_intersections(a, above_a, lists.as_right, state.intersections_by_right, b,
                       [&](std::uint32_t x) { return triggers.is_left_operand(x); }, work);
  }
  if (!lists.as_left.empty()) {
    join_intersections(a, above_a, lists.as_left, state.intersections_by_left, b,
                       [&](std::uint32_t x) { return triggers.is_right_operand(x); }, work);
  }
  if (!lists.existentials.empty() && ctx.fillers[a] != 0) {
    const LoopSources below{ctx};
    auto& props = state.propagations.claim(a);
    for (const Trigger& e : lists.existentials) {
      append(props, IdPair{e.key, e.term});
      propagate_one(a, e.term, e.key, state, work, below);
    }
  }
  return lists;
}

}  // namespace

IdSet& subsumer_set(SaturationState& state, std::uint32_t a) {
  IdSet& set = state.subsumers.claim(a);
  if (set.empty()) set.presize(42);
  return set;
}

bool add_subsumption(const RuleContext& ctx, std::uint32_t a, std::uint32_t b) {
  return !record(ctx, a, b).has_value();
}

CompositionIndex::CompositionIndex(const SaturationState& state)
    : rows_(state.symbols.roles.size()),
      words_((rows_ + 63) / 64),
      bits_(std::size_t{rows_} * words_, 0),
      firsts_(rows_, 0),
      seconds_(rows_, 0),
      compositions_(state.role_compositions) {
  state.role_compositions.for_each([&](std::uint32_t p, std::uint32_t q, std::span<const std::uint32_t> list) {
    if (p >= rows_ || q >= rows_ || list.empty()) return;
    bits_[p * words_ + (q >> 6)] |= std::uint64_t{1} << (q & 63);
    firsts_[p] = 1;
    seconds_[q] = 1;
  });
}

RoleMatrix::RoleMatrix(const SaturationState& state)
    : rows_(state.symbols.roles.size()),
      words_((rows_ + 63) / 64),
      bits_(std::size_t{rows_} * words_, 0),
      signatures_(rows_, 0) {
  for (const auto& [r, supers] : state.super_roles) {
    if (r >= rows_) continue;
    for (std::uint32_t s : supers) {
      if (s >= rows_) continue;
      bits_[r * words_ + (s >> 6)] |= std::uint64_t{1} << (s & 63);
      signatures_[r] |= std::uint64_t{1} << (s & 63);
    }
  }
}

void propagate_existentials(std::span<const IdPair> pairs, SaturationState& state, WorkStack& stack) {
  for (const IdPair& p : pairs) {
    const std::uint32_t s = std::get<SomeValues>(term_by_id(state.symbols, p.super)).role;
    propagate_one(p.sub, p.super, s, state, stack, StateSources{state});
  }
}

void apply_new_concept(const RuleContext& ctx, std::uint32_t c) {
  SaturationState& s = ctx.state;
  if (ctx.initialized[c] != 0) return;
  // initialized_terms and the subsumers of owl:Nothing take c when the work ends: both belong to other contexts.
  ctx.initialized[c] = 1;
  push(*ctx.work, WorkKind::Subsumption, c, c);
  push(*ctx.work, WorkKind::Subsumption, c, s.top);
}

void apply_subsumption(const RuleContext& ctx, std::uint32_t a, std::uint32_t b) {
  const std::optional<TermTriggers> t = record(ctx, a, b);
  if (!t) return;
  const TermShape& shape = t->shape;
  if (shape.kind == TermShape::Existential) {
    push(*ctx.work, WorkKind::Edge, a, shape.x, shape.y);
  } else if (shape.kind == TermShape::Conjunction) {
    push(*ctx.work, WorkKind::Subsumption, a, shape.x);
    push(*ctx.work, WorkKind::Subsumption, a, shape.y);
  }
}

void apply_derived_subsumption(const RuleContext& ctx, std::uint32_t a, std::uint32_t b) {
  add_subsumption(ctx, a, b);
}

void apply_edge(const RuleContext& ctx, std::uint32_t a, std::uint32_t r, std::uint32_t c) {
  SaturationState& s = ctx.state;
  if (!s.edges_by_subject.claim(a).insert({r, c})) return;
  // Chains, the new edge second: z -r1-> a -r-> c.
  const CompositionIndex& compositions = ctx.compositions;
  if (compositions.any_second(r)) {
    if (const auto* in = s.edges_by_target.find(a)) {
      for (const RoleLink& prev : *in) {
        for (std::uint32_t sr : compositions.find(prev.role, r)) push(*ctx.work, WorkKind::Edge, prev.term, sr, c);
      }
    }
  }
  push(*ctx.work, WorkKind::BackwardEdge, c, r, a);
}

void apply_backward_edge(const RuleContext& ctx, std::uint32_t c, std::uint32_t r, std::uint32_t a) {
  SaturationState& s = ctx.state;
  WorkQueues& work = *ctx.work;
  append(s.edges_by_target.claim(c), RoleLink{r, a});

  if (ctx.unsatisfiable[c] != 0) push(work, WorkKind::Subsumption, a, s.bottom);

  if (const auto* props = s.propagations.find(c)) {
    for (const IdPair& p : *props) {
      if (ctx.super_roles.contains(r, p.sub)) push(work, WorkKind::DerivedSubsumption, a, p.super);
    }
  }

  // Chains, the new edge first: a -r-> c -r2-> d. When a is c, this sees the new edge itself, whose forward half
  // is already filed.
  const CompositionIndex& compositions = ctx.compositions;
  if (compositions.any_first(r)) {
    if (const auto* out = s.edges_by_subject.find(c)) {
      for (const RoleLink& next : *out) {
        for (std::uint32_t sr : compositions.find(r, next.role)) push(work, WorkKind::Edge, a, sr, next.term);
      }
    }
  }

  if (ctx.initialized[c] == 0) push(work, WorkKind::NewConcept, c);
}

}  // namespace quorvel
