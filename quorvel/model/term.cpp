/*
 * Computes the hashes that the term InternTable probes with: hash_term for whole terms, and
 * hash_named_class for look-ups by IRI text. hash_named_class must produce the same sequence of
 * words as hash_term's NamedClass case, or find_named_class would miss existing classes.
 */
#include "quorvel/model/term.hpp"

#include <type_traits>

namespace quorvel {

std::uint64_t hash_id_set(const IdSet& members) {
  // Addition is commutative, so two UnionSets with the same members hash alike whatever order the
  // set yields them in, which matches their set equality.
  std::uint64_t sum = 0;
  for (std::uint32_t m : members) sum += hash_word(m);
  return sum;
}

std::uint64_t hash_named_class(std::string_view text) {
  Hasher h;
  // 0 is NamedClass's variant index, which hash_term writes first.
  h.word(0);
  h.bytes(text);
  h.word(0xff);
  return h.finish();
}

std::uint64_t hash_term(const ConceptTerm& term) {
  Hasher h;
  h.word(term.index());
  std::visit(
      [&](const auto& t) {
        using T = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<T, NamedClass>) {
          h.bytes(t.text);
          h.word(0xff);
        } else if constexpr (std::is_same_v<T, SomeValues>) {
          h.word(t.role);
          h.word(t.filler);
        } else if constexpr (std::is_same_v<T, Intersection>) {
          h.word(t.left);
          h.word(t.right);
        } else if constexpr (std::is_same_v<T, UnionSet>) {
          h.word(hash_id_set(t.members));
        } else if constexpr (std::is_same_v<T, Negation>) {
          h.word(t.operand);
        } else if constexpr (std::is_same_v<T, Singleton>) {
          h.word(t.individual);
        } else {
          static_assert(std::is_same_v<T, HasSelf>);
          h.word(t.role);
        }
      },
      term);
  return h.finish();
}

}  // namespace quorvel
