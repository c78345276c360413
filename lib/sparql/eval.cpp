// Evaluation of graph patterns and solution modifiers.
#include "sparql/eval.hpp"

#include <algorithm>
#include <numeric>
#include <utility>

#include <boost/unordered/unordered_flat_set.hpp>
#include <fmt/format.h>
#include <re2/re2.h>

#include "sparql/values.hpp"

namespace sparql::detail {
namespace {

// A bound in the unit users read best: whole MiB, else bytes.
std::string size_text(std::size_t bytes) {
  // Whole mebibytes only: 67108864 bytes gives "64 MiB", while 1500000 bytes is not a whole number
  // of MiB and gives "1500000 bytes".
  if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0) return fmt::format("{} MiB", bytes >> 20);
  return fmt::format("{} bytes", bytes);
}

// Hashes only the columns in `vars`, in their order, so two rows that agree on those columns get
// the same hash whatever else they bind. Different keys can share a hash, so users must still
// compare the rows.
std::size_t hash_ids(const TermId* ids, const std::vector<VarId>& vars) {
  std::size_t h = 0x9e3779b97f4a7c15ULL;
  for (VarId v : vars) h = (h ^ ids[v]) * 0x100000001b3ULL + (h >> 29);
  return h;
}

struct RowHash {
  std::size_t width;
  std::size_t operator()(const std::vector<TermId>& r) const {
    // Hashes every cell of the row vector in order; the vectors hashed here are whole table rows,
    // so equal rows hash equally.
    std::size_t h = 0x9e3779b97f4a7c15ULL;
    for (TermId id : r) h = (h ^ id) * 0x100000001b3ULL + (h >> 29);
    return h;
  }
};

// Variables that some row of the table binds, and those that every row binds.
void bound_columns(const Table& t, std::vector<bool>& some, std::vector<bool>& all) {
  // `some` starts all false and `all` starts true only for a non-empty table, so an empty table
  // reports no column as bound by every row.
  some.assign(t.width, false);
  all.assign(t.width, t.size() > 0);
  for (std::size_t i = 0; i < t.size(); ++i) {
    const TermId* r = t.row(i);
    for (std::size_t c = 0; c < t.width; ++c) {
      if (r[c] != no_term) some[c] = true;
      else all[c] = false;
    }
  }
}

// The most rows a basic graph pattern step makes room for at once.
constexpr std::size_t row_block = 1024;

}  // namespace

// True when no column has both rows bound to different ids; a column unbound on either side never
// causes a clash. Rows that share no bound column are always compatible.
bool compatible(const TermId* a, const TermId* b, std::size_t width) {
  for (std::size_t c = 0; c < width; ++c)
    if (a[c] != no_term && b[c] != no_term && a[c] != b[c]) return false;
  return true;
}

// The width is at least 1 even for a query with no variables, so Table::size never divides by
// zero. Local ids start one past the store's term count, so every id below first_local_ names a
// store term.
Evaluator::Evaluator(const rdf::MemoryStore& store, const Query& query, const EvalOptions& options)
    : store_(store),
      query_(query),
      options_(options),
      width_(std::max<std::size_t>(1, query.var_names.size())),
      first_local_(static_cast<TermId>(store.term_count() + 1)) {}

Evaluator::~Evaluator() = default;

// `cells` counts TermIds, not rows: a table of 1000 rows of width 4 is 4000 cells.
void Evaluator::check_size(std::size_t cells) const {
  if (cells > options_.max_table_cells)
    throw EvalFailure{fmt::format("the query needs more than {} intermediate values; add LIMIT or narrow the "
                                  "patterns down",
                                  options_.max_table_cells)};
}

// The count adds up over the whole evaluation and is never lowered, so many small interned terms
// can trip the bound as surely as one large one.
void Evaluator::count_made(std::size_t bytes) {
  made_bytes_ += bytes;
  if (made_bytes_ > options_.max_made_bytes)
    throw EvalFailure{fmt::format("the query makes more than {} of new values; add LIMIT or narrow the patterns down",
                                  size_text(options_.max_made_bytes))};
}

