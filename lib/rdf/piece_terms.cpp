// The piece's dictionary: consecutive triples mostly share their subject; IRIs met lately (predicates, the classes
// of rdf:type, the vocabulary) come from a small direct-mapped cache; blank nodes from a flat table by the piece's
// number; other terms through open addressing on their hashes.
#include "rdf/piece_terms.hpp"

#include <algorithm>
#include <bit>
#include <charconv>

namespace rdf {

// Under two bytes only the length counts. For "ab": 2*31 + 'b'*7 + 'a'*3 + 'b' = 62 + 686 + 291 +
// 98 = 1137. Collisions cost only a cache miss, since iri_id compares the text.
std::size_t iri_digest(std::string_view text) {
  std::size_t h = text.size() * 31;
  if (text.size() >= 2)
    h += static_cast<unsigned char>(text.back()) * 7 + static_cast<unsigned char>(text[text.size() - 2]) * 3 +
         static_cast<unsigned char>(text[text.size() / 2]);
  return h;
}

// The part after the prefix must be one to ten characters, all of them a decimal number: with
// prefix "b", "b42" gives 42, while "b", "b4x" and "c42" give nothing.
std::optional<std::size_t> blank_number(std::string_view label, std::string_view prefix) {
  if (label.size() <= prefix.size() || label.size() > prefix.size() + 10 || !label.starts_with(prefix))
    return std::nullopt;
  std::size_t n = 0;
  const auto [end, ec] = std::from_chars(label.data() + prefix.size(), label.data() + label.size(), n);
  if (ec != std::errc{} || end != label.data() + label.size()) return std::nullopt;
  return n;
}

void PieceTerms::reserve(std::size_t bytes) {
  // Ontologies in RDF/XML spend about 80 bytes of text on a triple and 150 on a term of a piece, a third of those
  // IRIs or literals; a little more is made room for, so that the tables need not grow.
  iris_.reserve(bytes / 400 + 16);
  entries_.reserve(bytes / 120 + 16);
  blanks_.reserve(bytes / 150 + 16);
  triples_.reserve(bytes / 60 + 16);
  // bit_ceil keeps the slot count a power of two, which intern's masking needs.
  slots_.assign(std::bit_ceil(bytes / 300 + 64), Slot{});
  recent_.assign(recent_iris, no_local);
}

void PieceTerms::add(const RdfTerm& s, std::string_view p, const RdfTerm& o) {
  // Triples of one subject usually come in a row, so the last subject is kept and only a change
  // costs a lookup. The empty check forces a lookup for the first triple.
  if (triples_.empty() || s.kind != subject_.kind || s.value != subject_.value) {
    subject_.kind = s.kind;
    subject_.value.assign(s.value);
    subject_id_ = id_of(s);
  }
  // Numbering subject, then predicate, then object keeps ids in order of first appearance.
  const LocalId predicate = iri_id(p, nullptr);
  triples_.push_back({subject_id_, predicate, id_of(o)});
}

void PieceTerms::finish() {
  // Swapping with empty vectors frees their memory, which clear would keep.
  std::vector<Slot>().swap(slots_);
  std::vector<LocalId>().swap(blanks_);
  std::vector<LocalId>().swap(recent_);
}

std::size_t PieceTerms::hash(LocalId id) const {
  const Entry e = entries_[id];
  return e.kind == Kind::Iri ? iris_[e.index].hash : literals_[e.index].hash;
}

bool PieceTerms::same(LocalId id, const PieceTerms& other, LocalId b) const {
  const Entry e = entries_[id], f = other.entries_[b];
  if (e.kind != f.kind) return false;
  if (e.kind == Kind::Iri) return iris_[e.index].text == other.iris_[f.index].text;
  return same_term(literals_[e.index].term, other.literals_[f.index].term);
}

const RdfTerm& PieceTerms::term(LocalId id, RdfTerm& scratch) const {
  const Entry e = entries_[id];
  if (e.kind == Kind::Literal) return literals_[e.index].term;
  scratch = RdfTerm::iri(iris_[e.index].text);
  return scratch;
}

// Once moved out, the text or term must not be read again through same, term or holds; the stored
// hash stays.
void PieceTerms::take(LocalId id, RdfTerm& out) {
  const Entry e = entries_[id];
  if (e.kind == Kind::Literal) {
    out = std::move(literals_[e.index].term);
    return;
  }
  out.kind = TermKind::Iri;
  out.value = std::move(iris_[e.index].text);
}

LocalId PieceTerms::id_of(const RdfTerm& t) {
  if (t.is_iri()) return iri_id(t.value, &t);
  if (t.is_blank()) {
    // Blank labels must be the bare decimal number. The table at least doubles, so n=5 in an empty
    // table gives 6 entries.
    const std::size_t n = *blank_number(t.value, {});
    if (n >= blanks_.size()) blanks_.resize(std::max(n + 1, 2 * blanks_.size()), no_local);
    LocalId& id = blanks_[n];
    if (id == no_local) {
      id = static_cast<LocalId>(entries_.size());
      entries_.push_back(Entry::of(Kind::Blank, n));
    }
    return id;
  }
  return intern(t);
}

LocalId PieceTerms::iri_id(std::string_view text, const RdfTerm* term) {
  if (recent_.empty()) recent_.assign(recent_iris, no_local);
  // Direct-mapped: an IRI whose digest lands here replaces the occupant, and a hit needs the same
  // text.
  LocalId& slot = recent_[iri_digest(text) % recent_iris];
  if (slot != no_local && iris_[entries_[slot].index].text == text) return slot;
  // Without a term, the text is copied into the scratch IRI only on a miss.
  if (term == nullptr) {
    iri_scratch_.value.assign(text);
    term = &iri_scratch_;
  }
  slot = intern(*term);
  return slot;
}

bool PieceTerms::holds(LocalId id, const RdfTerm& t) const {
  const Entry e = entries_[id];
  if (e.kind == Kind::Iri) return t.is_iri() && iris_[e.index].text == t.value;
  return same_term(literals_[e.index].term, t);
}

// IRIs and literals.
LocalId PieceTerms::intern(const RdfTerm& t) {
  // Growing at half load keeps empty slots, so the probe loop always ends: 64 slots double once 31
  // terms are in.
  if (2 * term_count() + 2 >= slots_.size()) grow();
  const std::size_t hash = term_hash(t);
  const std::size_t mask = slots_.size() - 1;
  // A per-slot tag from the hash's upper bits rejects most mismatches without comparing terms.
  const auto tag = static_cast<std::uint32_t>(hash >> 32);
  std::size_t i = hash & mask;
  for (; slots_[i].id != no_local; i = (i + 1) & mask) {
    if (slots_[i].tag == tag && holds(slots_[i].id, t)) return slots_[i].id;
  }
  const auto id = static_cast<LocalId>(entries_.size());
  slots_[i] = {id, tag};
  if (t.is_iri()) {
    entries_.push_back(Entry::of(Kind::Iri, iris_.size()));
    iris_.push_back({t.value, hash});
  } else {
    entries_.push_back(Entry::of(Kind::Literal, literals_.size()));
    literals_.push_back({t, hash});
  }
  return id;
}

void PieceTerms::grow() {
  std::vector<Slot> old(std::max<std::size_t>(2 * slots_.size(), 64));
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.id == no_local) continue;
    // Reinsertion uses the stored hashes, so no term is hashed again.
    std::size_t i = hash(slot.id) & mask;
    while (slots_[i].id != no_local) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

}  // namespace rdf
