// Property paths: the pairs of nodes a path connects.
#include <algorithm>

#include <boost/unordered/unordered_flat_set.hpp>

#include "sparql/eval.hpp"

namespace sparql::detail {
namespace {

struct PairHash {
  std::size_t operator()(const std::pair<TermId, TermId>& p) const {
    return (static_cast<std::size_t>(p.first) << 32) ^ p.second;
  }
};

}  // namespace

const std::vector<TermId>& Evaluator::graph_nodes() {
  if (!graph_nodes_) {
    boost::unordered_flat_set<TermId> seen;
    std::vector<TermId> nodes;
    for (const auto& t : store_.match(no_term, no_term, no_term)) {
      if (seen.insert(t.s).second) nodes.push_back(t.s);
      if (seen.insert(t.o).second) nodes.push_back(t.o);
    }
    graph_nodes_ = std::move(nodes);
  }
  return *graph_nodes_;
}

std::vector<TermId> Evaluator::path_reach(const Path& inner, TermId start, bool forward, bool include_start) {
  boost::unordered_flat_set<TermId> visited;
  boost::unordered_flat_set<TermId> expanded;
  std::vector<TermId> out;
  if (include_start) {
    visited.insert(start);
    out.push_back(start);
  }
  std::vector<TermId> queue{start};
  expanded.insert(start);
  auto reach = [&](TermId y) {
    if (visited.insert(y).second) out.push_back(y);
    if (expanded.insert(y).second) queue.push_back(y);
  };
  // A plain IRI step reads the indexes directly; other steps go through path_pairs.
  TermId link = inner.kind == Path::Kind::Link ? intern(inner.iri) : no_term;
  if (link >= first_local_ || start >= first_local_) link = no_term;
  while (!queue.empty()) {
    TermId x = queue.back();
    queue.pop_back();
    if (link != no_term) {
      for (const auto& t : forward ? store_.match(x, link, no_term) : store_.match(no_term, link, x))
        reach(forward ? t.o : t.s);
      continue;
    }
    Pairs step = forward ? path_pairs(inner, x, no_term) : path_pairs(inner, no_term, x);
    for (auto [a, b] : step) reach(forward ? b : a);
  }
  return out;
}

Evaluator::Pairs Evaluator::path_pairs(const Path& path, TermId s, TermId o) {
  Pairs out;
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
      if (local(p) || local(s) || local(o)) return out;
      for (const auto& t : store_.match(s, p, o)) out.push_back({t.s, t.o});
      return out;
    }
    case Path::Kind::Inverse: {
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
      if (s == no_term && o != no_term) {
        out = path_pairs(path.parts[n - 1], no_term, o);
        for (std::size_t k = n - 1; k-- > 0;) {
          Pairs next;
          for (auto [m, y] : out)
            for (auto [x, m2] : path_pairs(path.parts[k], no_term, m)) next.push_back({x, y});
          check_size(next.size() * 2);
          out = std::move(next);
        }
        return out;
      }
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
      out.insert(out.end(), one.begin(), one.end());
      boost::unordered_flat_set<std::pair<TermId, TermId>, PairHash> seen;
      Pairs distinct;
      for (auto p : out)
        if (seen.insert(p).second) distinct.push_back(p);
      return distinct;
    }
    case Path::Kind::ZeroOrMore:
    case Path::Kind::OneOrMore: {
      bool zero = path.kind == Path::Kind::ZeroOrMore;
      if (s != no_term) {
        for (TermId e : path_reach(path.parts[0], s, true, zero))
          if (o == no_term || e == o) out.push_back({s, e});
      } else if (o != no_term) {
        for (TermId e : path_reach(path.parts[0], o, false, zero)) out.push_back({e, o});
      } else {
        // Only nodes where a first step starts can reach anything; the others reach themselves alone.
        const Path& inner = path.parts[0];
        std::vector<TermId> starts;
        boost::unordered_flat_set<TermId> is_start;
        TermId link = inner.kind == Path::Kind::Link ? intern(inner.iri) : no_term;
        if (link != no_term && !local(link)) {
          for (const auto& t : store_.match(no_term, link, no_term))
            if (is_start.insert(t.s).second) starts.push_back(t.s);
        } else if (link == no_term) {
          starts = graph_nodes();
          is_start.insert(starts.begin(), starts.end());
        }
        for (TermId n : starts) {
          for (TermId e : path_reach(inner, n, true, zero)) out.push_back({n, e});
          check_size(out.size() * 2);
        }
        if (zero)
          for (TermId n : graph_nodes())
            if (!is_start.contains(n)) out.push_back({n, n});
      }
      return out;
    }
    case Path::Kind::Negated: {
      boost::unordered_flat_set<TermId> forward, inverse;
      bool any_forward = false, any_inverse = false;
      for (const auto& [inv, iri] : path.negated) {
        (inv ? any_inverse : any_forward) = true;
        (inv ? inverse : forward).insert(intern(iri));
      }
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