TermId Evaluator::intern(const RdfTerm& term) {
  // The store is checked first, so a term the store holds always keeps the store's id and never
  // gets a second, local one.
  if (TermId id = store_.find(term); id != no_term) return id;
  if (auto it = local_ids_.find(term); it != local_ids_.end()) return it->second;
  // The term is kept twice (in the list and as the map's key), with a map slot.
  count_made(2 * (sizeof(RdfTerm) + term.value.size() + term.datatype.size() + term.language.size()) + 16);
  // Local ids are handed out in order of first interning: with a store of 500 terms the first new
  // term gets 501, the next 502.
  auto id = static_cast<TermId>(first_local_ + local_terms_.size());
  local_terms_.push_back(term);
  local_ids_.emplace(term, id);
  return id;
}

const RdfTerm& Evaluator::term(TermId id) const {
  // Ids below first_local_ are looked up in the store, the rest in the deque at their offset from
  // first_local_.
  return id < first_local_ ? store_.term(id) : local_terms_[id - first_local_];
}

TermId Evaluator::node_id(const Node& n, const TermId* row) {
  // A variable yields whatever the row holds, which may be no_term; a constant is interned, so it
  // may get a local id the store does not know.
  if (n.is_var()) return row[n.var];
  return intern(n.term);
}

Table Evaluator::eval(const Pattern& p, const TermId* seed) {
  // Each alternative of the pattern variant forwards to its helper with the same seed, so every
  // helper sees the outer bindings. std::visit makes a missing alternative a compile error.
  struct Dispatch {
    Evaluator& ev;
    const TermId* seed;
    Table operator()(const Bgp& x) const { return ev.eval_bgp(x, seed); }
    Table operator()(const PathStep& x) const { return ev.eval_path_step(x, seed); }
    Table operator()(const Join& x) const { return ev.eval_join(x, seed); }
    Table operator()(const LeftJoin& x) const { return ev.eval_left_join(x, seed); }
    Table operator()(const Filter& x) const { return ev.eval_filter(x, seed); }
    Table operator()(const Union& x) const { return ev.eval_union(x, seed); }
    Table operator()(const Minus& x) const { return ev.eval_minus(x, seed); }
    Table operator()(const Graph& x) const { return ev.eval_graph(x, seed); }
    Table operator()(const Service& x) const { return ev.eval_service(x, seed); }
    Table operator()(const Extend& x) const { return ev.eval_extend(x, seed); }
    Table operator()(const InlineData& x) const { return ev.eval_inline_data(x, seed); }
    Table operator()(const Group& x) const { return ev.eval_group(x, seed); }
    Table operator()(const OrderBy& x) const { return ev.eval_order_by(x, seed); }
    Table operator()(const Project& x) const { return ev.eval_project(x, seed); }
    Table operator()(const Distinct& x) const { return ev.eval_distinct(x.input, seed); }
    Table operator()(const Reduced& x) const { return ev.eval_distinct(x.input, seed); }
    Table operator()(const Slice& x) const { return ev.eval_slice(x, seed); }
  };
  return std::visit(Dispatch{*this, seed}, p.node);
}

bool Evaluator::passes(const std::vector<ExprPtr>& conditions, const TermId* row) {
  // Advances the per-row counter once per call, before any condition runs, the same counter
  // eval_extend advances per row.
  ++row_serial_;
  for (const auto& e : conditions) {
    auto b = eval_condition(*e, row);
    // An error (no value) counts as false, and the first condition that fails stops the rest from
    // being evaluated.
    if (!b || !*b) return false;
  }
  return true;
}

Table Evaluator::eval_union(const Union& p, const TermId* seed) {
  Table out = eval(*p.left, seed);
  Table b = eval(*p.right, seed);
  // Checked before appending, so the combined size is refused before it is allocated.
  check_size(out.cells.size() + b.cells.size());
  out.cells.insert(out.cells.end(), b.cells.begin(), b.cells.end());
  return out;
}

Table Evaluator::eval_filter(const Filter& p, const TermId* seed) {
  Table in = eval(*p.input, seed);
  Table out{width_, {}};
  // Each row is tested on its own; rows that pass keep their input order.
  for (std::size_t i = 0; i < in.size(); ++i)
    if (passes(p.conditions, in.row(i))) out.push(in.row(i));
  return out;
}

