#include "quorvel/reasoner/rules.hpp"

namespace quorvel {
namespace {

void push(WorkStack& stack, WorkKind kind, std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0) {
  stack.push_back(WorkItem{kind, a, b, c});
}

// x ⊑ f has just been recorded for the filler f of E = SomeValues(s, f). `below` tests r ⊑* s.
template <class IsSubRole>
void propagate_one(std::uint32_t x, std::uint32_t existential, std::uint32_t s, const SaturationState& state,
                   WorkStack& stack, const IsSubRole& below) {
  const auto* incoming = state.edges_by_target.find(x);
  if (incoming == nullptr) return;
  for (const RoleLink& in : *incoming) {
    if (below(in.role, s)) push(stack, WorkKind::DerivedSubsumption, in.term, existential);
  }
}

// Walks the smaller of subsumers[a] and the index entry (other operand -> intersection) and probes the other.
void join_intersections(std::uint32_t a, const IdSet& above_a, const FlatMap<std::uint32_t, std::uint32_t>& index,
                        WorkStack& stack) {
  if (above_a.size() < index.size()) {
    for (std::uint32_t x : above_a) {
      if (const std::uint32_t* i = index.find(x)) push(stack, WorkKind::DerivedSubsumption, a, *i);
    }
  } else {
    for (const auto& slot : index) {
      if (above_a.contains(slot.key)) push(stack, WorkKind::DerivedSubsumption, a, slot.value);
    }
  }
}

// The same join with the entry's pairs walked from their contiguous copy; the map is read only for probes.
void join_intersections(std::uint32_t a, const IdSet& above_a, std::span<const IdPair> list,
                        const DenseMap<FlatMap<std::uint32_t, std::uint32_t>>& index, std::uint32_t b,
                        WorkStack& stack) {
  if (above_a.size() < list.size()) {
    const FlatMap<std::uint32_t, std::uint32_t>& entry = *index.find(b);
    for (std::uint32_t x : above_a) {
      if (const std::uint32_t* i = entry.find(x)) push(stack, WorkKind::DerivedSubsumption, a, *i);
    }
  } else {
    for (const IdPair& p : list) {
      if (above_a.contains(p.sub)) push(stack, WorkKind::DerivedSubsumption, a, p.super);
    }
  }
}

// Where record() reads the told supers, the role hierarchy and the intersection index: the state's own maps, or
// the work loop's flat copies.
struct StateSources {
  const SaturationState& state;
  bool operator()(std::uint32_t r, std::uint32_t s) const {
    const IdSet* above = state.super_roles.find(r);
    return above != nullptr && above->contains(s);
  }
  template <class F>
  void each_told(std::uint32_t b, F&& f) const {
    for (const IdPair& p : *state.told_subsumers.find(b)) f(p.super);
  }
  void join_right(std::uint32_t a, const IdSet& above_a, std::uint32_t b, WorkStack& stack) const {
    join_intersections(a, above_a, *state.intersections_by_right.find(b), stack);
  }
  void join_left(std::uint32_t a, const IdSet& above_a, std::uint32_t b, WorkStack& stack) const {
    join_intersections(a, above_a, *state.intersections_by_left.find(b), stack);
  }
};
struct LoopSources {
  const RuleContext& ctx;
  bool operator()(std::uint32_t r, std::uint32_t s) const { return ctx.super_roles.contains(r, s); }
  template <class F>
  void each_told(std::uint32_t b, F&& f) const {
    for (std::uint32_t i = ctx.told.start[b]; i < ctx.told.start[b + 1]; ++i) f(ctx.told.supers[i]);
  }
  void join_right(std::uint32_t a, const IdSet& above_a, std::uint32_t b, WorkStack& stack) const {
    join_intersections(a, above_a, ctx.by_right.of(b), ctx.state.intersections_by_right, b, stack);
  }
  void join_left(std::uint32_t a, const IdSet& above_a, std::uint32_t b, WorkStack& stack) const {
    join_intersections(a, above_a, ctx.by_left.of(b), ctx.state.intersections_by_left, b, stack);
  }
};

}  // namespace

std::vector<TermShape> term_shapes(const SymbolTable& table) {
  const auto& terms = table.terms.items();
  std::vector<TermShape> shapes(terms.size());
  for (std::size_t i = 0; i < terms.size(); ++i) {
    if (const auto* s = std::get_if<SomeValues>(&terms[i])) {
      shapes[i] = {TermShape::Existential, s->role, s->filler};
    } else if (const auto* n = std::get_if<Intersection>(&terms[i])) {
      shapes[i] = {TermShape::Conjunction, n->left, n->right};
    }
  }
  return shapes;
}

std::vector<std::uint8_t> index_flags(const SaturationState& state) {
  std::vector<std::uint8_t> flags(state.symbols.terms.size(), 0);
  for (const auto& [id, told] : state.told_subsumers) flags[id] |= told.empty() ? 0 : HasTold;
  for (const auto& [id, m] : state.intersections_by_left) flags[id] |= m.empty() ? 0 : HasLeft;
  for (const auto& [id, m] : state.intersections_by_right) flags[id] |= m.empty() ? 0 : HasRight;
  for (const auto& [id, e] : state.existentials_by_filler) flags[id] |= e.empty() ? 0 : HasExistentials;
  return flags;
}

namespace {

template <class Sources>
bool record(SaturationState& state, WorkStack& stack, std::uint32_t a, std::uint32_t b, std::uint8_t flags,
            const Sources& below) {
  IdSet& above_a = state.subsumers.entry(a);
  if (a == state.bottom) {
    if (!state.subsumees.entry(b).insert(a)) return true;
    above_a.insert(b);
  } else if (!above_a.insert(b)) {
    return true;
  }

  // An unsatisfiable term makes everything with an edge into it unsatisfiable, whichever was recorded first.
  if (b == state.bottom) {
    if (const auto* incoming = state.edges_by_target.find(a)) {
      for (const RoleLink& in : *incoming) push(stack, WorkKind::Subsumption, in.term, state.bottom);
    }
  }
  if (flags == 0) return false;

  if (flags & HasTold) {
    // A pair already recorded would be dropped when popped; a's set is in cache now, so it is dropped here. (Not
    // for owl:Nothing, whose set also lists the initialised terms.)
    const bool filter = a != state.bottom;
    below.each_told(b, [&](std::uint32_t y) {
      if (!filter || !above_a.contains(y)) push(stack, WorkKind::Subsumption, a, y);
    });
  }
  if (flags & HasRight) below.join_right(a, above_a, b, stack);
  if (flags & HasLeft) below.join_left(a, above_a, b, stack);
  if (flags & HasExistentials) {
    for (std::uint32_t e : *state.existentials_by_filler.find(b)) {
      const std::uint32_t r = std::get<SomeValues>(term_by_id(state.symbols, e)).role;
      append(state.propagations.entry(a), IdPair{r, e});
      propagate_one(a, e, r, state, stack, below);
    }
  }
  return false;
}

}  // namespace

bool add_subsumption(std::uint32_t a, std::uint32_t b, SaturationState& state, WorkStack& stack) {
  std::uint8_t flags = 0;
  if (const auto* t = state.told_subsumers.find(b); t != nullptr && !t->empty()) flags |= HasTold;
  if (const auto* m = state.intersections_by_left.find(b); m != nullptr && !m->empty()) flags |= HasLeft;
  if (const auto* m = state.intersections_by_right.find(b); m != nullptr && !m->empty()) flags |= HasRight;
  if (const auto* e = state.existentials_by_filler.find(b); e != nullptr && !e->empty()) flags |= HasExistentials;
  return record(state, stack, a, b, flags, StateSources{state});
}

bool add_subsumption(const RuleContext& ctx, std::uint32_t a, std::uint32_t b) {
  return record(ctx.state, ctx.stack, a, b, ctx.flags[b], LoopSources{ctx});
}

CompositionIndex::CompositionIndex(const SaturationState& state)
    : rows_(state.symbols.roles.size()),
      words_((rows_ + 63) / 64),
      bits_(std::size_t{rows_} * words_, 0),
      firsts_(rows_, 0),
      seconds_(rows_, 0) {
  state.role_compositions.for_each([&](std::uint32_t p, std::uint32_t q, std::span<const std::uint32_t> list) {
    if (p >= rows_ || q >= rows_ || list.empty()) return;
    bits_[p * words_ + (q >> 6)] |= std::uint64_t{1} << (q & 63);
    firsts_[p] = 1;
    seconds_[q] = 1;
    lists_.try_emplace(IdPair{p, q}, list);
  });
}

ToldSupers::ToldSupers(const SaturationState& state) : start(state.symbols.terms.size() + 1, 0) {
  for (const auto& [id, told] : state.told_subsumers) start[id + 1] = static_cast<std::uint32_t>(told.size());
  for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  supers.resize(start.back());
  for (const auto& [id, told] : state.told_subsumers) {
    std::uint32_t at = start[id];
    for (const IdPair& p : told) supers[at++] = p.super;
  }
}

JoinLists::JoinLists(const DenseMap<FlatMap<std::uint32_t, std::uint32_t>>& index, std::uint32_t terms)
    : start(static_cast<std::size_t>(terms) + 1, 0) {
  for (const auto& [id, m] : index) start[id + 1] = m.size();
  for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  pairs.resize(start.back());
  for (const auto& [id, m] : index) {
    std::uint32_t at = start[id];
    for (const auto& slot : m) pairs[at++] = IdPair{slot.key, slot.value};
  }
}

RoleMatrix::RoleMatrix(const SaturationState& state)
    : rows_(state.symbols.roles.size()), words_((rows_ + 63) / 64), bits_(std::size_t{rows_} * words_, 0) {
  for (const auto& [r, supers] : state.super_roles) {
    if (r >= rows_) continue;
    for (std::uint32_t s : supers) {
      if (s < rows_) bits_[r * words_ + (s >> 6)] |= std::uint64_t{1} << (s & 63);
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
  if (!s.initialized_terms.insert(c)) return;
  s.subsumers.entry(s.bottom).insert(c);
  push(ctx.stack, WorkKind::Subsumption, c, c);
  push(ctx.stack, WorkKind::Subsumption, c, s.top);
}

void apply_subsumption(const RuleContext& ctx, std::uint32_t a, std::uint32_t b) {
  if (add_subsumption(ctx, a, b)) return;
  const TermShape& shape = ctx.shapes[b];
  if (shape.kind == TermShape::Existential) {
    push(ctx.stack, WorkKind::Edge, a, shape.x, shape.y);
  } else if (shape.kind == TermShape::Conjunction) {
    push(ctx.stack, WorkKind::Subsumption, a, shape.x);
    push(ctx.stack, WorkKind::Subsumption, a, shape.y);
  }
}

void apply_derived_subsumption(const RuleContext& ctx, std::uint32_t a, std::uint32_t b) {
  add_subsumption(ctx, a, b);
}

void apply_edge(const RuleContext& ctx, std::uint32_t a, std::uint32_t r, std::uint32_t c) {
  SaturationState& s = ctx.state;
  WorkStack& stack = ctx.stack;
  if (!s.edges_by_subject.entry(a).insert({r, c})) return;
  append(s.edges_by_target.entry(c), RoleLink{r, a});

  if (const IdSet* above_c = s.subsumers.find(c); above_c != nullptr && above_c->contains(s.bottom)) {
    push(stack, WorkKind::Subsumption, a, s.bottom);
  }

  if (const auto* props = s.propagations.find(c)) {
    for (const IdPair& p : *props) {
      if (ctx.super_roles.contains(r, p.sub)) push(stack, WorkKind::DerivedSubsumption, a, p.super);
    }
  }

  const CompositionIndex& compositions = ctx.compositions;
  if (compositions.any_first(r)) {
    if (const auto* out = s.edges_by_subject.find(c)) {
      for (const RoleLink& next : *out) {
        for (std::uint32_t sr : compositions.find(r, next.role)) push(stack, WorkKind::Edge, a, sr, next.term);
      }
    }
  }
  if (compositions.any_second(r)) {
    if (const auto* in = s.edges_by_target.find(a)) {
      for (const RoleLink& prev : *in) {
        for (std::uint32_t sr : compositions.find(prev.role, r)) push(stack, WorkKind::Edge, prev.term, sr, c);
      }
    }
  }

  push(stack, WorkKind::NewConcept, c);
}

}  // namespace quorvel
