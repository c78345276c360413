#include "quorvel/reasoner/saturation.hpp"

#include <vector>

#include "quorvel/reasoner/role_tables.hpp"
#include "quorvel/reasoner/rules.hpp"

namespace quorvel {
namespace {

// Told pairs that the rules cannot see on their own: each member of a union is below it; and, for complements,
// ¬⊤ ⊑ ⊥, ⊤ ⊑ ¬⊥, and C ⊓ ¬C ⊑ ⊥ (either operand order) for intersections that are already terms.
std::vector<IdPair> derived_pairs(const SymbolTable& table, const std::vector<std::uint8_t>& in_pairs) {
  std::vector<IdPair> out;
  auto is_negation_of = [&](std::uint32_t n, std::uint32_t c) {
    const auto* neg = std::get_if<Negation>(&term_by_id(table, n));
    return neg != nullptr && neg->operand == c;
  };
  for (std::uint32_t id = 0; id < in_pairs.size(); ++id) {
    if (in_pairs[id] == 0) continue;
    const ConceptTerm& t = term_by_id(table, id);
    if (const auto* u = std::get_if<UnionSet>(&t)) {
      for (std::uint32_t m : u->members) out.push_back({m, id});
    } else if (const auto* n = std::get_if<Negation>(&t)) {
      if (n->operand == top_id) out.push_back({id, bottom_id});
      if (n->operand == bottom_id) out.push_back({top_id, id});
    } else if (const auto* i = std::get_if<Intersection>(&t)) {
      if (is_negation_of(i->left, i->right) || is_negation_of(i->right, i->left)) out.push_back({id, bottom_id});
    }
  }
  return out;
}

// Files the intersections and existentials among the subterms of a told pair's sub side, each term once per call.
class SubSideIndexer {
 public:
  SubSideIndexer(SaturationState& state, WorkStack& stack, const std::vector<TermShape>& shapes)
      : state_(state), stack_(stack), shapes_(shapes), done_(shapes.size(), 0) {}

  void index(std::uint32_t root) {
    pending_.push_back(root);
    while (!pending_.empty()) {
      const std::uint32_t id = pending_.back();
      pending_.pop_back();
      if (done_[id] != 0) continue;
      done_[id] = 1;
      const TermShape& shape = shapes_[id];
      if (shape.kind == TermShape::Conjunction) {
        file_intersection(id, shape.x, shape.y);
        pending_.push_back(shape.x);
        pending_.push_back(shape.y);
      } else if (shape.kind == TermShape::Existential) {
        file_existential(id, shape.x, shape.y);
        pending_.push_back(shape.y);
      } else {
        const ConceptTerm& t = term_by_id(state_.symbols, id);
        if (const auto* n = std::get_if<Negation>(&t)) {
          pending_.push_back(n->operand);
        } else if (const auto* u = std::get_if<UnionSet>(&t)) {
          for (std::uint32_t m : u->members) pending_.push_back(m);
        }
      }
    }
  }

 private:
  void file_intersection(std::uint32_t i, std::uint32_t l, std::uint32_t r) {
    if (!state_.intersections_by_left.entry(l).try_emplace(r, i).second) return;
    state_.intersections_by_right.entry(r).try_emplace(l, i);
    const IdSet* below_l = state_.subsumees.find(l);
    const IdSet* below_r = state_.subsumees.find(r);
    if (below_l == nullptr || below_r == nullptr) return;
    if (below_l->size() > below_r->size()) std::swap(below_l, below_r);
    for (std::uint32_t x : *below_l) {
      if (below_r->contains(x)) stack_.push_back({WorkKind::DerivedSubsumption, x, i, 0});
    }
  }

  void file_existential(std::uint32_t e, std::uint32_t r, std::uint32_t f) {
    if (!state_.existentials_by_filler.entry(f).insert(e)) return;
    const IdSet* below_f = state_.subsumees.find(f);
    if (below_f == nullptr) return;
    std::vector<IdPair> noted;
    for (std::uint32_t x : *below_f) {
      append(state_.propagations.entry(x), IdPair{r, e});
      noted.push_back({x, e});
    }
    propagate_existentials(noted, state_, stack_);
  }