Table Evaluator::eval_extend(const Extend& p, const TermId* seed) {
  // A chain of assignments runs row by row, so that each solution keeps one identity through the chain
  // (BNODE with an argument gives one blank node per solution and text).
  std::vector<const Extend*> chain{&p};
  const Pattern* base = p.input.get();
  // Nested assignments are collected outermost first, and the walk stops at the first pattern that
  // is not an assignment; that pattern is evaluated once as the base.
  while (const Extend* x = base->as<Extend>()) {
    chain.push_back(x);
    base = x->input.get();
  }
  Table in = eval(*base, seed);
  Table out{width_, {}};
  out.cells.reserve(in.cells.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    ++row_serial_;
    out.push(in.row(i));
    TermId* r = out.row(out.size() - 1);
    bool keep = true;
    // Walking the chain in reverse applies the innermost assignment first, so each later
    // expression sees the variables bound before it.
    for (auto it = chain.rbegin(); it != chain.rend() && keep; ++it) {
      const Extend& x = **it;
      Value v = eval_expr(*x.expr, r);
      // An expression error leaves its variable unbound and keeps the row.
      if (!v.ok()) continue;
      TermId id = intern(v);
      // A variable already bound to a different value (from the seed or an earlier assignment)
      // drops the row; the same value keeps it.
      if (r[x.var] != no_term && r[x.var] != id) keep = false;
      r[x.var] = id;
    }
    // Removes the row pushed at the top of this iteration.
    if (!keep) out.cells.resize(out.cells.size() - width_);
  }
  return out;
}

Table Evaluator::eval_graph(const Graph&, const TermId*) {
  // The dataset has no named graphs, so no graph pattern matches.
  return Table{width_, {}};
}

Table Evaluator::eval_service(const Service& p, const TermId* seed) {
  // SILENT turns the failure of the remote call into the empty solution.
  if (!p.silent) throw EvalFailure{"SERVICE is not supported"};
  Table out{width_, {}};
  // The result is the seed alone, one row, so a join around it keeps the outer bindings.
  out.push(seed);
  return out;
}

// ---- solution modifiers ---------------------------------------------------------------------------------------

Table Evaluator::eval_project(const Project& p, const TermId* seed) {
  Table in = eval(*p.input, seed);
  std::vector<bool> keep(width_, false);
  // Columns not projected are blanked in place rather than removed, so the table width stays
  // width_ and every column index stays valid.
  for (VarId v : p.vars) keep[v] = true;
  for (std::size_t c = 0; c < width_; ++c)
    if (!keep[c])
      for (std::size_t i = 0; i < in.size(); ++i) in.row(i)[c] = no_term;
  return in;
}

Table Evaluator::eval_distinct(const PatternPtr& input, const TermId* seed) {
  Table in = eval(*input, seed);
  Table out{width_, {}};
  // The set holds a copy of each full row as its key; the first row with a given set of values is
  // kept and later repeats are dropped, preserving input order.
  boost::unordered_flat_set<std::vector<TermId>, RowHash> seen(0, RowHash{width_});
  for (std::size_t i = 0; i < in.size(); ++i) {
    std::vector<TermId> key(in.row(i), in.row(i) + width_);
    if (seen.insert(std::move(key)).second) out.push(in.row(i));
  }
  return out;
}

Table Evaluator::eval_slice(const Slice& p, const TermId* seed) {
  // A basic graph pattern straight under the slice stops once it has the rows the slice keeps.
  const Project* project = p.input->as<Project>();
  const Pattern* inner = project ? project->input.get() : p.input.get();
  // A cap is set only when there is a limit and the slice's input is a basic graph pattern,
  // directly or under a projection. Example: OFFSET 10 LIMIT 5 caps the pattern at 15 rows.
  if (p.limit >= 0 && inner->is<Bgp>())
    bgp_row_cap_ = static_cast<std::size_t>(p.offset) + static_cast<std::size_t>(p.limit);
  Table in = eval(*p.input, seed);
  // Reset after the evaluation so that no later pattern sees this slice's cap.
  bgp_row_cap_ = no_cap;
  std::size_t n = in.size();
  // An offset past the end gives first equal to n, an empty slice. No limit keeps everything from
  // the offset on; otherwise the end is clamped to n.
  std::size_t first = std::min<std::size_t>(n, static_cast<std::size_t>(p.offset));
  std::size_t last = p.limit < 0 ? n : std::min<std::size_t>(n, first + static_cast<std::size_t>(p.limit));
  Table out{width_, {}};
  out.cells.assign(in.cells.begin() + first * width_, in.cells.begin() + last * width_);
  return out;
}

