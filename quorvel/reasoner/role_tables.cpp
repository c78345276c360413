#include "quorvel/reasoner/role_tables.hpp"

#include <algorithm>
#include <vector>

namespace quorvel {
namespace {

// Every role that the told facts mention: both roles of a sub-role pair, the three of a chain, and the roles inside
// both sides of every subclass pair.
std::vector<std::uint32_t> mentioned_roles(const TranslatedAxioms& axioms) {
  const SymbolTable& table = axioms.symbols;
  std::vector<std::uint8_t> is_role(table.roles.size(), 0);
  std::vector<std::uint32_t> roles;
  auto add = [&](std::uint32_t r) {
    if (is_role[r] == 0) {
      is_role[r] = 1;
      roles.push_back(r);
    }
  };
  for (const auto& p : axioms.subrole_pairs) {
    add(p.sub);
    add(p.super);
  }
  for (const auto& c : axioms.role_chains) {
    add(c.first);
    add(c.second);
    add(c.super);
  }
  // The roles named inside both sides of every subclass pair.
  const std::vector<std::uint8_t> in_pairs = subterms_of_pairs(table, axioms.subclass_pairs);
  for (std::uint32_t id = 0; id < in_pairs.size(); ++id)
    if (in_pairs[id] != 0)
      if (auto role = direct_role(term_by_id(table, id))) add(*role);
  return roles;
}

DenseMap<IdSet> close_super_roles(const TranslatedAxioms& axioms, const std::vector<std::uint32_t>& roles) {
  DenseMap<IdSet> told;
  for (const auto& p : axioms.subrole_pairs) told.entry(p.sub).insert(p.super);
  DenseMap<IdSet> super_roles;
  super_roles.reserve_ids(axioms.symbols.roles.size());
  const IdSet no_path;
  for (const auto& [role, direct] : told) super_roles.entry(role) = role_closure(role, no_path, told);
  for (std::uint32_t r : roles) super_roles.entry(r).insert(r);
  return super_roles;
}

// t is dominated when another listed role s lies below it (t ∈ super_roles[s]); between equivalent roles the one
// with the smaller IRI text dominates.
bool dominated(std::uint32_t t, const RoleList& listed, const DenseMap<IdSet>& super_roles, const SymbolTable& table) {
  for (std::uint32_t s : listed) {
    if (s == t) continue;
    const IdSet* above_s = super_roles.find(s);
    if (above_s == nullptr || !above_s->contains(t)) continue;
    const IdSet* above_t = super_roles.find(t);
    const bool equivalent = above_t != nullptr && above_t->contains(s);
    if (!equivalent || role_by_id(table, s) < role_by_id(table, t)) return true;
  }
  return false;
}

// Sorts (first, second, super) triples over roles below `role_count`: a counting sort by the first role, then each
// bucket sorted on (second, super) packed into one word. Chains of widely used roles make 10^5 triples and more.
void sort_triples(PooledVector<RoleChain>& triples, std::uint32_t role_count) {
  std::vector<std::uint32_t> start(static_cast<std::size_t>(role_count) + 1, 0);
  for (const RoleChain& t : triples) ++start[t.first + 1];
  for (std::uint32_t r = 0; r < role_count; ++r) start[r + 1] += start[r];
  PooledVector<std::uint64_t> rest(triples.size());
  std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
  for (const RoleChain& t : triples) rest[fill[t.first]++] = std::uint64_t{t.second} << 32 | t.super;
  for (std::uint32_t r = 0; r < role_count; ++r) {
    std::sort(rest.begin() + start[r], rest.begin() + start[r + 1]);
    for (std::uint32_t i = start[r]; i < start[r + 1]; ++i) {
      triples[i] = {r, static_cast<std::uint32_t>(rest[i] >> 32), static_cast<std::uint32_t>(rest[i])};
    }
  }
}

RoleCompositions compose_roles(const TranslatedAxioms& axioms, const DenseMap<IdSet>& super_roles) {
  RoleCompositions compositions;
  if (axioms.role_chains.empty()) return compositions;

  FlatMap<IdPair, IdSet> chain_supers;
  for (const auto& c : axioms.role_chains) chain_supers.try_emplace({c.first, c.second}).first->insert(c.super);

  // Inverted: P ⊑* s1 and Q ⊑* s2 for each chain key (s1, s2), so the work is proportional to the triples made.
  DenseMap<std::vector<std::uint32_t>> sub_roles;
  for (const auto& [role, supers] : super_roles) {
    for (std::uint32_t s : supers) sub_roles.entry(s).push_back(role);
  }
  // Counted first, so that the (often large) array is allocated once.
  std::size_t count = 0;
  for (const auto& slot : chain_supers) {
    const auto* firsts = sub_roles.find(slot.key.sub);
    const auto* seconds = sub_roles.find(slot.key.super);
    if (firsts != nullptr && seconds != nullptr) count += firsts->size() * seconds->size() * slot.value.size();
  }
  PooledVector<RoleChain> triples;
  triples.reserve(count);
  for (const auto& slot : chain_supers) {
    const auto* firsts = sub_roles.find(slot.key.sub);
    const auto* seconds = sub_roles.find(slot.key.super);
    if (firsts == nullptr || seconds == nullptr) continue;
    for (std::uint32_t p : *firsts) {
      for (std::uint32_t q : *seconds) {
        for (std::uint32_t s : slot.value) triples.push_back({p, q, s});
      }
    }
  }
  // Sorted, each (P, Q) group is contiguous and the maps below are filled in key order.
  sort_triples(triples, axioms.symbols.roles.size());
  triples.erase(std::unique(triples.begin(), triples.end()), triples.end());

  RoleList listed;
  RoleList kept;
  for (std::size_t i = 0; i < triples.size();) {
    std::size_t j = i;
    listed.clear();
    while (j < triples.size() && triples[j].first == triples[i].first && triples[j].second == triples[i].second) {
      listed.push_back(triples[j++].super);
    }
    kept.clear();
    for (std::uint32_t t : listed) {
      if (!dominated(t, listed, super_roles, axioms.symbols)) kept.push_back(t);
    }
    compositions.add(triples[i].first, triples[i].second, kept);
    i = j;
  }
  return compositions;
}

}  // namespace

IdSet role_closure(std::uint32_t role, const IdSet& path, const DenseMap<IdSet>& told_super_roles) {
  IdSet result;
  std::vector<std::uint32_t> frontier{role};
  while (!frontier.empty()) {
    const std::uint32_t r = frontier.back();
    frontier.pop_back();
    const IdSet* direct = told_super_roles.find(r);
    if (direct == nullptr) continue;
    for (std::uint32_t u : *direct) {
      if (u == role || path.contains(u)) continue;
      if (result.insert(u)) frontier.push_back(u);
    }
  }
  return result;
}

RoleTables build_role_tables(const TranslatedAxioms& axioms) {
  const auto roles = mentioned_roles(axioms);
  RoleTables tables;
  tables.super_roles = close_super_roles(axioms, roles);
  tables.role_compositions = compose_roles(axioms, tables.super_roles);
  return tables;
}

}  // namespace quorvel
