/*
 * Interns RDF terms into dense ids and keeps triples of those ids in three sorted orders for
 * pattern matching. Terms sit in chunks indexed by id, and each id's hash is kept in hashes_.
 * slots_ is an open-addressing table with linear probing; each slot holds the id, the hash's top
 * 32 bits and, for short plain terms, a key into packed copies of their text, so probing rarely
 * reads the term itself. Added triples wait in pending_ and batches_ until a reader calls build(),
 * which merges them into SPO and derives OSP and POS from it; every reading method builds first.
 */
#include "rdf/store.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <tuple>

#define XXH_INLINE_ALL
#include <xxhash.h>


namespace rdf {
namespace {

// Each order puts a different position first, so any pattern whose bound positions form a prefix
// of one order matches a contiguous run of it.
constexpr auto less_spo = [](const EncodedTriple& a, const EncodedTriple& b) {
  return std::tie(a.s, a.p, a.o) < std::tie(b.s, b.p, b.o);
};
constexpr auto less_pos = [](const EncodedTriple& a, const EncodedTriple& b) {
  return std::tie(a.p, a.o, a.s) < std::tie(b.p, b.o, b.s);
};
constexpr auto less_osp = [](const EncodedTriple& a, const EncodedTriple& b) {
  return std::tie(a.o, a.s, a.p) < std::tie(b.o, b.s, b.p);
};

// Needs `index` sorted by `less`; lo holds the wildcards at their lowest and hi at their highest,
// so the run from the lower bound of lo to the upper bound of hi is every triple agreeing on the
// bound positions, provided those lead the order.
template <class Less>
std::span<const EncodedTriple> range(const std::vector<EncodedTriple>& index, EncodedTriple lo, EncodedTriple hi,
                                     Less less) {
  auto first = std::lower_bound(index.begin(), index.end(), lo, less);
  auto last = std::upper_bound(first, index.end(), hi, less);
  return {index.data() + (first - index.begin()), static_cast<std::size_t>(last - first)};
}

constexpr TermId max_id = ~TermId{0};

// Stable counting sort of the parts of `in`, one after the other, into `out` by one position of the triples; ids
// are below `ids`.
template <TermId EncodedTriple::*Key>
void counting_sort(std::span<const std::span<const EncodedTriple>> in, std::vector<EncodedTriple>& out,
                   std::size_t ids) {
  // Counts are kept one place to the right so the running sum turns them into start offsets: keys
  // 2, 0, 2 with ids 3 count as [0, 1, 0, 2], sum to [0, 1, 1, 3], and place the first 2 at 1, the
  // 0 at 0 and the second 2 at 2. Every key must be below `ids`.
  std::vector<std::size_t> start(ids + 1, 0);
  std::size_t n = 0;
  for (std::span<const EncodedTriple> part : in) {
    n += part.size();
    for (const auto& t : part) ++start[t.*Key + 1];
  }
  for (std::size_t i = 0; i < ids; ++i) start[i + 1] += start[i];
  out.resize(n);
  for (std::span<const EncodedTriple> part : in) {
    // Parts and their triples are walked in order and each start only rises, so triples with equal
    // keys keep their input order, which build() relies on.
    for (const auto& t : part) out[start[t.*Key]++] = t;
  }
}

template <TermId EncodedTriple::*Key>
void counting_sort(const std::vector<EncodedTriple>& in, std::vector<EncodedTriple>& out, std::size_t ids) {
  const std::span<const EncodedTriple> whole(in);
  counting_sort<Key>(std::span(&whole, 1), out, ids);
}

}  // namespace

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::size_t term_hash(const RdfTerm& t) noexcept {
  // The kind seeds the hash of the value, so an IRI and a literal with the same text hash apart;
  // the datatype's hash is mixed in only when there is one.
  std::uint64_t h = XXH3_64bits_withSeed(t.value.data(), t.value.size(), static_cast<std::uint64_t>(t.kind));
  if (!t.datatype.empty()) h ^= XXH3_64bits(t.datatype.data(), t.datatype.size()) * 0x9E3779B97F4A7C15ULL;
  std::uint64_t lang = 0;
  // The language tag is folded in lower case, as same_term compares tags without regard to ASCII
  // case: "EN" and "en" hash and compare alike.
  for (char c : t.language) lang = (lang ^ static_cast<unsigned char>(lower(c))) * 0x100000001B3ULL;
  return static_cast<std::size_t>(h ^ (lang * 0xC2B2AE3D27D4EB4FULL));
}

bool same_term(const RdfTerm& a, const RdfTerm& b) noexcept {
  if (a.kind != b.kind || a.value != b.value || a.datatype != b.datatype || a.language.size() != b.language.size())
    return false;
  for (std::size_t i = 0; i < a.language.size(); ++i)
    if (lower(a.language[i]) != lower(b.language[i])) return false;
  return true;
}

// The table starts with 16 slots, a power of two that the probing masks rely on; an empty term and
// a zero hash fill the first places of chunks_ and hashes_, which are indexed by id.
MemoryStore::MemoryStore() : hashes_(1, 0), slots_(16) {
  chunks_.emplace_back().reserve(chunk_terms);
  chunks_.back().emplace_back();
}

TermId MemoryStore::intern(const RdfTerm& term) { return intern_hashed(term, term_hash(term)); }

// find_slot stops at an empty slot when the term is absent, so find then returns that slot's id,
// no_term, and adds nothing.
TermId MemoryStore::find(const RdfTerm& term) const { return slots_[find_slot(term, term_hash(term))].id; }

std::size_t MemoryStore::find_slot(const RdfTerm& term, std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  const auto tag = static_cast<std::uint32_t>(hash >> 32);
  // The loop ends because grow keeps the table at most half full, so an empty slot is always
  // reached.
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.id == no_term) return i;
    // The tag rules out most other terms before any text is compared; slots with a key compare
    // against the packed copy instead of fetching the term from its chunk.
    if (slot.tag == tag &&
        (slot.key != no_key ? matches_key(slot.key, term) : same_term(this->term(slot.id), term)))
      return i;
  }
}

