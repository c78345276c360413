// An RDF graph over numbered terms, as the reverse mapping reads it: collected one triple at a time (its terms
// interned), then frozen into an index of each subject's triples. The mapping's vocabulary takes the first numbers,
// so that a vocabulary term's number is `rdfvocab::id` of it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>

#include "owl2/iri.hpp"
#include "owl2/large_page_allocator.hpp"
#include "rdf/term.hpp"

namespace owl2 {

inline constexpr std::uint32_t kNoTerm = UINT32_MAX;

struct GraphTerm {
  rdf::TermKind kind = rdf::TermKind::Iri;
  std::uint32_t datatype = kNoTerm;  // a literal's datatype IRI, as a term
  std::string_view value;
  std::string_view language;
};

struct GraphTriple {
  std::uint32_t subject, predicate, object;
};

// A triple as its subject sees it.
struct GraphEdge {
  std::uint32_t predicate, object;
};

// The graph's tables are megabytes written front to back once: in huge pages where the system allows it, they
// cost a page fault per 2 MiB instead of per 4 KiB. Their last partial huge page as well: a table is reserved for
// about as much as the document fills.
template <class T>
struct GraphTableAllocator : LargePageAllocator<T> {
  template <class U>
  struct rebind {
    using other = GraphTableAllocator<U>;
  };
  GraphTableAllocator() = default;
  template <class U>
  GraphTableAllocator(const GraphTableAllocator<U>&) {}  // NOLINT: rebinding copies nothing

  T* allocate(std::size_t n) {
    T* p = LargePageAllocator<T>::allocate(n);
    if (n * sizeof(T) >= LargePageAllocator<T>::huge)
      ::madvise(p, LargePageAllocator<T>::mapped_size(n), MADV_HUGEPAGE);
    return p;
  }
};
template <class T>
using GraphVector = std::vector<T, GraphTableAllocator<T>>;

// Term texts live in an arena of large blocks, so that interning does not allocate per term.
class TextArena {
 public:
  std::string_view store(std::string_view text);

 private:
  struct FreeBlock {
    std::size_t size = 0;
    void operator()(char* p) const { LargePageAllocator<char>().deallocate(p, size); }
  };
  std::vector<std::unique_ptr<char[], FreeBlock>> blocks_;
  char* next_ = nullptr;
  std::size_t room_ = 0;
};

// The frozen graph: terms, triples in the order they came, and each subject's triples.
class GraphIndex {
 public:
  std::size_t term_count() const { return terms_.size(); }
  const GraphTerm& term(std::uint32_t t) const { return terms_[t]; }
  bool is_iri(std::uint32_t t) const { return t != kNoTerm && terms_[t].kind == rdf::TermKind::Iri; }
  bool is_blank(std::uint32_t t) const { return t != kNoTerm && terms_[t].kind == rdf::TermKind::BlankNode; }
  bool is_literal(std::uint32_t t) const { return t != kNoTerm && terms_[t].kind == rdf::TermKind::Literal; }

  const GraphVector<GraphTriple>& triples() const { return triples_; }

  // The triples whose subject is `subject` (none for a literal or kNoTerm), and where each stands in triples().
  std::span<const GraphEdge> edges_of(std::uint32_t subject) const {
    if (subject == kNoTerm || terms_[subject].kind == rdf::TermKind::Literal) return {};
    return {edges_.data() + offsets_[subject], edges_.data() + offsets_[subject + 1]};
  }
  std::span<const std::uint32_t> triple_positions_of(std::uint32_t subject) const {
    if (subject == kNoTerm || terms_[subject].kind == rdf::TermKind::Literal) return {};
    return {edge_triple_.data() + offsets_[subject], edge_triple_.data() + offsets_[subject + 1]};
  }

 private:
  friend class GraphIndexBuilder;
  TextArena arena_;
  GraphVector<GraphTerm> terms_;
  GraphVector<GraphTriple> triples_;
  GraphVector<std::uint32_t> offsets_;      // by subject: where its edges begin; one more at the end
  GraphVector<GraphEdge> edges_;            // grouped by subject, in the order of triples_ within a group
  GraphVector<std::uint32_t> edge_triple_;  // edge position -> triple position
};

class GraphIndexBuilder {
 public:
  GraphIndexBuilder();

  // Room for about `triples` triples, to spare regrowth when the document's size is known.
  void reserve(std::size_t triples);
  // Blank nodes labelled `prefix` and then a number written without leading zeros, as a reader numbers the nodes
  // of its document, are found by that number in a flat table instead of by their text.
  void number_blank_nodes(std::string_view prefix);
  void add(const rdf::RdfTriple& triple);
  // The same, from a triple's terms in place; the predicate is an IRI.
  void add(const rdf::RdfTerm& subject, std::string_view predicate, const rdf::RdfTerm& object);
  // The term of an IRI met so far, or kNoTerm.
  std::uint32_t find_iri(std::string_view text) const;
  // The first IRI met that holds a character no IRI may contain (a space, say), if any.
  const std::optional<std::string>& invalid_iri() const { return invalid_iri_; }

  // Drops the interning tables and indexes the triples by subject (one counting sort); the builder is spent.
  GraphIndex freeze() &&;

 private:
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return hash_iri_text(s); }
  };
  using TextIds = boost::unordered_flat_map<std::string_view, std::uint32_t, TextHash, std::equal_to<>,
                                            GraphTableAllocator<std::pair<const std::string_view, std::uint32_t>>>;

  std::uint32_t intern(const rdf::RdfTerm& t);
  std::uint32_t intern_subject(const rdf::RdfTerm& t);
  std::uint32_t intern_recent(const rdf::RdfTerm& t);
  std::uint32_t intern_recent_iri(std::string_view text);
  std::uint32_t intern_iri(std::string_view text);
  std::uint32_t intern_blank(std::string_view label);
  std::uint32_t intern_in(TextIds& ids, std::string_view text, rdf::TermKind kind);
  std::uint32_t push_term(std::string_view text, rdf::TermKind kind);

  GraphIndex graph_;
  TextIds iri_ids_, blank_ids_, literal_ids_;
  std::array<std::uint32_t, 127> recent_iris_;  // a small direct-mapped cache of recent IRIs
  std::string blank_prefix_;
  bool numbered_blanks_ = false;
  GraphVector<std::uint32_t> numbered_blanks_by_number_;  // term by blank-node number, kNoTerm where not met yet
  std::uint32_t last_subject_ = kNoTerm;
  rdf::TermKind last_subject_kind_ = rdf::TermKind::Iri;
  std::string key_buffer_;
  std::optional<std::string> invalid_iri_;
};

}  // namespace owl2
