// One predicate's triples as runs by node, read once from the store, so that a walk along the predicate finds the
// next nodes of each node in one array instead of searching the store's indexes for every node it expands.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "rdf/store.hpp"

namespace sparql::detail {

using rdf::TermId;

class LinkIndex {
 public:
  enum class Direction : std::uint8_t {
    Forward,   // from subject to object: the runs of store.match(x, p, none)
    Backward,  // from object to subject: the runs of store.match(none, p, x)
  };

  // Empty when p is no_term or names no term of the store.
  LinkIndex() = default;
  LinkIndex(const rdf::MemoryStore& store, TermId p, Direction direction);

  // The nodes one link away from x, in the order the store's match gives them; none for a term the store lacks.
  std::span<const TermId> next(TermId x) const {
    if (x + 1 >= begin_.size()) return {};
    return {next_.data() + begin_[x], begin_[x + 1] - begin_[x]};
  }
  // The nodes with at least one link, in the order they first occur in the store's match(none, p, none).
  const std::vector<TermId>& sources() const { return sources_; }

 private:
  std::vector<std::uint32_t> begin_;  // by term id: where its run starts in next_; one past the last id at the end
  std::vector<TermId> next_;
  std::vector<TermId> sources_;
};

}  // namespace sparql::detail
