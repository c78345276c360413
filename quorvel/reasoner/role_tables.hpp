// The tables that depend on roles alone: the closure of the told role hierarchy and the role compositions that
// already take the hierarchy into account.
#pragma once

#include <cstdint>

#include "quorvel/model/dense_map.hpp"
#include "quorvel/model/flat_table.hpp"
#include "quorvel/model/small_map.hpp"
#include "quorvel/owl/translate.hpp"
#include "quorvel/reasoner/saturation_state.hpp"

namespace quorvel {

// The roles reachable from `role` by one or more told sub-role steps that never enter a role of `path` nor `role`
// itself; so `role` is never in the result, even on a cycle. Breadth-first with a visited set: linear in the
// hierarchy, whatever its cycles and diamonds.
IdSet role_closure(std::uint32_t role, const IdSet& path, const DenseMap<IdSet>& told_super_roles);

struct RoleTables {
  DenseMap<IdSet> super_roles;
  RoleCompositions role_compositions;
};

// Every role of the told facts gets a super_roles entry holding itself and its super-roles. For roles P and Q,
// role_compositions[P][Q] lists the super roles S of the told chains s1 ∘ s2 ⊑ S with P ⊑* s1 and Q ⊑* s2, keeping
// only the most specific: S is dropped when another listed role lies below it. Of listed roles that are each other's
// super-roles (equivalent roles), the one with the smallest IRI text stays.
RoleTables build_role_tables(const TranslatedAxioms& axioms);

}  // namespace quorvel