// ---- basic graph patterns -------------------------------------------------------------------------------------

Table Evaluator::eval_bgp(const Bgp& p, const TermId* seed) {
  const std::vector<TriplePattern>& triples = p.triples;
  // Taking the cap and clearing it at once means only this pattern uses it; patterns evaluated
  // inside or afterwards run uncapped.
  const std::size_t cap = std::exchange(bgp_row_cap_, no_cap);
  Table cur{width_, {}};
  // Evaluation starts from the seed as the single row, so an empty pattern returns just the seed.
  cur.push(seed);
  if (triples.empty()) return cur;

  struct Slot {
    TermId id = no_term;  // constant
    VarId var = -1;
  };
  struct Encoded {
    Slot at[3];
  };
  std::vector<Encoded> enc;
  enc.reserve(triples.size());
  for (const auto& t : triples) {
    Encoded e;
    const Node* nodes[3] = {&t.s, &t.p, &t.o};
    for (int k = 0; k < 3; ++k) {
      if (nodes[k]->is_var()) {
        e.at[k].var = nodes[k]->var;
        // A variable the seed binds is matched like a constant of that value, which makes it
        // usable for lookups.
        if (seed[nodes[k]->var] != no_term) e.at[k].id = seed[nodes[k]->var];
      } else {
        e.at[k].id = intern(nodes[k]->term);
      }
      // A term the store has never seen matches nothing.
      if (e.at[k].id >= first_local_) return Table{width_, {}};
    }
    enc.push_back(e);
  }

  // Join order: repeatedly take the pattern with the smallest expected output given what is bound so far.
  std::vector<bool> bound(width_, false);
  for (std::size_t c = 0; c < width_; ++c) bound[c] = seed[c] != no_term;
  std::vector<std::size_t> order;
  std::vector<bool> used(enc.size(), false);
  // With one pattern there is no order to choose, so the estimation loop is skipped.
  if (enc.size() == 1) order.push_back(0);
  for (std::size_t step = 0; enc.size() > 1 && step < enc.size(); ++step) {
    double best = 0;
    std::size_t best_k = enc.size();
    for (std::size_t k = 0; k < enc.size(); ++k) {
      if (used[k]) continue;
      const Encoded& e = enc[k];
      TermId ids[3];
      bool var_bound[3];
      bool connected = false;
      bool any_var = false;
      for (int j = 0; j < 3; ++j) {
        // Only constants and seed values are passed to the count; a variable bound by an earlier
        // chosen pattern has no known value yet, which var_bound records.
        ids[j] = e.at[j].var < 0 ? e.at[j].id : (seed[e.at[j].var] != no_term ? seed[e.at[j].var] : no_term);
        var_bound[j] = e.at[j].var >= 0 && ids[j] == no_term && bound[e.at[j].var];
        if (e.at[j].var >= 0) any_var = true;
        if (var_bound[j]) connected = true;
      }
      // The store's count of triples matching the known positions is the starting estimate, which
      // is then scaled down for each position an earlier pattern binds.
      double est = static_cast<double>(store_.count(ids[0], ids[1], ids[2]));
      if (var_bound[0]) est = ids[1] != no_term ? est / std::max<std::size_t>(1, store_.distinct_subjects(ids[1])) : est / 100;
      if (var_bound[2]) est = ids[1] != no_term ? est / std::max<std::size_t>(1, store_.distinct_objects(ids[1])) : est / 100;
      if (var_bound[1]) est /= 10;
      // A pattern sharing no variable with those chosen so far would form a cross product, so its
      // estimate is inflated to put it after any connected pattern. Patterns with no variables are
      // exempt.
      if (step > 0 && !connected && any_var) est = est * 1000 + 1e6;
      // The first unused candidate is always taken, then replaced only by a strictly smaller
      // estimate, so ties keep the earlier pattern.
      if (best_k == enc.size() || est < best) {
        best = est;
        best_k = k;
      }
    }
    used[best_k] = true;
    order.push_back(best_k);
    // Every variable of the chosen pattern counts as bound for the estimates of later steps.
    for (int j = 0; j < 3; ++j)
      if (enc[best_k].at[j].var >= 0) bound[enc[best_k].at[j].var] = true;
  }

  for (std::size_t step = 0; step < order.size(); ++step) {
    const Encoded& e = enc[order[step]];
    // Only the last step may stop early: a row of an earlier one can still fail a later pattern.
    // In cells; a cap too large to count in cells is no cap.
    const std::size_t keep =
        step + 1 == order.size() && cap != no_cap && cap <= no_cap / width_ ? cap * width_ : no_cap;
    Table next{width_, {}};
    // The loop over input rows stops as soon as the cell limit is reached, so a capped last step
    // reads no more input than needed.
    for (std::size_t i = 0; i < cur.size() && next.cells.size() < keep; ++i) {
      const TermId* r = cur.row(i);
      TermId ids[3];
      for (int j = 0; j < 3; ++j) ids[j] = e.at[j].var >= 0 ? r[e.at[j].var] : e.at[j].id;
      // A row binding a variable of this pattern to a local term cannot match any stored triple.
      if (ids[0] >= first_local_ || ids[1] >= first_local_ || ids[2] >= first_local_) continue;
      const auto matches = store_.match(ids[0], ids[1], ids[2]);
      // A single input row (the usual first step) gives at most one row per match: room for them all at once.
      if (cur.size() == 1) next.cells.reserve(std::min(keep, matches.size() * width_));
      // The rows are written in place, a block of them at a time; a match that fails a repeated variable gives its
      // row back.
      for (std::size_t m = 0; m < matches.size() && next.cells.size() < keep;) {
        const std::size_t at = next.cells.size();
        // Room is the fewest of the matches left, the rows still allowed by the cap and the block
        // size. Example: 5000 matches uncapped give blocks of 1024, 1024, 1024, 1024 and 904 rows.
        const std::size_t room = std::min({matches.size() - m, (keep - at) / width_, row_block});
        next.cells.resize(at + room * width_);
        TermId* out = next.cells.data() + at;
        TermId* const end = out + room * width_;
        for (; m < matches.size() && out != end; ++m) {
          const TermId got[3] = {matches[m].s, matches[m].p, matches[m].o};
          // Each candidate row starts as a copy of the input row, then the match fills its
          // variables.
          std::copy_n(r, width_, out);
          bool ok = true;
          for (int j = 0; j < 3 && ok; ++j) {
            VarId v = e.at[j].var;
            if (v < 0) continue;
            // In ?x :p ?x the subject binds ?x and the object must then equal it; a mismatch
            // leaves `out` in place, so the next match overwrites that row.
            if (out[v] == no_term) out[v] = got[j];
            else if (out[v] != got[j]) ok = false;
          }
          if (ok) out += width_;
        }
        // Trims the room left by rejected matches, so the next block starts right after the last
        // accepted row.
        next.cells.resize(static_cast<std::size_t>(out - next.cells.data()));
      }
      // Checked after each input row, so a runaway join fails before it consumes all memory.
      check_size(next.cells.size());
    }
    cur = std::move(next);
    // An empty table stays empty through the remaining patterns, so they are skipped.
    if (cur.size() == 0) break;
  }
  return cur;
}