namespace {

// A key's head: the length of the text, then the kind; the text follows.
constexpr std::size_t key_head = sizeof(std::uint32_t) + 1;

}  // namespace

std::uint32_t MemoryStore::store_key(const RdfTerm& term) {
  // Terms with a datatype or language, or text too long for a block with its head, get no_key and
  // are compared in full.
  if (!term.datatype.empty() || !term.language.empty() || term.value.size() > key_block - key_head) return no_key;
  // Entries are rounded up to 8 bytes so their offsets can be stored in eighths: a 10-byte value
  // takes 5 + 10 = 15 bytes, kept as 16.
  const std::size_t bytes = (key_head + term.value.size() + 7) & ~std::size_t{7};
  if (key_used_ + bytes > key_block) {
    // The block number takes the key's bits above the offset, so blocks stop at what those bits
    // can count; later terms get no key and are matched by full comparison.
    if (key_blocks_.size() >= (std::size_t{1} << (32 - (key_block_bits - 3)))) return no_key;
    key_blocks_.push_back(std::make_unique_for_overwrite<char[]>(key_block));
    key_used_ = 0;
  }
  char* at = key_blocks_.back().get() + key_used_;
  const auto size = static_cast<std::uint32_t>(term.value.size());
  std::memcpy(at, &size, sizeof size);
  at[sizeof size] = static_cast<char>(term.kind);
  std::memcpy(at + key_head, term.value.data(), term.value.size());
  const auto key = static_cast<std::uint32_t>(((key_blocks_.size() - 1) << (key_block_bits - 3)) | (key_used_ >> 3));
  key_used_ += bytes;
  return key;
}

bool MemoryStore::matches_key(std::uint32_t key, const RdfTerm& term) const {
  // Undoes store_key: the high bits pick the block, the low bits times 8 give the offset.
  const char* at = key_blocks_[key >> (key_block_bits - 3)].get() + ((key & ((1u << (key_block_bits - 3)) - 1)) << 3);
  std::uint32_t size = 0;
  std::memcpy(&size, at, sizeof size);
  // The datatype and language checks are needed because only plain terms have keys, while the term
  // sought may carry either.
  return size == term.value.size() && at[sizeof size] == static_cast<char>(term.kind) && term.datatype.empty() &&
         term.language.empty() && std::memcmp(at + key_head, term.value.data(), size) == 0;
}

