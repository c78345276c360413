// Property paths: the pairs of nodes a path connects.
#include <algorithm>

#include <boost/unordered/unordered_flat_set.hpp>

#include "sparql/eval.hpp"

namespace sparql::detail {
namespace {

// Hashes a pair by shifting the first id into the high bits and xoring in the second. The
// zero-or-one case uses it to drop repeated pairs.
struct PairHash {
  std::size_t operator()(const std::pair<TermId, TermId>& p) const {
    return (static_cast<std::size_t>(p.first) << 32) ^ p.second;
  }
};

// The IRI step of a path that is an IRI or the inverse of one; null for other paths.
const Path* link_of(const Path& path) {
  if (path.kind == Path::Kind::Link) return &path;
  if (path.kind == Path::Kind::Inverse && path.parts[0].kind == Path::Kind::Link) return &path.parts[0];
  return nullptr;
}

}  // namespace

// Built on the first call only, then cached in graph_nodes_. It holds every term that is the
// subject or object of a store triple, in the order first met. Predicates that never stand as
// subject or object are left out. seen is sized by first_local_, so store ids are expected to lie
// below it.
const std::vector<TermId>& Evaluator::graph_nodes() {
  if (!graph_nodes_) {
    std::vector<bool> seen(first_local_, false);
    std::vector<TermId> nodes;
    for (const auto& t : store_.match(no_term, no_term, no_term)) {
      if (!seen[t.s]) {
        seen[t.s] = true;
        nodes.push_back(t.s);
      }
      if (!seen[t.o]) {
        seen[t.o] = true;
        nodes.push_back(t.o);
      }
    }
    graph_nodes_ = std::move(nodes);
  }
  return *graph_nodes_;
}

// Returns null unless the path is an IRI or the inverse of one. An inverse flips the direction, so
// ^p forward shares the index of p backward. The cache key is the predicate id times two plus a
// direction bit: p = 5 gives 11 forward and 10 backward.
const LinkIndex* Evaluator::link_index(const Path& inner, bool forward) {
  const Path* link = link_of(inner);
  if (!link) return nullptr;
  if (link != &inner) forward = !forward;
  TermId p = intern(link->iri);
  // A predicate the store lacks keeps the key of no_term: it links nothing.
  if (p >= first_local_) p = no_term;
  auto [it, added] = link_indexes_.try_emplace(std::uint64_t{p} * 2 + (forward ? 1 : 0));
  if (added)
    it->second = LinkIndex(store_, p, forward ? LinkIndex::Direction::Forward : LinkIndex::Direction::Backward);
  return &it->second;
}

// Keyed by the Path node's address times two plus the direction bit. A memo is therefore tied to
// that node staying at the same address for the evaluator's lifetime.
Evaluator::StepMemo& Evaluator::step_memo(const Path& inner, bool forward) {
  return step_memos_[reinterpret_cast<std::uintptr_t>(&inner) * 2 + (forward ? 1 : 0)];
}

// Gives the distinct nodes one step of inner leads to from x: objects when forward, subjects when
// backward. Each result is kept in memo.next as an (offset, count) range found through memo.known,
// so a node met again in any later walk costs one lookup.
std::span<const TermId> Evaluator::path_steps(const Path& inner, StepMemo& memo, TermId x, bool forward,
                                              std::vector<TermId>& scratch) {
  if (auto it = memo.known.find(x); it != memo.known.end())
    return {memo.next.data() + it->second.first, it->second.second};
  const Pairs pairs = forward ? path_pairs(inner, x, no_term) : path_pairs(inner, no_term, x);
  // A node met again changes nothing in a walk, so only its first place is kept.
  scratch.clear();
  step_marks_.new_round();
  for (auto [a, b] : pairs)
    if (step_marks_.mark(forward ? b : a)) scratch.push_back(forward ? b : a);
  // Nodes made by the evaluation (ids at or above first_local_) are not kept. Neither are results
  // that would push the memo past max_table_cells. Either kind is returned straight from scratch,
  // so the span is good only until scratch is next cleared.
  if (x >= first_local_ || memo.next.size() + scratch.size() > options_.max_table_cells) return scratch;
  const auto at = static_cast<std::uint32_t>(memo.next.size());
  memo.known.emplace(x, std::pair{at, static_cast<std::uint32_t>(scratch.size())});
  memo.next.insert(memo.next.end(), scratch.begin(), scratch.end());
  return {memo.next.data() + at, scratch.size()};
}

// Visits every node reached by one or more steps of inner from start, each once, using pending as
// a stack. walks_ holds one Walk per nesting level. A path_pairs call made from inside path_steps,
// for a nested repeated path, therefore gets its own marks and stack. Depth restores walk_depth_
// on every exit, including through an exception.
template <class Visit>
void Evaluator::path_reach(const Path& inner, const LinkIndex* links, TermId start, bool forward, bool include_start,
                           Visit&& visit) {
  if (walk_depth_ == walks_.size()) walks_.push_back(std::make_unique<Walk>());
  Walk& walk = *walks_[walk_depth_];
  struct Depth {
    std::size_t& depth;
    explicit Depth(std::size_t& d) : depth(++d) {}
    ~Depth() { --depth; }
  } depth(walk_depth_);

  // The start counts as expanded from the outset, but as reached only under include_start or once a step comes back
  // to it; every other node is reached and expanded at once.
  walk.reached.new_round();
  // Marking start first keeps it from ever being pushed again, even when a cycle leads back to it.
  walk.reached.mark(start);
  bool start_reached = include_start;
  if (include_start) visit(start);
  std::vector<TermId>& pending = walk.pending;
  pending.assign(1, start);
  auto reach = [&](TermId y) {
    if (walk.reached.mark(y)) {
      visit(y);
      pending.push_back(y);
    } else if (y == start && !start_reached) {
      start_reached = true;
      visit(y);
    }
  };
  // An IRI step reads its neighbours straight from the index, with no per-node memo.
  if (links) {
    while (!pending.empty()) {
      TermId x = pending.back();
      pending.pop_back();
      for (TermId y : links->next(x)) reach(y);
    }
    return;
  }
  StepMemo& memo = step_memo(inner, forward);
  while (!pending.empty()) {
    TermId x = pending.back();
    pending.pop_back();
    for (TermId y : path_steps(inner, memo, x, forward, walk.steps)) reach(y);
  }
}

// Returns the (subject, object) pairs the path connects. A bound s or o restricts them, and
// no_term leaves that end open. Pairs may repeat, for example from Alternative or Sequence.
Evaluator::Pairs Evaluator::path_pairs(const Path& path, TermId s, TermId o) {
  Pairs out;
  // Pairs of a node with itself. If both ends are bound, there is one pair only when they are
  // equal. If one end is bound, it yields that node. If neither is bound, it yields every graph
  // node.
  auto zero_length = [&](Pairs& into) {
    if (s != no_term && o != no_term) {
      if (s == o) into.push_back({s, s});
    } else if (s != no_term) {
      into.push_back({s, s});
    } else if (o != no_term) {
      into.push_back({o, o});
    } else {
      for (TermId n : graph_nodes()) into.push_back({n, n});
    }
  };
  auto local = [&](TermId id) { return id >= first_local_; };
  switch (path.kind) {
    case Path::Kind::Link: {
      TermId p = intern(path.iri);
      // An id made by the evaluation is not in the store, so it can match no triple.
      if (local(p) || local(s) || local(o)) return out;
      for (const auto& t : store_.match(s, p, o)) out.push_back({t.s, t.o});
      return out;
    }
    case Path::Kind::Inverse: {
      // The inner path is asked with the ends swapped, and each pair is turned round.
      for (auto [a, b] : path_pairs(path.parts[0], o, s)) out.push_back({b, a});
      return out;
    }
    case Path::Kind::Alternative: {
      for (const auto& part : path.parts) {
        Pairs p = path_pairs(part, s, o);
        out.insert(out.end(), p.begin(), p.end());
      }
      return out;
    }
    case Path::Kind::Sequence: {
      std::size_t n = path.parts.size();
      // With only the object bound, the sequence runs right to left, so each lookup starts from a
      // known node. For a/b/c, the c pairs ending at o come first. Then the b pairs ending at each
      // middle node follow, and so on down to a.
      if (s == no_term && o != no_term) {
        out = path_pairs(path.parts[n - 1], no_term, o);
        for (std::size_t k = n - 1; k-- > 0;) {
          Pairs next;
          for (auto [m, y] : out)
            for (auto [x, m2] : path_pairs(path.parts[k], no_term, m)) next.push_back({x, y});
          // Two ids per pair are passed on.
          check_size(next.size() * 2);
          out = std::move(next);
        }
        return out;
      }
      // Only the last part gets the bound object. Earlier parts leave their far end open.
      out = path_pairs(path.parts[0], s, n == 1 ? o : no_term);
      for (std::size_t k = 1; k < n; ++k) {
        Pairs next;
        for (auto [x, m] : out)
          for (auto [m2, y] : path_pairs(path.parts[k], m, k + 1 == n ? o : no_term)) next.push_back({x, y});
        check_size(next.size() * 2);
        out = std::move(next);
      }
      return out;
    }
    case Path::Kind::ZeroOrOne: {
      zero_length(out);
      Pairs one = path_pairs(path.parts[0], s, o);
      // One step of an IRI or its inverse gives each pair once, as the triples are distinct; only a node linked to
      // itself gives again a zero-length pair, which came first.
      if (link_of(path.parts[0])) {
        for (auto p : one)
          if (p.first != p.second) out.push_back(p);
        return out;
      }
      out.insert(out.end(), one.begin(), one.end());
      // Other inner paths can yield a pair more than once, and can repeat a zero-length pair, so
      // all are filtered through a set.
      boost::unordered_flat_set<std::pair<TermId, TermId>, PairHash> seen;
      Pairs distinct;
      for (auto p : out)
        if (seen.insert(p).second) distinct.push_back(p);
      return distinct;
    }
    case Path::Kind::ZeroOrMore:
    case Path::Kind::OneOrMore: {
      bool zero = path.kind == Path::Kind::ZeroOrMore;
      const Path& inner = path.parts[0];
      // The walk runs against the path from a bound object alone.
      const LinkIndex* links = link_index(inner, s != no_term || o == no_term);
      // From a bound subject, the walk runs forward. A bound object then only filters the nodes
      // reached.
      if (s != no_term) {
        path_reach(inner, links, s, true, zero, [&](TermId e) {
          if (o == no_term || e == o) out.push_back({s, e});
        });
      } else if (o != no_term) {
        path_reach(inner, links, o, false, zero, [&](TermId e) { out.push_back({e, o}); });
      } else if (inner.kind == Path::Kind::Link) {
        // Only nodes where a link starts can reach anything; the others reach themselves alone.
        for (TermId n : links->sources()) {
          path_reach(inner, links, n, true, zero, [&](TermId e) { out.push_back({n, e}); });
          check_size(out.size() * 2);
        }
        // Nodes with outgoing links already gave (n, n) through include_start. Nodes with none get
        // it here.
        if (zero)
          for (TermId n : graph_nodes())
            if (links->next(n).empty()) out.push_back({n, n});
      } else {
        // For any other inner path, a walk runs from every graph node.
        for (TermId n : graph_nodes()) {
          path_reach(inner, links, n, true, zero, [&](TermId e) { out.push_back({n, e}); });
          check_size(out.size() * 2);
        }
      }
      return out;
    }
    // Excluded forward IRIs and excluded inverse IRIs are kept apart. Forward triples are read
    // only if some entry is forward, and inverse triples only if some entry is inverse. So !(^p)
    // yields only reversed triples whose predicate is not p.
    case Path::Kind::Negated: {
      boost::unordered_flat_set<TermId> forward, inverse;
      bool any_forward = false, any_inverse = false;
      for (const auto& [inv, iri] : path.negated) {
        (inv ? any_inverse : any_forward) = true;
        (inv ? inverse : forward).insert(intern(iri));
      }
      // This test comes after the interning, which may make local ids for IRIs the store lacks.
      if (local(s) || local(o)) return out;
      if (any_forward)
        for (const auto& t : store_.match(s, no_term, o))
          if (!forward.contains(t.p)) out.push_back({t.s, t.o});
      if (any_inverse)
        for (const auto& t : store_.match(o, no_term, s))
          if (!inverse.contains(t.p)) out.push_back({t.o, t.s});
      return out;
    }
  }
  return out;
}

}  // namespace sparql::detail