Table Evaluator::eval_path_step(const PathStep& tp, const TermId* seed) {
  Table out{width_, {}};
  TermId s = node_id(tp.s, seed);
  TermId o = node_id(tp.o, seed);
  // A variable bound from outside to a term the graph lacks cannot be matched by the path on its own.
  if ((tp.s.is_var() && s >= first_local_) || (tp.o.is_var() && o >= first_local_)) return out;
  const Pairs pairs = path_pairs(tp.path, s, o);
  // Room for a row per pair, written in place; a pair that disagrees with the seed or with a repeated variable gives
  // its row back. The room starts as zeros, which are no_term, so a row needs only the seed's bound cells and the
  // path's ends written.
  static_assert(no_term == 0);
  out.cells.resize(pairs.size() * width_);
  std::vector<VarId> seeded;
  for (std::size_t c = 0; c < width_; ++c)
    if (seed[c] != no_term) seeded.push_back(static_cast<VarId>(c));
  const VarId sv = tp.s.is_var() ? tp.s.var : -1;
  const VarId ov = tp.o.is_var() ? tp.o.var : -1;
  TermId* r = out.cells.data();
  for (auto [x, y] : pairs) {
    // Pairs whose ends disagree with a fixed end are skipped without advancing `r`, so that row's
    // room is reused.
    if ((s != no_term && x != s) || (o != no_term && y != o)) continue;
    for (VarId c : seeded) r[c] = seed[c];
    if (sv >= 0) r[sv] = x;
    if (ov >= 0) {
      // When subject and object are the same variable, the object must equal the start just
      // written; otherwise the row is skipped and overwritten by the next pair.
      if (r[ov] != no_term && r[ov] != y) continue;
      r[ov] = y;
    }
    r += width_;
  }
  out.cells.resize(static_cast<std::size_t>(r - out.cells.data()));
  // Most pairs gave their rows back (a repeated variable): the table keeps only the room it uses.
  if (out.cells.size() < out.cells.capacity() / 2) out.cells.shrink_to_fit();
  return out;
}