void MemoryStore::grow(std::size_t terms) {
  std::size_t capacity = slots_.size();
  while (capacity < 2 * terms) capacity *= 2;
  if (capacity == slots_.size()) return;
  std::vector<Slot> old(capacity);
  old.swap(slots_);
  const std::size_t mask = capacity - 1;
  for (const Slot& slot : old) {
    if (slot.id == no_term) continue;
    // Reinsertion uses the hash saved per id and no comparison, since the terms in the table are
    // all distinct.
    std::size_t i = hashes_[slot.id] & mask;
    while (slots_[i].id != no_term) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

TermId MemoryStore::intern_hashed(const RdfTerm& term, std::size_t hash) {
  // Grown first, so that the slot found stays where the new term goes.
  grow(ids_);
  const std::size_t i = find_slot(term, hash);
  if (slots_[i].id != no_term) return slots_[i].id;
  const auto id = static_cast<TermId>(ids_++);
  // A chunk never grows past the chunk_terms it reserved, so pushing into it does not reallocate
  // the terms already in it.
  if (chunks_.back().size() == chunk_terms) chunks_.emplace_back().reserve(chunk_terms);
  chunks_.back().push_back(term);
  hashes_.push_back(hash);
  slots_[i] = {id, static_cast<std::uint32_t>(hash >> 32), store_key(term)};
  return id;
}

void MemoryStore::add_new_terms(std::span<const std::size_t> hashes,
                                const std::function<void(std::size_t, RdfTerm&)>& fill) {
  const std::size_t n = hashes.size();
  // Terms are inserted without a lookup, so each hash must be the term_hash of the term `fill`
  // builds at that index, or find will not see it; the new terms take the next ids in index order.
  grow(ids_ + n);
  const auto first = static_cast<TermId>(ids_);
  std::vector<std::uint32_t> keys(n);
  hashes_.insert(hashes_.end(), hashes.begin(), hashes.end());
  for (std::size_t i = 0; i < n; ++i) {
    if (chunks_.back().size() == chunk_terms) chunks_.emplace_back().reserve(chunk_terms);
    RdfTerm& term = chunks_.back().emplace_back();
    fill(i, term);
    keys[i] = store_key(term);
  }
  ids_ += n;
  // Into the table in the order of their first slots, by one counting sort on the top bits of the slot: each
  // insertion then lands near the one before, where random order would miss the cache and the TLB on nearly every
  // one.
  const std::size_t mask = slots_.size() - 1;
  // Buckets are at most the slot index's top 16 bits: a table of 2^20 slots gives shift 4 and
  // 65536 buckets, a smaller table one bucket per slot.
  const int shift = std::max(0, std::countr_zero(slots_.size()) - 16);
  std::vector<std::uint32_t> start((mask >> shift) + 2, 0);
  for (std::size_t i = 0; i < n; ++i) ++start[((hashes[i] & mask) >> shift) + 1];
  for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
  struct Placed {
    std::size_t hash;
    Slot slot;
  };
  std::vector<Placed> order(n);
  for (std::size_t i = 0; i < n; ++i) {
    order[start[(hashes[i] & mask) >> shift]++] = {
        hashes[i], {static_cast<TermId>(first + i), static_cast<std::uint32_t>(hashes[i] >> 32), keys[i]}};
  }
  // grow has already left room for all n, so each probe finds an empty slot.
  for (const Placed& p : order) {
    std::size_t i = p.hash & mask;
    while (slots_[i].id != no_term) i = (i + 1) & mask;
    slots_[i] = p.slot;
  }
}

void MemoryStore::reserve(std::size_t terms, std::size_t triples) {
  hashes_.reserve(hashes_.size() + terms);
  grow(ids_ + terms);
  pending_.reserve(pending_.size() + triples);
}

void MemoryStore::add(const RdfTriple& triple) {
  // Consecutive triples often share subject and predicate, so the last ones are kept with their
  // ids and interned again only when they change; no_term marks that nothing is cached yet.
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

void MemoryStore::add(std::vector<EncodedTriple>&& triples) {
  batches_.push_back(std::move(triples));
  // The batch is merged at the next build(); its ids must already be issued, as the counting sorts
  // index by id.
  built_.store(false, std::memory_order_relaxed);
}

void MemoryStore::add(TermId s, TermId p, TermId o) {
  pending_.push_back({s, p, o});
  // Adding and reading do not overlap, so the flag needs no fence here; build() takes the lock.
  built_.store(false, std::memory_order_relaxed);
}

std::size_t MemoryStore::size() const {
  build();
  return spo_.size();
}

void MemoryStore::build() const {
  // The acquire load pairs with the release store at the end, so a reader that sees true also sees
  // the built indexes without taking the lock.
  if (built_.load(std::memory_order_acquire)) return;
  std::lock_guard lock(mutex_);
  if (built_.load(std::memory_order_relaxed)) return;
  // Ids are dense, so SPO is one counting sort on the subject and then a sort of each subject's few triples; OSP
  // comes from SPO by one stable counting sort on the object, and POS from OSP by one on the predicate.
  const std::size_t ids = ids_;
  {
    // The built spo_ is one of the parts, so one pass sorts old and new triples together.
    std::vector<std::span<const EncodedTriple>> parts{pending_, spo_};
    parts.insert(parts.end(), batches_.begin(), batches_.end());
    std::vector<EncodedTriple> sorted;
    counting_sort<&EncodedTriple::s>(parts, sorted, ids);
    spo_.swap(sorted);
  }
  // Swapping with empty vectors frees their memory, which clear() would keep.
  std::vector<EncodedTriple>().swap(pending_);
  std::vector<std::vector<EncodedTriple>>().swap(batches_);
  // Each subject's run is then sorted by predicate and object; runs of one need no sort.
  for (auto first = spo_.begin(); first != spo_.end();) {
    auto last = first + 1;
    while (last != spo_.end() && last->s == first->s) ++last;
    if (last - first > 1) std::sort(first, last, less_spo);
    first = last;
  }
  // Duplicates are adjacent once SPO is fully sorted, so the derived orders get none.
  spo_.erase(std::unique(spo_.begin(), spo_.end()), spo_.end());
  // A stable sort on the object over SPO keeps each object's triples by subject, then predicate,
  // which is OSP; the same step on the predicate over OSP gives POS order.
  counting_sort<&EncodedTriple::o>(spo_, osp_, ids);
  counting_sort<&EncodedTriple::p>(osp_, pos_, ids);
  // The cached fan-outs count the old triples, so they are dropped.
  fan_out_.clear();
  built_.store(true, std::memory_order_release);
}

std::span<const EncodedTriple> MemoryStore::match(TermId s, TermId p, TermId o) const {
  build();
  // A wildcard spans every id, so only the bound positions narrow the range.
  auto lo = [](TermId t) { return t == no_term ? TermId{0} : t; };
  auto hi = [](TermId t) { return t == no_term ? max_id : t; };
  EncodedTriple low{lo(s), lo(p), lo(o)};
  EncodedTriple high{hi(s), hi(p), hi(o)};
  if (s != no_term) {
    // With subject and object bound but not the predicate, OSP holds both as its first two
    // positions; any other pattern with a bound subject is a prefix of SPO.
    if (p == no_term && o != no_term) return range(osp_, low, high, less_osp);
    return range(spo_, low, high, less_spo);
  }
  // POS serves a bound predicate, with or without an object; an object alone uses OSP; nothing
  // bound returns all of SPO.
  if (p != no_term) return range(pos_, low, high, less_pos);
  if (o != no_term) return range(osp_, low, high, less_osp);
  return {spo_.data(), spo_.size()};
}

std::pair<std::size_t, std::size_t> MemoryStore::fan_out(TermId p) const {
  build();
  // build() runs before the lock, so the match() below finds the indexes built and does not lock
  // mutex_ again; results stay cached per predicate until the next build.
  std::lock_guard lock(mutex_);
  if (auto it = fan_out_.find(p); it != fan_out_.end()) return it->second;
  auto triples = match(no_term, p, no_term);
  // POS order groups the objects; the subjects need a set.
  std::size_t objects = 0;
  // In POS order a predicate's triples run by object, so counting where the object changes counts
  // the distinct objects.
  for (std::size_t i = 0; i < triples.size(); ++i)
    if (i == 0 || triples[i].o != triples[i - 1].o) ++objects;
  boost::unordered_flat_set<TermId> subjects;
  for (const auto& t : triples) subjects.insert(t.s);
  return fan_out_.emplace(p, std::pair{subjects.size(), objects}).first->second;
}

std::size_t MemoryStore::distinct_subjects(TermId p) const { return fan_out(p).first; }
std::size_t MemoryStore::distinct_objects(TermId p) const { return fan_out(p).second; }

std::vector<RdfTriple> MemoryStore::triples() const {
  build();
  std::vector<RdfTriple> out;
  out.reserve(spo_.size());
  for (const auto& t : spo_) out.push_back({term(t.s), term(t.p), term(t.o)});
  return out;
}

}  // namespace rdf
