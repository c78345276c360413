// InternTable: a vector of distinct values together with its inverse map (value -> position).
//
// The inverse map is an open-addressing table of positions that probes with each value's cached hash, so a value is
// stored once. Positions are dense from 0 and never reused; the layout is Robin Hood with ties broken by position,
// a function of the contents alone.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "quorvel/model/slot_pool.hpp"

namespace quorvel {

template <class T, class Hash>
class InternTable {
 public:
  std::uint32_t size() const { return static_cast<std::uint32_t>(items_.size()); }
  const PooledVector<T>& items() const { return items_; }

  const T& at(std::uint32_t id) const {
    if (id >= items_.size()) {
      std::fprintf(stderr, "quorvel: id %u out of range (%zu entries)\n", id, items_.size());
      std::abort();
    }
    return items_[id];
  }

  template <class Q>
  std::optional<std::uint32_t> find(const Q& value) const {
    const std::uint64_t h = Hash{}(value);
    const std::uint32_t* slot = probe(value, h);
    if (slot == nullptr) return std::nullopt;
    return *slot;
  }

  // The position of an equal value, or a new position at the end.
  template <class Q>
  std::uint32_t intern(Q&& value) {
    const std::uint64_t h = Hash{}(value);
    if (const std::uint32_t* slot = probe(value, h)) return *slot;
    const auto id = static_cast<std::uint32_t>(items_.size());
    items_.emplace_back(std::forward<Q>(value));
    hashes_.push_back(h);
    if ((static_cast<std::uint64_t>(items_.size())) * 5 > static_cast<std::uint64_t>(slots_.size()) * 4) {
      rebuild(slots_.empty() ? 8 : slots_.size() * 2);
    } else {
      place(id);
    }
    return id;
  }

 private:
  static constexpr std::uint32_t empty = ~std::uint32_t{0};

  std::uint32_t home_of(std::uint64_t h) const { return static_cast<std::uint32_t>(h) & mask(); }
  std::uint32_t mask() const { return static_cast<std::uint32_t>(slots_.size()) - 1; }

  template <class Q>
  const std::uint32_t* probe(const Q& value, std::uint64_t h) const {
    if (slots_.empty()) return nullptr;
    std::uint32_t pos = home_of(h);
    for (std::uint32_t dist = 0;; ++dist, pos = (pos + 1) & mask()) {
      const std::uint32_t id = slots_[pos];
      if (id == empty) return nullptr;
      if (hashes_[id] == h && items_[id] == value) return &slots_[pos];
      if (((pos - home_of(hashes_[id])) & mask()) < dist) return nullptr;
    }
  }

  void place(std::uint32_t id) {
    std::uint32_t pos = home_of(hashes_[id]);
    for (std::uint32_t dist = 0;; ++dist, pos = (pos + 1) & mask()) {
      std::uint32_t& cur = slots_[pos];
      if (cur == empty) {
        cur = id;
        return;
      }
      const std::uint32_t cd = (pos - home_of(hashes_[cur])) & mask();
      if (cd < dist || (cd == dist && id < cur)) {
        std::swap(cur, id);
        dist = cd;
      }
    }
  }

  void rebuild(std::size_t capacity) {
    slots_.assign(capacity, empty);
    for (std::uint32_t id = 0; id < items_.size(); ++id) place(id);
  }

  // In the slot pool: a translation grows these to megabytes, doubling each time, and the pool's huge pages
  // spare most of the page faults.
  PooledVector<T> items_;
  PooledVector<std::uint64_t> hashes_;
  PooledVector<std::uint32_t> slots_;
};

}  // namespace quorvel