// ---- joins ----------------------------------------------------------------------------------------------------

namespace {

// Index of table rows by the values of the join variables that every row of both sides binds.
struct JoinIndex {
  // Columns that are bound in every row of both tables; a column bound on only some rows cannot
  // serve as a key, since unbound is compatible with anything.
  std::vector<VarId> keys;
  boost::unordered_flat_map<std::size_t, std::vector<std::size_t>> buckets;
  std::vector<std::size_t> all;

  JoinIndex(const Table& left, const Table& right) {
    std::vector<bool> ls, la, rs, ra;
    bound_columns(left, ls, la);
    bound_columns(right, rs, ra);
    for (std::size_t c = 0; c < right.width; ++c)
      if (la[c] && ra[c]) keys.push_back(static_cast<VarId>(c));
    if (keys.empty()) {
      // Without keys every right row is a candidate for every left row: a nested loop.
      all.resize(right.size());
      std::iota(all.begin(), all.end(), 0);
    } else {
      // Right rows are grouped by the hash of their key columns; rows sharing a hash but differing
      // in value are later rejected by compatible.
      for (std::size_t i = 0; i < right.size(); ++i) buckets[hash_ids(right.row(i), keys)].push_back(i);
    }
  }

  const std::vector<std::size_t>& candidates(const TermId* row) const {
    if (keys.empty()) return all;
    // A static empty list lets a miss return a reference like a hit does.
    static const std::vector<std::size_t> none;
    auto it = buckets.find(hash_ids(row, keys));
    return it == buckets.end() ? none : it->second;
  }
};

void merge_into(Table& out, const TermId* a, const TermId* b) {
  // The left row is copied first and only its unbound cells are filled from b, so on a shared
  // column the left value stays.
  out.push(a);
  TermId* r = out.row(out.size() - 1);
  for (std::size_t c = 0; c < out.width; ++c)
    if (r[c] == no_term) r[c] = b[c];
}

// A pattern that is cheaper evaluated once per left row, with that row as its seed, than on its own and joined.
bool substitutable(const Pattern& p) { return p.is<Bgp>() || p.is<PathStep>(); }

}  // namespace

Table Evaluator::eval_join(const Join& p, const TermId* seed) {
  Table left = eval(*p.left, seed);
  Table out{width_, {}};
  // An empty left side gives an empty join without evaluating the right at all.
  if (left.size() == 0) return out;
  if (substitutable(*p.right)) {
    for (std::size_t i = 0; i < left.size(); ++i) {
      // The left row is the seed, so each result already agrees with it and carries its bindings;
      // no compatibility test or merge is needed.
      Table part = eval(*p.right, left.row(i));
      check_size(out.cells.size() + part.cells.size());
      out.cells.insert(out.cells.end(), part.cells.begin(), part.cells.end());
    }
    return out;
  }
  Table right = eval(*p.right, seed);
  JoinIndex index(left, right);
  for (std::size_t i = 0; i < left.size(); ++i) {
    for (std::size_t j : index.candidates(left.row(i)))
      if (compatible(left.row(i), right.row(j), width_)) merge_into(out, left.row(i), right.row(j));
    check_size(out.cells.size());
  }
  return out;
}

