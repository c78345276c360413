#include "quorvel/reasoner/saturation.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "quorvel/reasoner/role_tables.hpp"
#include "quorvel/reasoner/rules.hpp"
#include "quorvel/reasoner/term_shape.hpp"
#include "quorvel/reasoner/trigger_index.hpp"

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
  SubSideIndexer(SaturationState& state, const IdLists& subsumees, WorkStack& stack, const TermShapes& shapes,
                 const PooledVector<std::uint8_t>& fillers)
      : state_(state),
        subsumees_(subsumees),
        stack_(stack),
        shapes_(shapes),
        fillers_(fillers),
        done_(shapes.size(), 0) {}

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
    const IdRange* below_l = subsumees_.find(l);
    const IdRange* below_r = subsumees_.find(r);
    if (below_l == nullptr || below_r == nullptr) return;
    if (below_l->size() > below_r->size()) std::swap(below_l, below_r);
    for (std::uint32_t x : *below_l) {
      if (below_r->contains(x)) stack_.push_back({WorkKind::DerivedSubsumption, x, i, 0});
    }
  }

  void file_existential(std::uint32_t e, std::uint32_t r, std::uint32_t f) {
    if (!state_.existentials_by_filler.entry(f).insert(e)) return;
    const IdRange* below_f = subsumees_.find(f);
    if (below_f == nullptr) return;
    std::vector<IdPair> noted;
    for (std::uint32_t x : *below_f) {
      if (fillers_[x] == 0) continue;
      append(state_.propagations.entry(x), IdPair{r, e});
      noted.push_back({x, e});
    }
    propagate_existentials(noted, state_, stack_);
  }

  SaturationState& state_;
  const IdLists& subsumees_;
  WorkStack& stack_;
  const TermShapes& shapes_;
  const PooledVector<std::uint8_t>& fillers_;
  std::vector<std::uint8_t> done_;
  std::vector<std::uint32_t> pending_;
};

// The maps that nearly every term enters are sized up front; the sparse ones grow as entries appear.
void reserve_term_maps(SaturationState& s, std::uint32_t terms) {
  s.subsumers.reserve_ids(terms);
  s.edges_by_subject.reserve_ids(terms);
  s.edges_by_target.reserve_ids(terms);
  s.propagations.reserve_ids(terms);
}

// Items a few places below the top of the running context's stack were mostly pushed together with the top one and
// come up soon, so their memory is requested ahead: far ahead the trigger offset, nearer the slot in the context's
// subsumer set and the trigger run that the offset leads to. Nothing is reordered.
constexpr std::size_t far_ahead = 6;
constexpr std::size_t near_ahead = 3;

void prefetch_far(const RuleContext& ctx, const WorkItem& item) {
  if (item.kind == WorkKind::Subsumption || item.kind == WorkKind::DerivedSubsumption) {
    ctx.triggers.prefetch_offset(item.b);
  }
}

void prefetch_near(const RuleContext& ctx, const WorkItem& item) {
  if (item.kind == WorkKind::Subsumption || item.kind == WorkKind::DerivedSubsumption) {
    ctx.state.subsumers.value_or_empty(item.a).prefetch(item.b);
    ctx.triggers.prefetch(item.b);
  }
}

// Runs one context after another, each to the end of its stack.
void drain(const RuleContext& ctx) {
  WorkStack& stack = ctx.work->stack();
  while (ctx.work->next_context()) {
    while (!stack.empty()) {
      const std::size_t n = stack.size();
      if (n > far_ahead) prefetch_far(ctx, stack[n - 1 - far_ahead]);
      if (n > near_ahead) prefetch_near(ctx, stack[n - 1 - near_ahead]);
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
        case WorkKind::BackwardEdge:
          apply_backward_edge(ctx, item.a, item.b, item.c);
          break;
      }
    }
  }
}


// The threads for a saturation: as asked, or from the hardware for an input with enough told pairs to pay for them,
// and no more than `most_threads` (every thread gathers a batch for every other, so the batches grow with the
// square of the count while the gain flattens).
std::uint32_t thread_count(SaturationOptions options, std::size_t told_pairs) {
  if (options.threads != 0) return options.threads;
  constexpr std::size_t pairs_per_thread = 4096;
  constexpr std::size_t most_threads = 16;
  const std::size_t hardware = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), most_threads);
  return static_cast<std::uint32_t>(std::clamp<std::size_t>(told_pairs / pairs_per_thread, 1, hardware));
}

