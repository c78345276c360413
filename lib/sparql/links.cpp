// A predicate's runs by node: one counting pass over the predicate's triples, then one placing pass.
#include "sparql/links.hpp"

namespace sparql::detail {

LinkIndex::LinkIndex(const rdf::MemoryStore& store, TermId p, Direction direction) {
  if (p == rdf::no_term || p > store.term_count()) return;
  // The store's match(none, p, none) runs in POS order: by object, then subject. Placing its triples stably by the
  // node they leave from keeps each backward run in subject order, as match(none, p, o) gives it, and each forward
  // run in object order, as match(s, p, none) gives it from the SPO index.
  const std::span<const rdf::EncodedTriple> triples = store.match(rdf::no_term, p, rdf::no_term);
  const bool forward = direction == Direction::Forward;
  auto from = [forward](const rdf::EncodedTriple& t) { return forward ? t.s : t.o; };
  auto to = [forward](const rdf::EncodedTriple& t) { return forward ? t.o : t.s; };
  begin_.assign(store.term_count() + 2, 0);
  for (const auto& t : triples) {
    std::uint32_t& count = begin_[from(t) + 1];
    if (count++ == 0) sources_.push_back(from(t));
  }
  for (std::size_t i = 1; i < begin_.size(); ++i) begin_[i] += begin_[i - 1];
  next_.resize(triples.size());
  // Each node's start moves on as its run fills, to where the next node's run starts; shifted back afterwards.
  for (const auto& t : triples) next_[begin_[from(t)]++] = to(t);
  for (std::size_t i = begin_.size() - 1; i > 0; --i) begin_[i] = begin_[i - 1];
  begin_[0] = 0;
}

}  // namespace sparql::detail
