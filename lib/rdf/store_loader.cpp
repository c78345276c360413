// Both roads into the store. The whole reading hands each triple to the store as it is read. The road in pieces
// runs a few threads through a few steps, with a barrier between steps; at each step every thread takes the next
// piece that no thread has taken yet, until none is left:
//   read    the piece into a dictionary of its own (piece_terms.hpp): its terms numbered by first appearance in the
//           piece, its triples in those numbers;
//   claim   each term's first use in the document: every use offers its place (piece, local id) to one table by
//           term, which keeps the least, the first in document order;
//   place   the piece's first uses, and which of their terms the store holds already;
//   number  ids for the others in document order, after those of the pieces before (counted between the steps):
//           the ids the whole reading gives them;
//   write   every use takes its term's id and the piece's triples are rewritten in store ids, while the first
//           thread adds the new terms to the store; the triples go to the store once the threads are done.
#include "rdf/store_loader.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <barrier>
#include <bit>
#include <charconv>
#include <new>
#include <cstdint>
#include <optional>
#include <system_error>
#include <thread>

#include "rdf/piece_terms.hpp"
#include "rdf/rdfxml_parser.hpp"
#include "rdf/rdfxml_pieces.hpp"

namespace rdf {

namespace {

// ---- the whole reading -------------------------------------------------------------------------------------------

std::expected<void, ParseError> load_whole(MemoryStore& store, std::string_view text, std::string_view base_iri,
                                           const RdfXmlOptions& options) {
  const std::string_view prefix = options.blank_node_prefix;
  // The parser numbers the document's blank nodes (the prefix, then a counter), so their ids come from a flat
  // table by that number; IRIs met lately come from a small direct-mapped cache (predicates, the classes of rdf:type
  // and the vocabulary recur); other terms go through the store's dictionary. Consecutive triples mostly share
  // their subject.
  std::vector<TermId> blanks;
  std::array<TermId, recent_iris> recent{};  // by iri_digest; no_term where empty
  RdfTerm iri_scratch = RdfTerm::iri("");
  auto iri_id = [&](std::string_view text, const RdfTerm* term) -> TermId {
    TermId& slot = recent[iri_digest(text) % recent.size()];
    if (slot != no_term && store.term(slot).value == text) return slot;
    if (term == nullptr) {
      iri_scratch.value.assign(text);
      term = &iri_scratch;
    }
    slot = store.intern(*term);
    return slot;
  };
  auto id_of = [&](const RdfTerm& t) -> TermId {
    if (t.is_iri()) return iri_id(t.value, &t);
    if (t.is_blank()) {
      if (std::optional<std::size_t> n = blank_number(t.value, prefix)) {
        if (*n >= blanks.size()) blanks.resize(std::max(*n + 1, 2 * blanks.size()), no_term);
        if (blanks[*n] == no_term) blanks[*n] = store.intern(t);
        return blanks[*n];
      }
    }
    return store.intern(t);
  };
  RdfTerm subject;
  TermId subject_id = no_term;
  const TermSink sink = [&](const RdfTerm& s, std::string_view p, const RdfTerm& o) {
    if (subject_id == no_term || s.kind != subject.kind || s.value != subject.value) {
      subject.kind = s.kind;
      subject.value.assign(s.value);
      subject_id = id_of(s);
    }
    const TermId predicate_id = iri_id(p, nullptr);
    store.add(subject_id, predicate_id, id_of(o));
  };
  return parse_rdf_xml_terms(text, base_iri, sink, options);
}

// ---- the road in pieces ------------------------------------------------------------------------------------------

// A use of a term: its piece and its local id there. Packed with the piece first, so that the least packed value
// is the first in document order.
constexpr std::uint64_t place_of(std::size_t piece, std::size_t local) {
  return static_cast<std::uint64_t>(piece) << 32 | local;
}

// Pieces at most, as FirstUses packs places.
constexpr std::size_t max_pieces = 255;

// Pieces for each thread: pieces of equal size take unequal work (IRIs cost more than blank nodes), and threads
// that take the next piece as they finish one even it out; more pieces hold more terms twice.
constexpr std::size_t pieces_per_thread = 3;

// Lowers `slot` to `mine` unless it holds a lesser value already; any number of threads at once.
void lower_to(std::uint64_t& slot, std::uint64_t mine) {
  std::atomic_ref<std::uint64_t> ref(slot);
  std::uint64_t held = ref.load(std::memory_order_relaxed);
  while (mine < held && !ref.compare_exchange_weak(held, mine, std::memory_order_relaxed)) {
  }
}

// The table by term of the claim step, for IRIs and literals: open addressing, each slot the least place offered
// for its term, packed above the top bits of the term's hash; 0 where empty. Pieces offer their places at once; a
// slot, once taken by a term, keeps that term and only ever moves to an earlier place of it. Once the places are
// known, each slot is given the id of its term instead.
class FirstUses {
 public:
  // For as many uses as `terms` (a third of the slots stay empty however few of them are the same).
  FirstUses(std::size_t terms, std::vector<const PieceTerms*> pieces)
      : slots_(std::bit_ceil(terms + terms / 2 + 2)), pieces_(std::move(pieces)) {}