Table Evaluator::eval_left_join(const LeftJoin& p, const TermId* seed) {
  Table left = eval(*p.left, seed);
  Table out{width_, {}};
  if (substitutable(*p.right)) {
    for (std::size_t i = 0; i < left.size(); ++i) {
      Table part = eval(*p.right, left.row(i));
      bool any = false;
      for (std::size_t j = 0; j < part.size(); ++j) {
        // The optional's conditions are tested on the combined row, which carries both sides'
        // bindings.
        if (!passes(p.conditions, part.row(j))) continue;
        out.push(part.row(j));
        any = true;
      }
      // A left row with no passing match is kept alone, unextended.
      if (!any) out.push(left.row(i));
      check_size(out.cells.size());
    }
    return out;
  }
  Table right = eval(*p.right, seed);
  JoinIndex index(left, right);
  Table merged{width_, {}};
  for (std::size_t i = 0; i < left.size(); ++i) {
    bool any = false;
    for (std::size_t j : index.candidates(left.row(i))) {
      if (!compatible(left.row(i), right.row(j), width_)) continue;
      // `merged` holds one row at a time, so each candidate is tested before it is copied into the
      // result.
      merged.cells.clear();
      merge_into(merged, left.row(i), right.row(j));
      if (!passes(p.conditions, merged.row(0))) continue;
      out.push(merged.row(0));
      any = true;
    }
    // Without any passing match the left row is kept alone, as in the substituted branch.
    if (!any) out.push(left.row(i));
    check_size(out.cells.size());
  }
  return out;
}

Table Evaluator::eval_minus(const Minus& p, const TermId* seed) {
  Table left = eval(*p.left, seed);
  std::vector<TermId> empty(width_, no_term);
  // The right side is evaluated with nothing bound, not with the outer seed, so its rows are
  // independent of the left's bindings.
  Table right = eval(*p.right, empty.data());
  Table out{width_, {}};
  JoinIndex index(left, right);
  for (std::size_t i = 0; i < left.size(); ++i) {
    const TermId* l = left.row(i);
    bool removed = false;
    for (std::size_t j : index.candidates(l)) {
      const TermId* r = right.row(j);
      bool shared = false;
      for (std::size_t c = 0; c < width_; ++c)
        if (l[c] != no_term && r[c] != no_term) shared = true;
      if (shared && compatible(l, r, width_)) {
        removed = true;
        break;
      }
    }
    if (!removed) out.push(l);
  }
  return out;
}

Table Evaluator::eval_inline_data(const InlineData& p, const TermId* seed) {
  Table out{width_, {}};
  for (const auto& values : p.rows) {
    out.push(seed);
    TermId* r = out.row(out.size() - 1);
    bool ok = true;
    for (std::size_t k = 0; k < p.vars.size() && ok; ++k) {
      // A null value leaves the variable as it stands, bound from the seed or unbound.
      if (!values[k]) continue;
      TermId id = intern(*values[k]);
      // A value clashing with the seed drops the row; the row pushed above is removed at the end.
      if (r[p.vars[k]] != no_term && r[p.vars[k]] != id) ok = false;
      r[p.vars[k]] = id;
    }
    if (!ok) out.cells.resize(out.cells.size() - width_);
  }
  return out;
}

// ---- grouping and ordering ------------------------------------------------------------------------------------

