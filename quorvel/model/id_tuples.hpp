// Pairs and triples of ids, the keys of the told-fact sets.
#pragma once

#include <compare>
#include <cstdint>

#include "quorvel/model/flat_table.hpp"

namespace quorvel {

// (sub, super): a subclass pair between term ids or a sub-role pair between role ids.
struct IdPair {
  std::uint32_t sub;
  std::uint32_t super;
  friend bool operator==(const IdPair&, const IdPair&) = default;
  friend auto operator<=>(const IdPair&, const IdPair&) = default;
};

// first ∘ second ⊑ super, over role ids.
struct RoleChain {
  std::uint32_t first;
  std::uint32_t second;
  std::uint32_t super;
  friend bool operator==(const RoleChain&, const RoleChain&) = default;
  friend auto operator<=>(const RoleChain&, const RoleChain&) = default;
};

// One end of an edge together with its role: (role, target) filed under the subject, (role, subject) under the
// target.
struct RoleLink {
  std::uint32_t role;
  std::uint32_t term;
  friend bool operator==(const RoleLink&, const RoleLink&) = default;
  friend auto operator<=>(const RoleLink&, const RoleLink&) = default;
};

template <>
struct KeyTraits<RoleLink> {
  static constexpr RoleLink empty() { return {~std::uint32_t{0}, ~std::uint32_t{0}}; }
  static constexpr std::uint64_t hash(const RoleLink& l) {
    Hasher h;
    h.word(l.role);
    h.word(l.term);
    return h.finish();
  }
};

template <>
struct KeyTraits<IdPair> {
  static constexpr IdPair empty() { return {~std::uint32_t{0}, ~std::uint32_t{0}}; }
  static constexpr std::uint64_t hash(const IdPair& p) {
    Hasher h;
    h.word(p.sub);
    h.word(p.super);
    return h.finish();
  }
};

template <>
struct KeyTraits<RoleChain> {
  static constexpr RoleChain empty() { return {~std::uint32_t{0}, ~std::uint32_t{0}, ~std::uint32_t{0}}; }
  static constexpr std::uint64_t hash(const RoleChain& c) {
    Hasher h;
    h.word(c.first);
    h.word(c.second);
    h.word(c.super);
    return h.finish();
  }
};

using PairSet = FlatSet<IdPair>;
using ChainSet = FlatSet<RoleChain>;

}  // namespace quorvel
