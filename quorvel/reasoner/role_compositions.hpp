// RoleCompositions: for a first role P and a second role Q, the roles S such that an edge by P followed by an edge
// by Q implies an edge by S. Stored as one small index entry per (P, Q) into a shared pool of role ids, since most
// lists hold a single role and a vector apiece would cost more than the roles themselves.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "quorvel/model/dense_map.hpp"
#include "quorvel/model/small_map.hpp"

namespace quorvel {

class RoleCompositions {
 public:
  // The list under (first, second); empty when there is none.
  std::span<const std::uint32_t> find(std::uint32_t first, std::uint32_t second) const {
    const auto* by_second = index_.find(first);
    if (by_second == nullptr) return {};
    const Span* span = by_second->find(second);
    return span != nullptr ? list(*span) : std::span<const std::uint32_t>{};
  }

  // Sets the list under (first, second), which must not have one yet.
  void add(std::uint32_t first, std::uint32_t second, std::span<const std::uint32_t> supers) {
    if (supers.empty()) return;
    index_.entry(first).entry(second) = Span{static_cast<std::uint32_t>(pool_.size()),
                                             static_cast<std::uint32_t>(supers.size())};
    pool_.insert(pool_.end(), supers.begin(), supers.end());
  }

  bool empty() const { return index_.empty(); }

  // Calls f(first, second, list) for every entry, in ascending (first, second) order.
  template <class F>
  void for_each(F&& f) const {
    for (const auto& [first, by_second] : index_) {
      for (const auto& e : by_second) f(first, e.key, list(e.value));
    }
  }

 private:
  struct Span {
    std::uint32_t offset = 0;
    std::uint32_t count = 0;
  };
  std::span<const std::uint32_t> list(Span s) const { return {pool_.data() + s.offset, s.count}; }

  DenseMap<SmallMap<Span>> index_;
  std::vector<std::uint32_t> pool_;
};

}  // namespace quorvel