Table Evaluator::eval_group(const Group& p, const TermId* seed) {
  Table in = eval(*p.input, seed);
  Table out{width_, {}};
  std::vector<std::vector<TermId>> keys;
  std::vector<std::vector<const TermId*>> members;
  boost::unordered_flat_map<std::vector<TermId>, std::size_t, RowHash> index(0, RowHash{width_});
  // With no grouping keys the whole input is one group, created even when the input is empty, so
  // aggregates still give one row.
  if (p.keys.empty()) {
    keys.emplace_back();
    members.emplace_back();
    for (std::size_t i = 0; i < in.size(); ++i) members[0].push_back(in.row(i));
  } else if (p.keys.size() == 1 && p.keys[0]->kind == ExprKind::Var) {
    // One variable as the key, the common case, without a key vector per row.
    boost::unordered_flat_map<TermId, std::size_t> single;
    VarId v = p.keys[0]->var;
    for (std::size_t i = 0; i < in.size(); ++i) {
      TermId k = in.row(i)[v];
      // Rows with the variable unbound share the key no_term and form one group; groups are
      // numbered in order of first appearance.
      auto [it, inserted] = single.try_emplace(k, keys.size());
      if (inserted) {
        keys.push_back({k});
        members.emplace_back();
      }
      members[it->second].push_back(in.row(i));
    }
  } else {
    for (std::size_t i = 0; i < in.size(); ++i) {
      std::vector<TermId> key;
      key.reserve(p.keys.size());
      for (const auto& e : p.keys) {
        if (e->kind == ExprKind::Var) {
          key.push_back(in.row(i)[e->var]);
          continue;
        }
        Value v = eval_expr(*e, in.row(i));
        // An expression error in a key becomes no_term, so rows whose key fails group together.
        key.push_back(v.ok() ? intern(v) : no_term);
      }
      auto [it, inserted] = index.try_emplace(key, keys.size());
      if (inserted) {
        keys.push_back(std::move(key));
        members.emplace_back();
      }
      members[it->second].push_back(in.row(i));
    }
  }
  std::vector<TermId> row(width_, no_term);
  for (std::size_t g = 0; g < keys.size(); ++g) {
    std::fill(row.begin(), row.end(), no_term);
    // Each key value goes to its key variable; all other columns start unbound, so only keys and
    // aggregates appear in the output.
    for (std::size_t k = 0; k < keys[g].size(); ++k) row[p.key_vars[k]] = keys[g][k];
    for (const auto& [var, agg] : p.aggregates) {
      Value v = aggregate(agg, members[g]);
      // An aggregate that errors leaves its variable unbound while the group row is still
      // produced.
      if (v.ok()) row[var] = intern(v);
    }
    out.push(row.data());
  }
  return out;
}

Table Evaluator::eval_order_by(const OrderBy& p, const TermId* seed) {
  Table in = eval(*p.input, seed);
  std::size_t n = in.size();
  std::size_t nk = p.keys.size();
  // Sort keys are computed once per row and stored as ids, so the comparison evaluates no
  // expressions.
  std::vector<TermId> keys(n * nk, no_term);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t k = 0; k < nk; ++k) {
      const Expr& e = *p.keys[k].expr;
      if (e.kind == ExprKind::Var) {
        keys[i * nk + k] = in.row(i)[e.var];
        continue;
      }
      Value v = eval_expr(e, in.row(i));
      // An expression error leaves the key no_term, which sorts like an unbound variable.
      if (v.ok()) keys[i * nk + k] = intern(v);
    }
  std::vector<std::size_t> idx(n);
  std::iota(idx.begin(), idx.end(), 0);
  std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) {
    for (std::size_t k = 0; k < nk; ++k) {
      TermId x = keys[a * nk + k], y = keys[b * nk + k];
      // Equal ids are equal terms, so the term comparison is skipped.
      if (x == y) continue;
      // An unbound key sorts before any term; descending order reverses this as well.
      std::weak_ordering c = x == no_term   ? std::weak_ordering::less
                             : y == no_term ? std::weak_ordering::greater
                                            : order_terms(term(x), term(y));
      if (c == 0) continue;
      return p.keys[k].descending ? c > 0 : c < 0;
    }
    // Rows equal on every key compare as not less, and the stable sort then keeps their input
    // order.
    return false;
  });
  Table out{width_, {}};
  out.cells.reserve(in.cells.size());
  for (std::size_t i : idx) out.push(in.row(i));
  return out;
}

}  // namespace sparql::detail