  // Offers the place of a use of `term`; returns the slot that stands for the term.
  std::uint32_t offer(std::size_t piece, LocalId local, std::size_t hash) {
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t tag = hash >> (64 - tag_bits);
    const std::uint64_t mine = pack(place_of(piece, local), tag);
    for (std::size_t k = hash & mask;; k = (k + 1) & mask) {
      std::uint64_t held = std::atomic_ref<std::uint64_t>(slots_[k]).load(std::memory_order_relaxed);
      // Taken meanwhile when the exchange fails: `held` is then what took it.
      if (held == 0 &&
          std::atomic_ref<std::uint64_t>(slots_[k]).compare_exchange_strong(held, mine, std::memory_order_relaxed))
        return static_cast<std::uint32_t>(k);
      if (((held - 1) & tag_mask) != tag || !same_term_at(held, piece, local)) continue;
      lower_to(slots_[k], mine);
      return static_cast<std::uint32_t>(k);
    }
  }

  // After every offer: the first place of the term that slot k stands for.
  std::uint64_t first(std::uint32_t k) const { return (slots_[k] - 1) >> tag_bits; }
  // Then the id of that term.
  void set_id(std::uint32_t k, TermId id) { slots_[k] = id; }
  TermId id(std::uint32_t k) const { return static_cast<TermId>(slots_[k]); }

 private:
  // The packed place, the tag below it, plus 1 so that no value is 0; fits as long as local ids have 31 bits and
  // pieces 8.
  static constexpr unsigned tag_bits = 64 - 8 - 32;
  static constexpr std::uint64_t tag_mask = (std::uint64_t{1} << tag_bits) - 1;
  static std::uint64_t pack(std::uint64_t place, std::uint64_t tag) { return (place << tag_bits | tag) + 1; }

  // Whether the use in a slot is of the term of `local` in `piece`.
  bool same_term_at(std::uint64_t held, std::size_t piece, LocalId local) const {
    const std::uint64_t place = (held - 1) >> tag_bits;
    return pieces_[place >> 32]->same(static_cast<LocalId>(place & 0xFFFFFFFF), *pieces_[piece], local);
  }

