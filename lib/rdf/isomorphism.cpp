/*
 * Decides whether two triple lists are one graph up to a renaming of blank nodes. Ground terms of
 * both graphs go through one shared Interner, so ground triples compare as plain numbers, while
 * blank nodes are numbered per graph. Blank nodes of both graphs are coloured together by repeated
 * neighbourhood hashing. Where colours tie, search pairs one tied node of graph a with each
 * same-coloured node of graph b and recurses. A branch succeeds only when the renaming given by
 * distinct colours maps a's blank triples exactly onto b's.
 */
#include "rdf/isomorphism.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "rdf/ntriples.hpp"

namespace rdf {
namespace {

struct Node {
  bool blank = false;
  std::uint32_t id = 0;  // blank-node index within its graph, or ground-term id shared by both graphs
  friend auto operator<=>(const Node&, const Node&) = default;
};

struct Tri {
  Node n[3];
  friend auto operator<=>(const Tri&, const Tri&) = default;
};

struct Graph {
  std::vector<Tri> ground;
  std::vector<Tri> with_blanks;
  std::uint32_t blank_count = 0;
};

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  h *= 0xff51afd7ed558ccdULL;
  return h ^ (h >> 33);
}

class Interner {
 public:
  std::uint32_t ground(const RdfTerm& t) {
    // Ids are dense in first-seen order, so hashes_[id] lines up with the id; the hash comes from
    // the N-Triples text.
    auto [it, inserted] = ids_.try_emplace(to_ntriples(t), static_cast<std::uint32_t>(ids_.size()));
    if (inserted) hashes_.push_back(std::hash<std::string>{}(it->first));
    return it->second;
  }
  std::uint64_t hash(std::uint32_t id) const { return hashes_[id]; }

