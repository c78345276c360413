// Evaluation of the algebra over one store: solution tables, graph patterns, property paths and expressions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>

#include "rdf/store.hpp"
#include "sparql/algebra.hpp"
#include "sparql/links.hpp"
#include "sparql/sparql.hpp"

namespace re2 {
class RE2;
}

namespace sparql::detail {

using rdf::TermId;
using rdf::no_term;

// Solutions as a flat table: one row per solution, one column per query variable, no_term for unbound.
struct Table {
  std::size_t width = 1;
  std::vector<TermId> cells;

  std::size_t size() const { return cells.size() / width; }
  const TermId* row(std::size_t i) const { return cells.data() + i * width; }
  TermId* row(std::size_t i) { return cells.data() + i * width; }
  void push(const TermId* r) { cells.insert(cells.end(), r, r + width); }
};

// Marks on term ids, all cleared at once by starting a new round: what a walk has reached, without a set per walk.
class NodeMarks {
 public:
  void new_round() {
    if (++round_ != 0) return;
    std::fill(round_of_.begin(), round_of_.end(), 0);
    round_ = 1;
  }
  // Marks id in this round; false when it was marked already.
  bool mark(TermId id) {
    if (id >= round_of_.size()) round_of_.resize(std::max<std::size_t>(id + 1, 2 * round_of_.size()), 0);
    if (round_of_[id] == round_) return false;
    round_of_[id] = round_;
    return true;
  }

 private:
  std::vector<std::uint32_t> round_of_;  // by term id: the last round that marked it
  std::uint32_t round_ = 0;
};

// The value of an expression: a term (borrowed from the store or owned) or an error.
struct Value {
  const RdfTerm* ref = nullptr;
  std::optional<RdfTerm> own;
  TermId id = no_term;  // the term's id when it came from a solution

  static Value of(const RdfTerm& t, TermId id = no_term) { return Value{&t, std::nullopt, id}; }
  static Value make(RdfTerm t) { return Value{nullptr, std::move(t), no_term}; }
  static Value error() { return {}; }
  bool ok() const { return ref || own; }
  const RdfTerm& term() const { return ref ? *ref : *own; }
};

// Raised inside the evaluator for what it cannot do (a construct it does not evaluate, a result too large to hold);
// evaluate_query reports the message as its error.
struct EvalFailure {
  std::string message;
};

class Evaluator {
 public:
  Evaluator(const rdf::MemoryStore& store, const Query& query, const EvalOptions& options = {});
  ~Evaluator();

  std::size_t width() const { return width_; }
  TermId intern(const RdfTerm& term);
  TermId intern(const Value& v) { return v.id != no_term ? v.id : intern(v.term()); }
  const RdfTerm& term(TermId id) const;

  // Solutions of a pattern that agree with `seed` (a row of the table width; no_term where unbound): one helper
  // below per kind of pattern.
  Table eval(const Pattern& p, const TermId* seed);

  Value eval_expr(const Expr& e, const TermId* row);
  std::optional<bool> eval_condition(const Expr& e, const TermId* row);  // effective boolean value

  const rdf::MemoryStore& store() const { return store_; }

  // Fails the evaluation when a table or pair list grows past the bound on cells.
  void check_size(std::size_t cells) const;
  // Counts bytes of terms made by the evaluation; fails it past the bound.
  void count_made(std::size_t bytes);

 private:
  Table eval_bgp(const Bgp& p, const TermId* seed);
  Table eval_path_step(const PathStep& p, const TermId* seed);
  Table eval_join(const Join& p, const TermId* seed);
  Table eval_left_join(const LeftJoin& p, const TermId* seed);
  Table eval_filter(const Filter& p, const TermId* seed);
  Table eval_union(const Union& p, const TermId* seed);
  Table eval_minus(const Minus& p, const TermId* seed);
  Table eval_graph(const Graph& p, const TermId* seed);
  Table eval_service(const Service& p, const TermId* seed);
  Table eval_extend(const Extend& p, const TermId* seed);
  Table eval_inline_data(const InlineData& p, const TermId* seed);
  Table eval_group(const Group& p, const TermId* seed);
  Table eval_order_by(const OrderBy& p, const TermId* seed);
  Table eval_project(const Project& p, const TermId* seed);
  Table eval_distinct(const PatternPtr& input, const TermId* seed);  // DISTINCT, and REDUCED likewise
  Table eval_slice(const Slice& p, const TermId* seed);
  // Whether every condition holds on `row` (effective boolean value true, no error); each call is a new row.
  bool passes(const std::vector<ExprPtr>& conditions, const TermId* row);

