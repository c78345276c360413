// SmallMap: a map from 32-bit ids to values kept as a vector sorted by id, for the short role-keyed maps inside the
// reasoner's indexes (a term meets few roles). Iteration is in ascending id order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace quorvel {

template <class V>
class SmallMap {
 public:
  struct Entry {
    std::uint32_t key;
    V value;
  };

  const V* find(std::uint32_t key) const {
    auto it = lower(key);
    return it != entries_.end() && it->key == key ? &it->value : nullptr;
  }
  V* find(std::uint32_t key) { return const_cast<V*>(std::as_const(*this).find(key)); }
  bool contains(std::uint32_t key) const { return find(key) != nullptr; }

  // The value under `key`, created empty when there is none.
  V& entry(std::uint32_t key) {
    if (entries_.empty() || entries_.back().key < key) return entries_.emplace_back(Entry{key, V{}}).value;
    auto it = lower(key);
    if (it == entries_.end() || it->key != key) it = entries_.insert(it, Entry{key, V{}});
    return const_cast<V&>(it->value);
  }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  typename std::vector<Entry>::const_iterator lower(std::uint32_t key) const {
    if (entries_.size() <= 8) {
      auto it = entries_.begin();
      while (it != entries_.end() && it->key < key) ++it;
      return it;
    }
    return std::lower_bound(entries_.begin(), entries_.end(), key,
                            [](const Entry& e, std::uint32_t k) { return e.key < k; });
  }
  std::vector<Entry> entries_;
};

}  // namespace quorvel