 private:
  std::unordered_map<std::string, std::uint32_t> ids_;
  std::vector<std::uint64_t> hashes_;
};

// Blank labels become 0..blank_count-1 in order of first appearance; sorting and std::unique turn
// both vectors into sets.
Graph build(const std::vector<RdfTriple>& triples, Interner& terms) {
  Graph g;
  std::unordered_map<std::string, std::uint32_t> blanks;
  auto node = [&](const RdfTerm& t) {
    if (t.is_blank()) {
      auto [it, inserted] = blanks.try_emplace(t.value, g.blank_count);
      if (inserted) ++g.blank_count;
      return Node{true, it->second};
    }
    return Node{false, terms.ground(t)};
  };
  for (const RdfTriple& t : triples) {
    Tri x{{node(t.subject), node(t.predicate), node(t.object)}};
    bool has_blank = x.n[0].blank || x.n[1].blank || x.n[2].blank;
    (has_blank ? g.with_blanks : g.ground).push_back(x);
  }
  for (auto* v : {&g.ground, &g.with_blanks}) {
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
  }
  return g;
}

using Colors = std::vector<std::uint64_t>;

// Each occurrence of a blank node hashes its position with the other two nodes. The new colour
// mixes the old colour with the sorted occurrence hashes, so a class splits by neighbourhood while
// its old colour stays part of the result.
Colors refine_once(const Graph& g, const Colors& colors, const Interner& terms) {
  std::vector<std::vector<std::uint64_t>> sigs(g.blank_count);
  for (const Tri& t : g.with_blanks) {
    for (int pos = 0; pos < 3; ++pos) {
      if (!t.n[pos].blank) continue;
      std::uint64_t h = mix(0x51ed27, static_cast<std::uint64_t>(pos));
      for (int other = 0; other < 3; ++other) {
        if (other == pos) continue;
        const Node& n = t.n[other];
        // The node itself in a second position gets a fixed value, so _:x <p> _:x differs from _:x
        // <p> _:y.
        std::uint64_t v = !n.blank ? terms.hash(n.id) : n.id == t.n[pos].id ? 0x5e1f : mix(0xb1a2c, colors[n.id]);
        h = mix(h, v);
      }
      sigs[t.n[pos].id].push_back(h);
    }
  }
  Colors next(g.blank_count);
  for (std::uint32_t b = 0; b < g.blank_count; ++b) {
    std::sort(sigs[b].begin(), sigs[b].end());
    std::uint64_t h = colors[b];
    for (std::uint64_t s : sigs[b]) h = mix(h, s);
    next[b] = h;
  }
  return next;
}

std::size_t distinct(const Colors& a, const Colors& b) {
  std::unordered_set<std::uint64_t> s(a.begin(), a.end());
  s.insert(b.begin(), b.end());
  return s.size();
}

// Refines both colourings together until the joint partition stops splitting.
void refine(const Graph& ga, Colors& ca, const Graph& gb, Colors& cb, const Interner& terms) {
  std::size_t count = distinct(ca, cb);
  // Each round that continues adds a colour, and colours never outnumber blank nodes, so the bound
  // is only a guard.
  for (std::size_t round = 0; round <= ga.blank_count + gb.blank_count; ++round) {
    Colors na = refine_once(ga, ca, terms);
    Colors nb = refine_once(gb, cb, terms);
    std::size_t n = distinct(na, nb);
    ca = std::move(na);
    cb = std::move(nb);
    if (n <= count) return;
    count = n;
  }
}

bool same_color_multiset(Colors a, Colors b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

bool mapping_works(const Graph& ga, const Colors& ca, const Graph& gb, const Colors& cb) {
  std::unordered_map<std::uint64_t, std::uint32_t> by_color;
  for (std::uint32_t b = 0; b < gb.blank_count; ++b) by_color[cb[b]] = b;
  std::vector<Tri> mapped;
  mapped.reserve(ga.with_blanks.size());
  for (Tri t : ga.with_blanks) {
    for (Node& n : t.n) {
      // at cannot miss: this runs only with equal colour multisets and every colour of graph a
      // distinct.
      if (n.blank) n.id = by_color.at(ca[n.id]);
    }
    mapped.push_back(t);
  }
  std::sort(mapped.begin(), mapped.end());
  // build sorted and deduplicated gb.with_blanks, so equality means the renaming maps one triple
  // set onto the other.
  return mapped == gb.with_blanks;
}

bool search(const Graph& ga, Colors ca, const Graph& gb, Colors cb, const Interner& terms) {
  refine(ga, ca, gb, cb, terms);
  if (!same_color_multiset(ca, cb)) return false;

  // The smallest colour class with more than one member in graph a, if any.
  std::unordered_map<std::uint64_t, std::size_t> sizes;
  for (std::uint64_t c : ca) ++sizes[c];
  std::uint64_t pick = 0;
  std::size_t best = 0;
  for (std::uint32_t b = 0; b < ga.blank_count; ++b) {
    std::size_t n = sizes[ca[b]];
    if (n > 1 && (best == 0 || n < best || (n == best && ca[b] < pick))) {
      best = n;
      pick = ca[b];
    }
  }
  if (best == 0) return mapping_works(ga, ca, gb, cb);

  std::uint32_t chosen = 0;
  while (ca[chosen] != pick) ++chosen;
  // One fresh colour on both the chosen node and the candidate pairs them; the next refine spreads
  // that pairing to their neighbours.
  const std::uint64_t marked = mix(pick, 0xc401ce);
  for (std::uint32_t candidate = 0; candidate < gb.blank_count; ++candidate) {
    if (cb[candidate] != pick) continue;
    Colors na = ca;
    Colors nb = cb;
    na[chosen] = marked;
    nb[candidate] = marked;
    if (search(ga, std::move(na), gb, std::move(nb), terms)) return true;
  }
  return false;
}

}  // namespace

bool are_isomorphic(const std::vector<RdfTriple>& a, const std::vector<RdfTriple>& b) {
  Interner terms;
  Graph ga = build(a, terms);
  Graph gb = build(b, terms);
  // Cheap rejections: ground parts must match, and blank triples and blank nodes must be equally
  // many.
  if (ga.ground != gb.ground || ga.with_blanks.size() != gb.with_blanks.size() ||
      ga.blank_count != gb.blank_count) {
    return false;
  }
  return search(ga, Colors(ga.blank_count, 1), gb, Colors(gb.blank_count, 1), terms);
}

}  // namespace rdf
