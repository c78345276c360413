// The piece's dictionary: consecutive triples mostly share their subject; IRIs met lately (predicates, the classes
// of rdf:type, the vocabulary) come from a small direct-mapped cache; blank nodes from a flat table by the piece's
// number; other terms through open addressing on their hashes.
#include "rdf/piece_terms.hpp"

#include <algorithm>
#include <bit>
#include <charconv>

namespace rdf {

std::size_t iri_digest(std::string_view text) {
  std::size_t h = text.size() * 31;
  if (text.size() >= 2)
    h += static_cast<unsigned char>(text.back()) * 7 + static_cast<unsigned char>(text[text.size() - 2]) * 3 +
         static_cast<unsigned char>(text[text.size() / 2]);
  return h;
}

std::optional<std::size_t> blank_number(std::string_view label, std::string_view prefix) {
  if (label.size() <= prefix.size() || label.size() > prefix.size() + 10 || !label.starts_with(prefix))
    return std::nullopt;
  std::size_t n = 0;
  const auto [end, ec] = std::from_chars(label.data() + prefix.size(), label.data() + label.size(), n);
  if (ec != std::errc{} || end != label.data() + label.size()) return std::nullopt;
  return n;
}

void PieceTerms::reserve(std::size_t bytes) {
  // About 80 bytes of RDF/XML per triple and 200 per distinct term, as in ontologies, a third of them IRIs or
  // literals.
  terms_.reserve(bytes / 600 + 16);
  hashes_.reserve(bytes / 600 + 16);
  ids_.reserve(bytes / 600 + 16);
  entries_.reserve(bytes / 200 + 16);
  triples_.reserve(bytes / 60 + 16);
  slots_.assign(std::bit_ceil(bytes / 300 + 64), Slot{});
  recent_.assign(recent_iris, no_local);
}

void PieceTerms::add(const RdfTerm& s, std::string_view p, const RdfTerm& o) {
  if (triples_.empty() || s.kind != subject_.kind || s.value != subject_.value) {
    subject_.kind = s.kind;
    subject_.value.assign(s.value);
    subject_id_ = id_of(s);
  }
  const LocalId predicate = iri_id(p, nullptr);
  triples_.push_back({subject_id_, predicate, id_of(o)});
}

LocalId PieceTerms::id_of(const RdfTerm& t) {
  if (t.is_iri()) return iri_id(t.value, &t);
  if (t.is_blank()) {
    const std::size_t n = *blank_number(t.value, {});
    if (n >= blanks_.size()) blanks_.resize(std::max(n + 1, 2 * blanks_.size()), no_local);
    LocalId& id = blanks_[n];
    if (id == no_local) {
      id = static_cast<LocalId>(entries_.size());
      entries_.push_back({1, static_cast<std::uint32_t>(n)});
    }
    return id;
  }
  return intern(t);
}

LocalId PieceTerms::iri_id(std::string_view text, const RdfTerm* term) {
  if (recent_.empty()) recent_.assign(recent_iris, no_local);
  LocalId& slot = recent_[iri_digest(text) % recent_iris];
  if (slot != no_local && this->term(slot).value == text) return slot;
  if (term == nullptr) {
    iri_scratch_.value.assign(text);
    term = &iri_scratch_;
  }
  slot = intern(*term);
  return slot;
}

LocalId PieceTerms::intern(const RdfTerm& t) {
  if (2 * terms_.size() + 2 >= slots_.size()) grow();
  const std::size_t hash = term_hash(t);
  const std::size_t mask = slots_.size() - 1;
  const auto tag = static_cast<std::uint32_t>(hash >> 32);
  std::size_t i = hash & mask;
  for (; slots_[i].index != 0; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.tag == tag && same_term(terms_[slot.index - 1], t)) return ids_[slot.index - 1];
  }
  const auto id = static_cast<LocalId>(entries_.size());
  slots_[i] = {static_cast<std::uint32_t>(terms_.size() + 1), tag};
  entries_.push_back({0, static_cast<std::uint32_t>(terms_.size())});
  terms_.push_back(t);
  hashes_.push_back(hash);
  ids_.push_back(id);
  return id;
}

void PieceTerms::grow() {
  std::vector<Slot> old(std::max<std::size_t>(2 * slots_.size(), 64));
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.index == 0) continue;
    std::size_t i = hashes_[slot.index - 1] & mask;
    while (slots_[i].index != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

}  // namespace rdf
