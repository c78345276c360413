// DenseMap: a map from 32-bit ids to values, stored as a vector indexed by id with a presence flag per slot.
//
// The reasoner's ids are dense from 0, so this is the fastest map keyed by them. An entry either exists or not; a
// lookup never creates one. Iteration visits the entries in ascending id order, which depends only on the contents.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "quorvel/model/id_entry_iterator.hpp"
#include "quorvel/model/slot_pool.hpp"

namespace quorvel {

template <class V>
class DenseMap {
 public:
  const V* find(std::uint32_t id) const { return contains(id) ? &values_[id] : nullptr; }
  V* find(std::uint32_t id) { return contains(id) ? &values_[id] : nullptr; }
  bool contains(std::uint32_t id) const { return id < present_.size() && present_[id] != 0; }

  // The entry under `id`, created empty when there is none.
  V& entry(std::uint32_t id) {
    if (id >= present_.size()) {
      present_.resize(static_cast<std::size_t>(id) + 1, 0);
      values_.resize(static_cast<std::size_t>(id) + 1);
    }
    if (present_[id] == 0) {
      present_[id] = 1;
      ++count_;
    }
    return values_[id];
  }

  // The entry under `id`, created empty when there is none, without counting it: for threads that each create the
  // entries of their own ids, within the room made by `reserve_ids`. Call `recount` once they are done.
  V& claim(std::uint32_t id) {
    if (present_[id] == 0) present_[id] = 1;
    return values_[id];
  }
  void recount() {
    count_ = 0;
    for (std::uint8_t p : present_) count_ += p;
  }

  // Asks the cache for the value under `id` (if there is room for it), ahead of a look-up.
  void prefetch(std::uint32_t id) const {
    if (id < values_.size()) __builtin_prefetch(values_.data() + id);
  }
  // The value under `id`, an entry or not; `id` must be below the room made by `entry` or `reserve_ids`.
  const V& value_or_empty(std::uint32_t id) const { return values_[id]; }

  // Makes room for ids below `n` without creating entries.
  void reserve_ids(std::uint32_t n) {
    if (n > present_.size()) {
      present_.resize(n, 0);
      values_.resize(n);
    }
  }

  // Number of entries.
  std::uint32_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  // Iteration yields (id, value) pairs of the existing entries.
  using const_iterator = IdEntryIterator<DenseMap, V>;
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, id_bound()}; }

 private:
  friend const_iterator;
  std::uint32_t id_bound() const { return static_cast<std::uint32_t>(present_.size()); }
  bool has_entry(std::uint32_t id) const { return present_[id] != 0; }
  const V& entry_at(std::uint32_t id) const { return values_[id]; }

  PooledVector<V> values_;
  PooledVector<std::uint8_t> present_;
  std::uint32_t count_ = 0;
};

}  // namespace quorvel
