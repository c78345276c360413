// SaturationState: everything the completion rules know, indexed by term and role ids. The map that callers read is
// `subsumers`: for every initialised term, all its derived subsumers (itself and owl:Thing included, owl:Nothing
// when the term is unsatisfiable). Reading it:
//
//   if (const IdSet* above = state.subsumers.find(id)) { for (std::uint32_t s : *above) ...; above->contains(t); }
//
// `find` gives null when the map has no entry for the id; look class ids up with find_term_id(state.symbols, ...).
//
// Maps keyed by term or role ids are dense vectors (DenseMap); short role-keyed maps inside them are sorted vectors
// (SmallMap); sets are FlatSet tables. Every iteration order depends only on the contents. A copy is deep.
//
// Invariants after saturate: subsumers[owl:Nothing] lists every initialised term and the b of nothing_subsumers;
// each edge is in both edge indexes; subsumers only grow.
#pragma once

#include <cstdint>
#include <vector>

#include "quorvel/model/dense_map.hpp"
#include "quorvel/model/flat_table.hpp"
#include "quorvel/model/id_tuples.hpp"
#include "quorvel/model/slot_pool.hpp"
#include "quorvel/model/small_map.hpp"
#include "quorvel/model/symbol_table.hpp"
#include "quorvel/reasoner/role_compositions.hpp"

namespace quorvel {

using RoleList = std::vector<std::uint32_t>;

struct SaturationState {
  SymbolTable symbols;  // the translation's table; only read
  DenseMap<IdSet> super_roles;                   // role -> itself and every super-role
  RoleCompositions role_compositions;            // P -> Q -> the most specific S with P ∘ Q ⊑ S
  IdSet initialized_terms;                       // terms already handled by a NewConcept item
  DenseMap<PooledVector<IdPair>> told_subsumers;  // sub -> told pairs (sub, super)
  // b with owl:Nothing ⊑ b recorded by the rules; kept apart because subsumers[owl:Nothing] also lists every
  // initialised term. (The reverse map, b -> every a with a ⊑ b, is derived on demand: subsumees_of.)
  IdSet nothing_subsumers;
  DenseMap<IdSet> subsumers;                     // a -> every b with a ⊑ b
  DenseMap<FlatMap<std::uint32_t, std::uint32_t>> intersections_by_left;   // left -> right -> intersection
  DenseMap<FlatMap<std::uint32_t, std::uint32_t>> intersections_by_right;  // right -> left -> intersection
  // The edges a -r-> c, filed as a -> {(r, c)} and as c -> [(r, a)] in the order they were found. One flat
  // collection per term rather than one per (term, role): most terms have a single edge per role.
  DenseMap<FlatSet<RoleLink>> edges_by_subject;
  DenseMap<PooledVector<RoleLink>> edges_by_target;
  DenseMap<IdSet> existentials_by_filler;        // f -> every indexed SomeValues(r, f)
  // x -> the (r, SomeValues(r, f)) pairs, for the indexed existentials with x ⊑ f, in the order they were found.
  // Kept as one flat list per term: the rules always walk all of a term's pairs and test each role. Only for x that
  // fill some existential of the table, since no edge leads to any other term.
  DenseMap<PooledVector<IdPair>> propagations;
  std::uint32_t top = top_id;
  std::uint32_t bottom = bottom_id;
};

enum class WorkKind : std::uint32_t {
  NewConcept = 0,
  Subsumption = 1,
  DerivedSubsumption = 2,
  Edge = 3,
  BackwardEdge = 4,
};

// NewConcept(a); Subsumption(a ⊑ b); DerivedSubsumption(a ⊑ b); Edge(a -b-> c), b being a role, as recorded under
// its subject a; BackwardEdge(a, b, c): the edge c -b-> a as recorded under its target a. Field `a` names the
// context (the term whose data the item's rule works on).
struct WorkItem {
  WorkKind kind;
  std::uint32_t a;
  std::uint32_t b;
  std::uint32_t c;
};

// Used last in, first out.
using WorkStack = PooledVector<WorkItem>;

}  // namespace quorvel