// Runs the work loop on up to `threads` threads, this one among them, starting with the set-up's items in the order
// they were pushed. When the system gives fewer threads, the contexts are shared among those that started.
void run_rules(const RuleContext& setup, const WorkStack& initial, std::uint32_t contexts, std::uint32_t threads) {
  auto run = [&](WorkQueues& work) {
    RuleContext ctx = setup;
    ctx.work = &work;
    drain(ctx);
  };
  std::mutex start_mutex;
  std::condition_variable started;
  ContextInboxes* shared = nullptr;
  std::uint32_t lanes = 1;
  std::vector<std::jthread> helpers;
  helpers.reserve(threads - 1);
  for (std::uint32_t i = 1; i < threads; ++i) {
    try {
      helpers.emplace_back([&, i] {
        std::unique_lock guard(start_mutex);
        started.wait(guard, [&] { return shared != nullptr; });
        guard.unlock();
        if (i >= lanes) return;
        WorkQueues work(*shared, i);
        run(work);
      });
    } catch (const std::system_error&) {
      break;
    }
  }
  ContextInboxes inboxes(contexts, static_cast<std::uint32_t>(helpers.size()) + 1);
  WorkQueues own(inboxes, 0);
  for (const WorkItem& item : initial) own.push(item);
  own.flush();
  {
    const std::lock_guard guard(start_mutex);
    lanes = static_cast<std::uint32_t>(helpers.size()) + 1;
    shared = &inboxes;
  }
  started.notify_all();
  run(own);
  helpers.clear();  // joined while the inboxes still exist
}

}  // namespace

SaturationState saturate(SaturationState state, const PairSet& told, SaturationOptions options) {
  const SymbolTable& table = state.symbols;
  const std::uint32_t term_count = table.terms.size();
  reserve_term_maps(state, term_count);
  const TermShapes shapes = term_shapes(table);
  const PooledVector<std::uint8_t> fillers = existential_fillers(shapes);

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

  // What the state already knows, read by the set-up only: empty on a first saturation.
  const IdLists subsumees = subsumees_of(state);
  SubSideIndexer indexer(state, subsumees, stack, shapes, fillers);
  for (const IdPair& p : told_list) {
    append(state.told_subsumers.entry(p.sub), p);
    if (const IdRange* below = subsumees.find(p.sub)) {
      for (std::uint32_t x : *below) stack.push_back({WorkKind::Subsumption, x, p.super, 0});
    }
    indexer.index(p.sub);
  }

  const TriggerIndex triggers(state, shapes);
  const RoleMatrix super_roles(state);
  const CompositionIndex compositions(state);
  PooledVector<std::uint8_t> unsatisfiable(term_count, 0);
  for (const auto& [a, above] : state.subsumers) unsatisfiable[a] = above.contains(state.bottom) ? 1 : 0;
  PooledVector<std::uint8_t> initialized(term_count, 0);
  for (std::uint32_t c : state.initialized_terms) initialized[c] = 1;
  // The set-up's items, in the order it pushed them, become the contexts' first items.
  const RuleContext setup{state, nullptr, unsatisfiable, initialized, fillers, triggers, super_roles, compositions};
  run_rules(setup, stack, term_count, thread_count(options, told_list.size()));

  // The terms first initialised now; owl:Nothing lies below each of them.
  for (std::uint32_t c = 0; c < term_count; ++c) {
    if (initialized[c] != 0 && state.initialized_terms.insert(c)) subsumer_set(state, state.bottom).insert(c);
  }
  state.subsumers.recount();
  state.edges_by_subject.recount();
  state.edges_by_target.recount();
  state.propagations.recount();
  return state;
}

IdLists subsumees_of(const SaturationState& s) {
  const std::uint32_t term_count = s.symbols.terms.size();
  // Pass one copies each subsumer set into one array (sorted by a, since a runs upwards) and counts per b; pass two
  // places every a into the lists of its subsumers, so each list comes out ascending.
  PooledVector<std::uint32_t> start(static_cast<std::size_t>(term_count) + 1, 0);
  PooledVector<IdPair> pairs;  // (a, b)
  std::size_t total = s.nothing_subsumers.size();
  for (const auto& [a, above] : s.subsumers) total += a == s.bottom ? 0 : above.size();
  pairs.reserve(total);
  for (std::uint32_t a = 0; a < term_count; ++a) {
    const IdSet* above = a == s.bottom ? &s.nothing_subsumers : s.subsumers.find(a);
    if (above == nullptr) continue;
    above->for_each([&](std::uint32_t b) {
      pairs.push_back({a, b});
      ++start[b + 1];
    });
  }
  if (pairs.empty()) return {};
  for (std::uint32_t b = 0; b < term_count; ++b) start[b + 1] += start[b];
  PooledVector<std::uint32_t> below(pairs.size());
  PooledVector<std::uint32_t> fill(start.begin(), start.end() - 1);
  for (const IdPair& p : pairs) below[fill[p.super]++] = p.sub;
  return IdLists(std::move(start), std::move(below));
}

SaturationState run_saturation(const TranslatedAxioms& axioms, SaturationOptions options) {
  SaturationState state;
  state.symbols = copy_symbol_table(axioms.symbols);
  RoleTables roles = build_role_tables(axioms);
  state.super_roles = std::move(roles.super_roles);
  state.role_compositions = std::move(roles.role_compositions);
  state.subsumers.entry(state.top);
  return saturate(std::move(state), axioms.subclass_pairs, options);
}

}  // namespace quorvel