  // Property paths: pairs (start, end) of a path, with either end fixed when not no_term.
  using Pairs = std::vector<std::pair<TermId, TermId>>;
  Pairs path_pairs(const Path& path, TermId s, TermId o);
  // Calls visit(n) once for each node n that one or more steps of `inner` reach from `start` (along the path when
  // forward, against it otherwise), in the order a last-in first-out walk finds them; `start` first when
  // include_start. `links` is link_index(inner, forward).
  template <class Visit>
  void path_reach(const Path& inner, const LinkIndex* links, TermId start, bool forward, bool include_start,
                  Visit&& visit);
  // The runs of `inner` when it is an IRI or the inverse of one, in the walk's direction; null for other paths.
  const LinkIndex* link_index(const Path& inner, bool forward);
  // The next nodes of each node along an inner path that is not an IRI or its inverse, in one direction: worked out
  // from the path when a walk first expands the node and kept for the walks after, each node once, in the order of
  // its first pair.
  struct StepMemo {
    boost::unordered_flat_map<TermId, std::pair<std::uint32_t, std::uint32_t>> known;  // where in `next`, how many
    std::vector<TermId> next;
  };
  StepMemo& step_memo(const Path& inner, bool forward);
  // The next nodes of x; `scratch` holds them when the memo has reached the bound on cells or x is the evaluator's.
  std::span<const TermId> path_steps(const Path& inner, StepMemo& memo, TermId x, bool forward,
                                     std::vector<TermId>& scratch);
  // Every subject and object of the graph, each once, in the order the store lists its triples.
  const std::vector<TermId>& graph_nodes();

  Value call(const Expr& e, const TermId* row);
  Value cast(const Expr& e, const TermId* row);
  Value aggregate(const Aggregate& agg, const std::vector<const TermId*>& rows);
  const re2::RE2* regex_for(const std::string& pattern, const std::string& flags);

  TermId node_id(const Node& n, const TermId* row);

  const rdf::MemoryStore& store_;
  const Query& query_;
  EvalOptions options_;
  std::size_t made_bytes_ = 0;
  // Set by a slice for the basic graph pattern right under it: the most rows it needs.
  static constexpr std::size_t no_cap = static_cast<std::size_t>(-1);
  std::size_t bgp_row_cap_ = no_cap;
  std::size_t width_;
  TermId first_local_;
  std::deque<RdfTerm> local_terms_;
  boost::unordered_flat_map<RdfTerm, TermId, rdf::RdfTermHash> local_ids_;
  std::unordered_map<std::string, std::unique_ptr<re2::RE2>> regex_cache_;
  std::optional<std::vector<TermId>> graph_nodes_;
  // By predicate id and direction (twice the id, plus one forward); a node map, so that the indexes stay in place.
  std::unordered_map<std::uint64_t, LinkIndex> link_indexes_;
  // What a walk keeps while it runs: one per depth, since a step of a walk may walk an inner closure of its own.
  struct Walk {
    NodeMarks reached;
    std::vector<TermId> pending;  // reached, not yet expanded
    std::vector<TermId> steps;    // the next nodes of the node expanded, when the memo does not keep them
  };
  std::vector<std::unique_ptr<Walk>> walks_;
  std::size_t walk_depth_ = 0;
  // By the inner path's address and direction; a node map, so that a walk's memo stays in place while the walks
  // inside its steps add theirs.
  std::unordered_map<std::uint64_t, StepMemo> step_memos_;
  NodeMarks step_marks_;  // drops the repeats among a node's next nodes
  std::uint64_t bnode_counter_ = 0;
  std::uint64_t row_serial_ = 0;
  std::string now_;
};

// Merges row b into a when they agree on every variable both bind; false when they do not.
bool compatible(const TermId* a, const TermId* b, std::size_t width);

}  // namespace sparql::detail