  std::vector<std::uint64_t> slots_;
  std::vector<const PieceTerms*> pieces_;
};

// The label that the whole reading gives the document's blank node number n.
void label_blank(RdfTerm& t, std::string_view prefix, std::size_t n) {
  t.value.assign(prefix);
  char digits[24];
  t.value.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

// A piece's state across the steps.
struct PieceState {
  PieceTerms terms;
  RdfXmlPiece info;
  bool read = false;
  std::vector<std::uint32_t> slots;  // by local id: the FirstUses slot of an IRI or literal
  // By local id: no_term but for first uses, which hold the store's id where it holds the term already, else
  // fresh; then every use's id.
  std::vector<TermId> ids;
  std::vector<LocalId> fresh;  // the first uses whose terms the store does not hold, in order
  std::vector<std::size_t> fresh_hashes;
  TermId first_id = no_term;  // the id of the first of those
  std::vector<EncodedTriple> triples;  // the piece's triples in store ids
};

class PieceLoad {
 public:
  // The pieces between `bounds`, on `threads` threads (the calling one among them), each taking the next piece
  // that no thread has taken yet at every step, so that the threads finish each step at about the same time.
  PieceLoad(MemoryStore& store, std::string_view text, std::string_view base_iri, const RdfXmlOptions& options,
            std::span<const std::size_t> bounds, std::size_t threads)
      : store_(store),
        text_(text),
        base_iri_(base_iri),
        prefix_(options.blank_node_prefix),
        bounds_(bounds),
        piece_options_(options),
        states_(bounds.size() - 1),
        threads_(std::clamp<std::size_t>(threads, 1, states_.size())),
        barrier_(static_cast<std::ptrdiff_t>(threads_), Step{this}) {
    piece_options_.blank_node_prefix.clear();
    // The pieces' tables are made here, so that their memory comes from the calling thread's heap, which its later
    // work (such as building the store's indexes) takes again once the tables are freed; made on the pieces'
    // threads, it would stay with those threads' heaps.
    for (std::size_t i = 0; i < states_.size(); ++i) {
      if (bounds_[i] > bounds_[i + 1]) continue;
      const std::size_t bytes = bounds_[i + 1] - bounds_[i];
      PieceState& s = states_[i];
      s.terms.reserve(bytes);
      s.info.blanks.reserve(bytes / 200);
      // About 150 bytes of RDF/XML per local id, as in ontologies.
      const std::size_t ids = bytes / 150 + 16;
      s.slots.reserve(ids);
      s.ids.reserve(ids);
      s.fresh.reserve(ids);
      s.fresh_hashes.reserve(ids);
    }
  }

  // Runs every piece through every step; false, with the store untouched, when the pieces do not read as the
  // whole document does.
  bool run() {
    {
      std::vector<std::jthread> threads;
      threads.reserve(threads_);
      try {
        for (std::size_t t = 1; t < threads_; ++t) threads.emplace_back([this, t] { run_thread(t); });
      } catch (const std::system_error&) {
        // The threads that started take the pieces of those that did not.
        for (std::size_t t = threads.size() + 1; t < threads_; ++t) barrier_.arrive_and_drop();
      }
      run_thread(0);
    }
    if (!ok_) return false;
    for (PieceState& s : states_) store_.add(std::move(s.triples));
    return true;
  }

 private:
  // What runs between two steps, on one thread, while the others wait.
  struct Step {
    PieceLoad* load;
    void operator()() noexcept { load->between_steps(); }
  };

  // The steps up to numbering leave the store as it was; only they make room for their tables. Should memory run
  // out in one of them, the road ends there and the whole reading on the calling thread meets the shortage.
  // The first thread, the calling one, adds the new terms to the store while the others write the triples.
  void run_thread(std::size_t t) {
    each_piece([&](std::size_t i) { if_memory([&] { read(i); }); });
    barrier_.arrive_and_wait();
    if (!ok_) return;
    each_piece([&](std::size_t i) { if_memory([&] { claim(i); }); });
    barrier_.arrive_and_wait();
    if (!ok_) return;
    each_piece([&](std::size_t i) { if_memory([&] { place(i); }); });
    barrier_.arrive_and_wait();
    if (!ok_) return;
    each_piece([&](std::size_t i) { number(i); });
    barrier_.arrive_and_wait();
    if (t == 0) add_terms();
    each_piece([&](std::size_t i) { write(i); });
  }

  // Runs the step on the pieces this thread takes, the next untaken each time.
  template <class Work>
  void each_piece(const Work& work) {
    for (std::size_t i; (i = next_piece_.fetch_add(1, std::memory_order_relaxed)) < states_.size();) work(i);
  }

  template <class Work>
  void if_memory(const Work& work) {
    try {
      work();
    } catch (const std::bad_alloc&) {
      out_of_memory_.store(true, std::memory_order_relaxed);
    }
  }

  void between_steps() {
    next_piece_.store(0, std::memory_order_relaxed);
    if_memory([&] {
      switch (step_++) {
        case 0: after_read(); break;
        case 2: after_place(); break;
        default: break;
      }
    });
    if (out_of_memory_.load(std::memory_order_relaxed)) ok_ = false;
  }

  void read(std::size_t i) {
    PieceState& s = states_[i];
    if (bounds_[i] > bounds_[i + 1]) return;
    const TermSink sink = [&s](const RdfTerm& subject, std::string_view p, const RdfTerm& o) {
      s.terms.add(subject, p, o);
    };
    s.read = parse_rdf_xml_piece(text_, bounds_[i], bounds_[i + 1], base_iri_, sink, piece_options_, s.info) &&
             s.terms.fits();
    s.terms.finish();
  }

  void after_read() {
    ok_ = std::all_of(states_.begin(), states_.end(), [](const PieceState& s) { return s.read; });
    if (!ok_) return;
    std::vector<RdfXmlPiece> infos;
    infos.reserve(states_.size());
    for (PieceState& s : states_) infos.push_back(std::move(s.info));
    ok_ = pieces_agree(infos, bounds_, text_.size());
    if (!ok_) return;
    numbers_ = number_blank_nodes(infos);
    std::size_t blanks = 0, terms = 0;
    std::vector<const PieceTerms*> pieces;
    for (std::size_t i = 0; i < states_.size(); ++i) {
      for (std::size_t n : numbers_[i]) blanks = std::max(blanks, n + 1);
      terms += states_[i].terms.term_count();
      pieces.push_back(&states_[i].terms);
    }
    blank_uses_.assign(blanks, ~std::uint64_t{0});
    first_uses_.emplace(terms, std::move(pieces));
  }

  // Every use offers its place: blank nodes by the document's number for them, other terms through FirstUses.
  void claim(std::size_t i) {
    PieceState& s = states_[i];
    s.slots.resize(s.terms.size());
    for (LocalId j = 0; j < s.terms.size(); ++j) {
      if (std::optional<std::uint32_t> b = s.terms.blank(j)) {
        lower_to(blank_uses_[numbers_[i][*b]], place_of(i, j));
      } else {
        s.slots[j] = first_uses_->offer(i, j, s.terms.hash(j));
      }
    }
  }

  // Marks a first use whose term the store does not hold, until it is given an id.
  static constexpr TermId fresh = ~TermId{0};

  // The piece's first uses, and whether the store holds their terms already.
  void place(std::size_t i) {
    PieceState& s = states_[i];
    s.ids.assign(s.terms.size(), no_term);
    const bool store_empty = store_.term_count() == 0;
    RdfTerm blank = RdfTerm::blank("");
    RdfTerm iri;
    for (LocalId j = 0; j < s.terms.size(); ++j) {
      const RdfTerm* term = &blank;
      std::size_t hash = 0;
      if (std::optional<std::uint32_t> b = s.terms.blank(j)) {
        const std::size_t number = numbers_[i][*b];
        if (blank_uses_[number] != place_of(i, j)) continue;
        label_blank(blank, prefix_, number);
        hash = term_hash(blank);
      } else {
        if (first_uses_->first(s.slots[j]) != place_of(i, j)) continue;
        if (!store_empty) term = &s.terms.term(j, iri);
        hash = s.terms.hash(j);
      }
      const TermId held = store_empty ? no_term : store_.find(*term, hash);
      s.ids[j] = held != no_term ? held : fresh;
      if (held != no_term) continue;
      s.fresh.push_back(j);
      s.fresh_hashes.push_back(hash);
    }
  }

  // The first id of each piece's new terms.
  void after_place() {
    auto next = static_cast<TermId>(store_.term_count() + 1);
    for (PieceState& s : states_) {
      s.first_id = next;
      next += static_cast<TermId>(s.fresh.size());
    }
  }

  // Ids for the piece's first uses: the store's where it held the term, else the next in document order. The
  // tables of places now take the ids instead.
  void number(std::size_t i) {
    PieceState& s = states_[i];
    TermId next = s.first_id;
    for (LocalId j = 0; j < s.terms.size(); ++j) {
      TermId& id = s.ids[j];
      if (id == no_term) continue;
      if (id == fresh) id = next++;
      if (std::optional<std::uint32_t> b = s.terms.blank(j)) {
        blank_uses_[numbers_[i][*b]] = id;
      } else {
        first_uses_->set_id(s.slots[j], id);
      }
    }
  }

  // The terms new to the store, piece after piece, so under the ids that number() gave them.
  void add_terms() {
    std::size_t fresh = 0;
    for (const PieceState& s : states_) fresh += s.fresh.size();
    store_.reserve(fresh, 0);
    for (std::size_t i = 0; i < states_.size(); ++i) {
      PieceState& s = states_[i];
      store_.add_new_terms(s.fresh_hashes, [&](std::size_t k, RdfTerm& out) {
        const LocalId j = s.fresh[k];
        if (std::optional<std::uint32_t> b = s.terms.blank(j)) {
          out.kind = TermKind::BlankNode;
          label_blank(out, prefix_, numbers_[i][*b]);
        } else {
          s.terms.take(j, out);
        }
      });
    }
  }

  // Every other use takes its term's id, and the piece's triples are rewritten in store ids.
  void write(std::size_t i) {
    PieceState& s = states_[i];
    for (LocalId j = 0; j < s.terms.size(); ++j) {
      if (s.ids[j] != no_term) continue;
      if (std::optional<std::uint32_t> b = s.terms.blank(j)) {
        s.ids[j] = static_cast<TermId>(blank_uses_[numbers_[i][*b]]);
      } else {
        s.ids[j] = first_uses_->id(s.slots[j]);
      }
    }
    s.triples = s.terms.take_triples();
    for (EncodedTriple& t : s.triples) t = {s.ids[t.s], s.ids[t.p], s.ids[t.o]};
  }

  MemoryStore& store_;
  std::string_view text_;
  std::string_view base_iri_;
  std::string_view prefix_;
  std::span<const std::size_t> bounds_;
  RdfXmlOptions piece_options_;
  std::vector<PieceState> states_;
  std::size_t threads_;
  std::atomic<std::size_t> next_piece_ = 0;  // of the step at hand
  std::barrier<Step> barrier_;
  unsigned step_ = 0;
  bool ok_ = true;
  std::atomic<bool> out_of_memory_ = false;
  std::vector<std::vector<std::size_t>> numbers_;  // number_blank_nodes
  // By the document's number for a blank node: the place of its first use, then its id.
  std::vector<std::uint64_t> blank_uses_;
  std::optional<FirstUses> first_uses_;
};

// The threads of the loads that run in this process at the moment (each counts its calling thread), so that loads
// at once share the hardware instead of each taking all of it.
std::atomic<std::size_t> busy_threads{0};

// The threads one load runs on, taken from what the hardware runs at once less what other loads use, and given back
// when the load ends; explicit options take what they ask for.
class ThreadShare {
 public:
  // At most `most` threads.
  ThreadShare(const StoreLoadOptions& options, std::size_t most) {
    const std::size_t wanted =
        std::clamp<std::size_t>(std::min(options.threads != 0 ? options.threads : max_load_threads, most), 1,
                                max_load_threads);
    if (options.threads != 0) {
      count_ = wanted;
      return;
    }
    const std::size_t hardware = std::max(1u, std::thread::hardware_concurrency());
    std::size_t busy = busy_threads.load(std::memory_order_relaxed);
    do {
      count_ = std::clamp<std::size_t>(std::min(wanted, hardware - std::min(busy, hardware)), 1, wanted);
    } while (!busy_threads.compare_exchange_weak(busy, busy + count_, std::memory_order_relaxed));
    taken_ = count_;
  }
  ThreadShare(const ThreadShare&) = delete;
  ThreadShare& operator=(const ThreadShare&) = delete;
  ~ThreadShare() { busy_threads.fetch_sub(taken_, std::memory_order_relaxed); }

  std::size_t count() const { return count_; }

 private:
  std::size_t count_ = 1;
  std::size_t taken_ = 0;
};

}  // namespace

std::expected<std::size_t, ParseError> load_rdf_xml(MemoryStore& store, std::string_view text,
                                                    std::string_view base_iri, const StoreLoadOptions& options) {
  RdfXmlOptions parse_options;
  parse_options.blank_node_prefix = options.blank_node_prefix;
  std::vector<std::size_t> bounds = options.cuts;
  const ThreadShare threads(options, bounds.empty() ? text.size() / std::max<std::size_t>(options.piece_bytes, 1)
                                                    : bounds.size() - 1);
  if (bounds.empty() && threads.count() > 1) bounds = cut_rdf_xml(text, threads.count() * pieces_per_thread);
  // The road in pieces makes room in the store once it knows how many terms are new.
  if (bounds.size() > 2 && bounds.size() <= max_pieces + 1 &&
      PieceLoad(store, text, base_iri, parse_options, bounds, threads.count()).run())
    return bounds.size() - 1;
  // Ontologies in RDF/XML run at about 80 bytes per triple and 200 per distinct term.
  store.reserve(text.size() / 150, text.size() / 60);
  if (auto r = load_whole(store, text, base_iri, parse_options); !r) return std::unexpected(std::move(r.error()));
  return 1;
}

}  // namespace rdf
