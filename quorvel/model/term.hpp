// ConceptTerm: the reasoner's interned class expression. Its parts are ids into the same SymbolTable, so a term is
// small and compares and hashes in constant time (apart from a class IRI, which is compared as text).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "quorvel/model/flat_table.hpp"
#include "quorvel/model/hasher.hpp"

namespace quorvel {

// A named class; `text` is the IRI written in full, without angle brackets.
struct NamedClass {
  std::string text;
  friend bool operator==(const NamedClass&, const NamedClass&) = default;
};
// ∃ role . filler
struct SomeValues {
  std::uint32_t role;
  std::uint32_t filler;
  friend bool operator==(const SomeValues&, const SomeValues&) = default;
};
// left ⊓ right; the operand order is part of the term.
struct Intersection {
  std::uint32_t left;
  std::uint32_t right;
  friend bool operator==(const Intersection&, const Intersection&) = default;
};
// The union of its members, compared as a set.
struct UnionSet {
  IdSet members;
  friend bool operator==(const UnionSet&, const UnionSet&) = default;
};
struct Negation {
  std::uint32_t operand;
  friend bool operator==(const Negation&, const Negation&) = default;
};
// The nominal {individual}.
struct Singleton {
  std::uint32_t individual;
  friend bool operator==(const Singleton&, const Singleton&) = default;
};
struct HasSelf {
  std::uint32_t role;
  friend bool operator==(const HasSelf&, const HasSelf&) = default;
};

// The alternative index is the variant number that starts the term's hash; the order below fixes it.
using ConceptTerm = std::variant<NamedClass, SomeValues, Intersection, UnionSet, Negation, Singleton, HasSelf>;

// The hash of a set of ids, independent of the order in which it is walked (a wrapping sum of the member hashes).
std::uint64_t hash_id_set(const IdSet& members);

// The term's hash: the variant number, then the fields in declaration order; a class IRI as bytes followed by 0xff.
std::uint64_t hash_term(const ConceptTerm& term);

// A class IRI to look a NamedClass term up by, without building the term (and copying the text) first.
struct NamedClassKey {
  std::string_view text;
  friend bool operator==(const ConceptTerm& t, const NamedClassKey& k) {
    const auto* n = std::get_if<NamedClass>(&t);
    return n != nullptr && n->text == k.text;
  }
};
// Equal to hash_term(NamedClass{text}).
std::uint64_t hash_named_class(std::string_view text);

}  // namespace quorvel