  SaturationState& state_;
  WorkStack& stack_;
  const std::vector<TermShape>& shapes_;
  std::vector<std::uint8_t> done_;
  std::vector<std::uint32_t> pending_;
};

// The maps that nearly every term enters are sized up front; the sparse ones grow as entries appear.
void reserve_term_maps(SaturationState& s, std::uint32_t terms) {
  s.subsumers.reserve_ids(terms);
  s.subsumees.reserve_ids(terms);
  s.edges_by_subject.reserve_ids(terms);
  s.edges_by_target.reserve_ids(terms);
  s.propagations.reserve_ids(terms);
}

// subsumees[b] = every a ≠ owl:Nothing with b in subsumers[a] (owl:Nothing's own pairs are kept as the rules
// recorded them). Grouped by b first, so each set is filled while it is in cache.
void rebuild_subsumees(SaturationState& s, std::uint32_t term_count) {
  PooledVector<std::uint32_t> start(static_cast<std::size_t>(term_count) + 1, 0);
  for (const auto& [a, above] : s.subsumers) {
    if (a == s.bottom) continue;
    for (std::uint32_t b : above) ++start[b + 1];
  }
  for (std::uint32_t b = 0; b < term_count; ++b) start[b + 1] += start[b];
  PooledVector<std::uint32_t> below(start[term_count]);
  PooledVector<std::uint32_t> fill(start.begin(), start.end() - 1);
  for (const auto& [a, above] : s.subsumers) {
    if (a == s.bottom) continue;
    for (std::uint32_t b : above) below[fill[b]++] = a;
  }
  for (std::uint32_t b = 0; b < term_count; ++b) {
    if (start[b] == start[b + 1]) continue;
    IdSet& set = s.subsumees.entry(b);
    set.presize(start[b + 1] - start[b]);
    for (std::uint32_t i = start[b]; i < start[b + 1]; ++i) set.insert(below[i]);
  }
}

void drain(const RuleContext& ctx) {
  WorkStack& stack = ctx.stack;
  while (!stack.empty()) {
    const WorkItem item = stack.back();
    stack.pop_back();
    switch (item.kind) {
      case WorkKind::NewConcept:
        apply_new_concept(ctx, item.a);
        break;
      case WorkKind::Subsumption:
        apply_subsumption(ctx, item.a, item.b);
        break;
      case WorkKind::DerivedSubsumption:
        apply_derived_subsumption(ctx, item.a, item.b);
        break;
      case WorkKind::Edge:
        apply_edge(ctx, item.a, item.b, item.c);
        break;
    }
  }
}

}  // namespace

SaturationState saturate(SaturationState state, const PairSet& told) {
  const SymbolTable& table = state.symbols;
  const std::uint32_t term_count = table.terms.size();
  reserve_term_maps(state, term_count);
  const std::vector<TermShape> shapes = term_shapes(table);

  const std::vector<std::uint8_t> in_pairs = subterms_of_pairs(table, told);
  std::vector<IdPair> told_list(told.begin(), told.end());
  for (const IdPair& p : derived_pairs(table, in_pairs)) told_list.push_back(p);

  WorkStack stack;
  stack.reserve(told_list.size() * 4 + 1024);
  for (const IdPair& p : told_list) stack.push_back({WorkKind::Subsumption, p.sub, p.super, 0});
  for (std::uint32_t id = 0; id < term_count; ++id) {
    if (in_pairs[id] != 0 && std::holds_alternative<NamedClass>(term_by_id(table, id))) {
      stack.push_back({WorkKind::NewConcept, id, 0, 0});
    }
  }

  SubSideIndexer indexer(state, stack, shapes);
  for (const IdPair& p : told_list) {
    append(state.told_subsumers.entry(p.sub), p);
    if (const IdSet* below = state.subsumees.find(p.sub)) {
      for (std::uint32_t x : *below) stack.push_back({WorkKind::Subsumption, x, p.super, 0});
    }
    indexer.index(p.sub);
  }

  const std::vector<std::uint8_t> flags = index_flags(state);
  const RoleMatrix super_roles(state);
  const ToldSupers told_supers(state);
  const CompositionIndex compositions(state);
  const JoinLists by_left(state.intersections_by_left, term_count);
  const JoinLists by_right(state.intersections_by_right, term_count);
  drain(RuleContext{state, stack, shapes, flags, super_roles, told_supers, compositions, by_left, by_right});
  rebuild_subsumees(state, term_count);
  return state;
}

SaturationState run_saturation(const TranslatedAxioms& axioms) {
  SaturationState state;
  state.symbols = copy_symbol_table(axioms.symbols);
  RoleTables roles = build_role_tables(axioms);
  state.super_roles = std::move(roles.super_roles);
  state.role_compositions = std::move(roles.role_compositions);
  state.subsumees.entry(state.bottom);
  state.subsumers.entry(state.top);
  return saturate(std::move(state), axioms.subclass_pairs);
}

}  // namespace quorvel
