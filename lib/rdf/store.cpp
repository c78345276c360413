#include "rdf/store.hpp"

#include <algorithm>
#include <tuple>

#define XXH_INLINE_ALL
#include <xxhash.h>


namespace rdf {
namespace {

constexpr auto less_spo = [](const EncodedTriple& a, const EncodedTriple& b) {
  return std::tie(a.s, a.p, a.o) < std::tie(b.s, b.p, b.o);
};
constexpr auto less_pos = [](const EncodedTriple& a, const EncodedTriple& b) {
  return std::tie(a.p, a.o, a.s) < std::tie(b.p, b.o, b.s);
};
constexpr auto less_osp = [](const EncodedTriple& a, const EncodedTriple& b) {
  return std::tie(a.o, a.s, a.p) < std::tie(b.o, b.s, b.p);
};

template <class Less>
std::span<const EncodedTriple> range(const std::vector<EncodedTriple>& index, EncodedTriple lo, EncodedTriple hi,
                                     Less less) {
  auto first = std::lower_bound(index.begin(), index.end(), lo, less);
  auto last = std::upper_bound(first, index.end(), hi, less);
  return {index.data() + (first - index.begin()), static_cast<std::size_t>(last - first)};
}

constexpr TermId max_id = ~TermId{0};

}  // namespace

std::size_t term_hash(const RdfTerm& t) noexcept {
  std::uint64_t h = XXH3_64bits_withSeed(t.value.data(), t.value.size(), static_cast<std::uint64_t>(t.kind));
  if (!t.datatype.empty()) h ^= XXH3_64bits(t.datatype.data(), t.datatype.size()) * 0x9E3779B97F4A7C15ULL;
  if (!t.language.empty()) h ^= XXH3_64bits(t.language.data(), t.language.size()) * 0xC2B2AE3D27D4EB4FULL;
  return static_cast<std::size_t>(h);
}

MemoryStore::MemoryStore()
    : terms_(1), hashes_(1, 0), ids_(0, TermIdHash{&hashes_}, TermIdEqual{&terms_}) {}

namespace {

// Language tags are case-insensitive; the store keeps them in lower case so that equal tags are one term.
bool has_upper(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}
RdfTerm lower_language(const RdfTerm& term) {
  RdfTerm t = term;
  for (auto& c : t.language)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return t;
}

}  // namespace

TermId MemoryStore::intern(const RdfTerm& term) {
  if (has_upper(term.language)) return intern(lower_language(term));
  return intern_hashed(term, term_hash(term));
}

TermId MemoryStore::intern_hashed(const RdfTerm& term, std::size_t hash) {
  if (auto it = ids_.find(term); it != ids_.end()) return *it;
  auto id = static_cast<TermId>(terms_.size());
  terms_.push_back(term);
  hashes_.push_back(hash);
  ids_.insert(id);
  return id;
}

TermId MemoryStore::find(const RdfTerm& term) const {
  if (has_upper(term.language)) return find(lower_language(term));
  auto it = ids_.find(term);
  return it == ids_.end() ? no_term : *it;
}

void MemoryStore::reserve(std::size_t terms, std::size_t triples) {
  terms_.reserve(terms_.size() + terms);
  hashes_.reserve(hashes_.size() + terms);
  ids_.reserve(ids_.size() + terms);
  pending_.reserve(pending_.size() + triples);
}

void MemoryStore::add(const RdfTriple& triple) {
  if (last_subject_id_ == no_term || triple.subject != last_subject_) {
    last_subject_ = triple.subject;
    last_subject_id_ = intern(triple.subject);
  }
  if (last_predicate_id_ == no_term || triple.predicate != last_predicate_) {
    last_predicate_ = triple.predicate;
    last_predicate_id_ = intern(triple.predicate);
  }
  add(last_subject_id_, last_predicate_id_, intern(triple.object));
}

void MemoryStore::add(TermId s, TermId p, TermId o) {
  pending_.push_back({s, p, o});
  built_ = false;
}

std::size_t MemoryStore::size() const {
  build();
  return spo_.size();
}

void MemoryStore::build() const {
  if (built_) return;
  built_ = true;
  spo_.insert(spo_.end(), pending_.begin(), pending_.end());
  pending_.clear();
  pending_.shrink_to_fit();
  std::sort(spo_.begin(), spo_.end(), less_spo);
  spo_.erase(std::unique(spo_.begin(), spo_.end()), spo_.end());
  pos_ = spo_;
  std::sort(pos_.begin(), pos_.end(), less_pos);
  osp_ = spo_;
  std::sort(osp_.begin(), osp_.end(), less_osp);
}

std::span<const EncodedTriple> MemoryStore::match(TermId s, TermId p, TermId o) const {
  build();
  auto lo = [](TermId t) { return t == no_term ? TermId{0} : t; };
  auto hi = [](TermId t) { return t == no_term ? max_id : t; };
  EncodedTriple low{lo(s), lo(p), lo(o)};
  EncodedTriple high{hi(s), hi(p), hi(o)};
  if (s != no_term) {
    if (p == no_term && o != no_term) return range(osp_, low, high, less_osp);
    return range(spo_, low, high, less_spo);
  }
  if (p != no_term) return range(pos_, low, high, less_pos);
  if (o != no_term) return range(osp_, low, high, less_osp);
  return {spo_.data(), spo_.size()};
}

std::size_t MemoryStore::distinct_subjects(TermId p) const {
  auto triples = match(no_term, p, no_term);
  if (triples.empty()) return 0;
  // An exact count on large predicates costs more than the plan gains from it; half the triples is close enough.
  if (triples.size() > 4096) return std::max<std::size_t>(1, triples.size() / 2);
  boost::unordered_flat_set<TermId> seen;
  for (const auto& t : triples) seen.insert(t.s);
  return seen.size();
}

std::size_t MemoryStore::distinct_objects(TermId p) const {
  auto triples = match(no_term, p, no_term);
  std::size_t n = 0;
  for (std::size_t i = 0; i < triples.size(); ++i)
    if (i == 0 || triples[i].o != triples[i - 1].o) ++n;
  return n;
}

std::vector<RdfTriple> MemoryStore::triples() const {
  build();
  std::vector<RdfTriple> out;
  out.reserve(spo_.size());
  for (const auto& t : spo_) out.push_back({terms_[t.s], terms_[t.p], terms_[t.o]});
  return out;
}

}  // namespace rdf
