// In-memory triple store for one default graph: a term dictionary and three sorted indexes (SPO, POS, OSP).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include "rdf/term.hpp"

namespace rdf {

// Dictionary code of a term inside one store; 0 is never a term.
using TermId = std::uint32_t;
inline constexpr TermId no_term = 0;

struct EncodedTriple {
  TermId s = no_term;
  TermId p = no_term;
  TermId o = no_term;
  friend bool operator==(const EncodedTriple&, const EncodedTriple&) = default;
};

// Hash and equality of dictionary entries. Language tags compare without regard to case ("en-GB" is "en-gb"), so
// a store holds one term for both spellings, written the way it was first seen.
std::size_t term_hash(const RdfTerm& t) noexcept;
bool same_term(const RdfTerm& a, const RdfTerm& b) noexcept;

// Adding triples and reading them must not overlap; once loading is done, any number of threads may read at once
// (the indexes are built, under a lock, by the first read after an add).
class MemoryStore {
 public:
  MemoryStore();
  MemoryStore(const MemoryStore&) = delete;
  MemoryStore& operator=(const MemoryStore&) = delete;

  // Dictionary.
  TermId intern(const RdfTerm& term);
  TermId find(const RdfTerm& term) const;  // no_term when the store has never seen it
  const RdfTerm& term(TermId id) const { return chunks_[id >> chunk_bits][id & (chunk_terms - 1)]; }
  std::size_t term_count() const { return ids_ - 1; }  // ids run from 1 to term_count()
  // Makes room for this many more terms and triples, so that loading a large document does not regrow the tables.
  void reserve(std::size_t terms, std::size_t triples);
  // For loaders that hash terms on other threads: the same as find for a term whose term_hash is given.
  TermId find(const RdfTerm& term, std::size_t hash) const { return slots_[find_slot(term, hash)].id; }
  // Adds as many terms as `hashes` holds, none of them in the store and each different from the others, under the
  // next ids in their order (the first gets term_count() + 1): fill(i, term) writes the i-th into a term of the
  // store's, and hashes[i] is its term_hash. For many terms far faster than interning each: the lookup table is
  // filled in the order of its slots.
  void add_new_terms(std::span<const std::size_t> hashes, const std::function<void(std::size_t, RdfTerm&)>& fill);

  // Triples. Adding a triple that is already there changes nothing.
  void add(const RdfTriple& triple);
  void add(TermId s, TermId p, TermId o);
  // Adds a batch of triples, taking the vector, whose memory is kept until the indexes are built.
  void add(std::vector<EncodedTriple>&& triples);
  std::size_t size() const;

  // Every triple matching the pattern, no_term standing for "any". The span stays valid until the next add.
  std::span<const EncodedTriple> match(TermId s, TermId p, TermId o) const;
  std::size_t count(TermId s, TermId p, TermId o) const { return match(s, p, o).size(); }
  // The number of distinct subjects (objects) among the triples with predicate p: the planner's fan-out statistics.
  // Computed once per predicate and kept until the next add.
  std::size_t distinct_subjects(TermId p) const;
  std::size_t distinct_objects(TermId p) const;

  std::vector<RdfTriple> triples() const;  // every triple, decoded, in SPO order

 private:
  void build() const;
  std::pair<std::size_t, std::size_t> fan_out(TermId p) const;

  TermId intern_hashed(const RdfTerm& term, std::size_t hash);
  // The slot that holds `term`, or the empty slot where it belongs.
  std::size_t find_slot(const RdfTerm& term, std::size_t hash) const;
  // Makes the lookup table at least twice as large as `terms`.
  void grow(std::size_t terms);

  // One slot of the lookup by term: the id, the top half of its term's hash, so that a probe rarely has to look at
  // a term that is not the one sought, and where the term's key is, so that checking a match reads one place.
  struct Slot {
    TermId id = no_term;
    std::uint32_t tag = 0;
    std::uint32_t key = no_key;
  };
  // The key of an IRI or blank node (a term with neither datatype nor language): its length, its kind, its text.
  // Keys lie in blocks of key_block bytes, addressed in units of 8; other terms, or a key past what 32 bits address,
  // have no_key and are compared as terms.
  static constexpr std::uint32_t no_key = ~std::uint32_t{0};
  static constexpr unsigned key_block_bits = 20;
  static constexpr std::size_t key_block = std::size_t{1} << key_block_bits;
  std::uint32_t store_key(const RdfTerm& term);
  bool matches_key(std::uint32_t key, const RdfTerm& term) const;
  std::vector<std::unique_ptr<char[]>> key_blocks_;
  std::size_t key_used_ = key_block;  // bytes used in the last block

  // The terms by id, in chunks of a fixed size that never move: no single block grows past a few MB, so a store
  // built on any thread takes its memory from that thread's heap (where the allocator keeps it for the next
  // store) instead of mapping, faulting in and unmapping one large block per store. Id 0 is a placeholder.
  static constexpr unsigned chunk_bits = 14;
  static constexpr std::size_t chunk_terms = std::size_t{1} << chunk_bits;
  std::vector<std::vector<RdfTerm>> chunks_;
  std::size_t ids_ = 1;  // the next id
  std::vector<std::size_t> hashes_;  // of each term, for regrowing the table
  // Open addressing with linear probing; the capacity is a power of two, at most half of it in use.
  std::vector<Slot> slots_;
  mutable std::vector<EncodedTriple> pending_;
  mutable std::vector<std::vector<EncodedTriple>> batches_;  // added whole, not yet indexed
  mutable std::vector<EncodedTriple> spo_, pos_, osp_;
  mutable std::atomic<bool> built_ = true;
  mutable std::mutex mutex_;  // guards building the indexes and the statistics cache
  // Per predicate: distinct subjects and objects, computed on first use.
  mutable boost::unordered_flat_map<TermId, std::pair<std::size_t, std::size_t>> fan_out_;
  // Consecutive triples of a document mostly share their subject and often their predicate.
  RdfTerm last_subject_, last_predicate_;
  TermId last_subject_id_ = no_term, last_predicate_id_ = no_term;
};

}  // namespace rdf
