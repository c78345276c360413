// Structural hashing of model values, consistent with their equality.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "owl2/model.hpp"

namespace owl2 {

namespace detail {
// Folds v into seed together with shifted bits of the seed itself, so the result depends on call
// order: mixing a then b differs from b then a, which keeps ordered fields apart.
inline void mix(std::size_t& seed, std::size_t v) {
  seed ^= v + 0x9e3779b97f4a7c15ULL + (seed << 12) + (seed >> 4);
}
std::size_t hash_bytes(const std::string& s);
}  // namespace detail

// Uses the hash stored with the text, which is hash_iri_text of that text, so equal IRIs from
// different caches hash alike, as operator== requires.
inline void hash_into(std::size_t& seed, const Iri& iri) { detail::mix(seed, iri.hash()); }
inline void hash_into(std::size_t& seed, const std::string& s) { detail::mix(seed, detail::hash_bytes(s)); }
// As the same text in a std::string.
inline void hash_into(std::size_t& seed, const LanguageTag& t) { detail::mix(seed, hash_iri_text(t.str())); }
inline void hash_into(std::size_t& seed, std::uint32_t n) { detail::mix(seed, n); }

// Declared before any body so that each definition can recurse into the others, since model types
// nest vectors, optionals, variants and boxes inside each other.
template <class T> void hash_into(std::size_t& seed, const std::vector<T>& v);
template <class T> void hash_into(std::size_t& seed, const std::optional<T>& v);
template <class... Ts> void hash_into(std::size_t& seed, const std::variant<Ts...>& v);
template <class T> void hash_into(std::size_t& seed, const Box<T>& b);
template <class T> auto hash_into(std::size_t& seed, const T& value) -> decltype(value.tie(), void());

template <class T>
void hash_into(std::size_t& seed, const std::vector<T>& v) {
  // The length goes in first so that nested lists split differently hash apart, such as [[a],[]]
  // and [[],[a]].
  detail::mix(seed, v.size());
  for (const auto& x : v) hash_into(seed, x);
}
template <class T>
void hash_into(std::size_t& seed, const std::optional<T>& v) {
  detail::mix(seed, v.has_value());
  if (v) hash_into(seed, *v);
}
template <class... Ts>
void hash_into(std::size_t& seed, const std::variant<Ts...>& v) {
  // The alternative index separates kinds with equal fields, such as a Class and a Datatype on one
  // IRI.
  detail::mix(seed, v.index());
  std::visit([&](const auto& x) { hash_into(seed, x); }, v);
}
template <class T>
void hash_into(std::size_t& seed, const Box<T>& b) {
  hash_into(seed, *b);
}
template <class T>
auto hash_into(std::size_t& seed, const T& value) -> decltype(value.tie(), void()) {
  std::apply([&](const auto&... fields) { (hash_into(seed, fields), ...); }, value.tie());
}

template <class T>
std::size_t structural_hash(const T& value) {
  std::size_t seed = 0;
  hash_into(seed, value);
  return seed;
}

struct AnnotatedComponentHash {
  std::size_t operator()(const AnnotatedComponent& c) const { return structural_hash(c); }
};

}  // namespace owl2
