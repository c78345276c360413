// IdLists: for each id, an ascending list of distinct ids, all stored back to back in one array.
//
// Built in one go from all its lists and read only after that: the reverse subsumer map is rebuilt this way when a
// saturation ends, one array instead of a hash table per term. Looking a list up costs one index;
// `contains` is a binary search. Iteration visits the ids that have a non-empty list in ascending order, and each
// list in ascending order, so every order depends only on the contents. Copies are deep.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "quorvel/model/id_entry_iterator.hpp"
#include "quorvel/model/slot_pool.hpp"

namespace quorvel {

// One list: a view into the array of its IdLists.
class IdRange {
 public:
  IdRange() = default;
  IdRange(const std::uint32_t* first, const std::uint32_t* last) : first_(first), last_(last) {}
  const std::uint32_t* begin() const { return first_; }
  const std::uint32_t* end() const { return last_; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(last_ - first_); }
  bool empty() const { return first_ == last_; }
  bool contains(std::uint32_t id) const { return std::binary_search(first_, last_, id); }

 private:
  const std::uint32_t* first_ = nullptr;
  const std::uint32_t* last_ = nullptr;
};

class IdLists {
 public:
  IdLists() = default;
  // The lists of ids 0 … start.size() - 2: list i is ids[start[i] .. start[i + 1]), which must be ascending and
  // distinct; start[0] is 0 and start.back() is ids.size().
  IdLists(PooledVector<std::uint32_t> start, PooledVector<std::uint32_t> ids)
      : start_(std::move(start)), ids_(std::move(ids)) {
    index();
  }
  IdLists(const IdLists& o) : start_(o.start_), ids_(o.ids_) { index(); }
  IdLists(IdLists&& o) noexcept = default;  // the moved array keeps its storage, so the views stay valid
  IdLists& operator=(const IdLists& o) {
    if (this != &o) {
      IdLists copy(o);
      *this = std::move(copy);
    }
    return *this;
  }
  IdLists& operator=(IdLists&& o) noexcept = default;

  // The list of `id`, or null when it has none (an empty list counts as none).
  const IdRange* find(std::uint32_t id) const {
    return id < ranges_.size() && !ranges_[id].empty() ? &ranges_[id] : nullptr;
  }
  bool contains(std::uint32_t id) const { return find(id) != nullptr; }
  // Number of ids with a non-empty list.
  std::uint32_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  // Iteration yields (id, list) pairs for the non-empty lists.
  using const_iterator = IdEntryIterator<IdLists, IdRange>;
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, id_bound()}; }

 private:
  friend const_iterator;
  std::uint32_t id_bound() const { return static_cast<std::uint32_t>(ranges_.size()); }
  bool has_entry(std::uint32_t id) const { return !ranges_[id].empty(); }
  const IdRange& entry_at(std::uint32_t id) const { return ranges_[id]; }

  void index() {
    ranges_.clear();
    count_ = 0;
    if (start_.empty()) return;
    ranges_.resize(start_.size() - 1);
    for (std::size_t i = 0; i + 1 < start_.size(); ++i) {
      ranges_[i] = IdRange(ids_.data() + start_[i], ids_.data() + start_[i + 1]);
      count_ += start_[i] != start_[i + 1] ? 1 : 0;
    }
  }

  PooledVector<std::uint32_t> start_;
  PooledVector<std::uint32_t> ids_;
  PooledVector<IdRange> ranges_;
  std::uint32_t count_ = 0;
};

}  // namespace quorvel
