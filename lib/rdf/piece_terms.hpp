// The dictionary of one piece of a document loaded on several threads (store_loader.hpp): the piece's terms
// numbered from 0 in the order of their first appearance as subject, predicate or object of its triples (the order
// in which a whole reading interns them), and its triples in those numbers. Blank nodes are kept by the piece's
// number for them, which the piece gives them as their labels; IRIs by their text alone, literals whole; both with
// their hashes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rdf/store.hpp"
#include "rdf/term.hpp"

namespace rdf {

// A term's number within one piece.
using LocalId = std::uint32_t;

class PieceTerms {
 public:
  // Sizes the tables for a piece of this many bytes of RDF/XML.
  void reserve(std::size_t bytes);

  // A triple of the piece; blank nodes are labelled with the piece's number for them alone.
  void add(const RdfTerm& s, std::string_view p, const RdfTerm& o);

  std::size_t size() const { return entries_.size(); }  // local ids
  std::size_t term_count() const { return iris_.size() + literals_.size(); }  // local ids of IRIs and literals
  // The piece's number for a blank node, nothing for an IRI or literal.
  std::optional<std::uint32_t> blank(LocalId id) const {
    return entries_[id].kind == Kind::Blank ? std::optional<std::uint32_t>(entries_[id].index) : std::nullopt;
  }
  // Of an IRI or literal: its term_hash; whether it is the term of `other`'s local id b; the term itself, made in
  // `scratch` for an IRI; the term taken out into `out` (once).
  std::size_t hash(LocalId id) const;
  bool same(LocalId id, const PieceTerms& other, LocalId b) const;
  const RdfTerm& term(LocalId id, RdfTerm& scratch) const;
  void take(LocalId id, RdfTerm& out);

  std::vector<EncodedTriple> take_triples() { return std::move(triples_); }  // in local ids
  // False when the piece holds more terms than local ids number.
  bool fits() const { return entries_.size() < (std::size_t{1} << 30); }
  // Frees the tables that only adding triples needs.
  void finish();

 private:
  LocalId id_of(const RdfTerm& t);
  LocalId iri_id(std::string_view text, const RdfTerm* term);
  LocalId intern(const RdfTerm& t);
  bool holds(LocalId id, const RdfTerm& t) const;
  void grow();

  static constexpr LocalId no_local = ~LocalId{0};
  enum class Kind : std::uint32_t { Iri, Literal, Blank };
  // What a local id stands for: iris_[index], literals_[index], or a blank node by the piece's number.
  struct Entry {
    Kind kind : 2;
    std::uint32_t index : 30;
    static Entry of(Kind kind, std::size_t index) {
      Entry e;
      e.kind = kind;
      e.index = static_cast<std::uint32_t>(index);
      return e;
    }
  };
  struct Iri {
    std::string text;
    std::size_t hash;
  };
  struct Literal {
    RdfTerm term;
    std::size_t hash;
  };
  struct Slot {
    LocalId id = no_local;  // no_local where empty
    std::uint32_t tag = 0;  // the top half of the term's hash
  };
  std::vector<Entry> entries_;
  std::vector<Iri> iris_;
  std::vector<Literal> literals_;
  std::vector<Slot> slots_;      // open addressing, a power of two, at most half in use
  std::vector<LocalId> blanks_;  // by the piece's number; no_local until met
  std::vector<LocalId> recent_;  // IRIs met lately, by iri_digest; no_local where empty
  RdfTerm iri_scratch_ = RdfTerm::iri("");
  RdfTerm subject_;
  LocalId subject_id_ = 0;
  std::vector<EncodedTriple> triples_;
};

// A cheap digest of an IRI's text for caches of IRIs met lately: the length and a few bytes near the end, where
// IRIs of one namespace differ.
std::size_t iri_digest(std::string_view text);
// Entries of such a cache, by iri_digest modulo this: a prime, so that not only the digest's low bits count.
inline constexpr std::size_t recent_iris = 509;

// n when `label` is `prefix` followed by the decimal n (at most ten digits).
std::optional<std::size_t> blank_number(std::string_view label, std::string_view prefix);

}  // namespace rdf
