// FlatSet and FlatMap: open-addressing hash tables whose layout is a function of their contents alone.
//
// Keys are placed by linear probing in the Robin Hood discipline, with ties (two keys wanting the same home slot)
// broken by the key order. The capacity is a function of the size (tables only grow, at a fixed load), so
// two tables holding the same keys have the same slots whatever order the keys came in: iteration order, and
// everything that is pushed while walking a table, depends only on what the table holds. Copies are deep: a copy
// never shares storage with its source.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "quorvel/model/hasher.hpp"
#include "quorvel/model/slot_pool.hpp"

namespace quorvel {

// What a key type provides: an empty marker that no real key takes, the reasoner's hash, and a total order.
template <class K>
struct KeyTraits;

template <>
struct KeyTraits<std::uint32_t> {
  static constexpr std::uint32_t empty() { return ~std::uint32_t{0}; }
  static constexpr std::uint64_t hash(std::uint32_t k) { return hash_word(k); }
};

namespace detail {

template <class K, class Slot, class KeyOf>
class RobinTable {
 public:
  RobinTable() = default;
  RobinTable(const RobinTable& o) : size_(o.size_), capacity_(o.capacity_) {
    if (capacity_ != 0) {
      slots_ = new_slots(capacity_);
      for (std::uint32_t i = 0; i < capacity_; ++i) slots_[i] = o.slots_[i];
    }
  }
  RobinTable(RobinTable&& o) noexcept
      : slots_(std::exchange(o.slots_, nullptr)),
        size_(std::exchange(o.size_, 0)),
        capacity_(std::exchange(o.capacity_, 0)) {}
  ~RobinTable() { delete_slots(slots_, capacity_); }
  RobinTable& operator=(const RobinTable& o) {
    if (this != &o) {
      RobinTable copy(o);
      swap(copy);
    }
    return *this;
  }
  RobinTable& operator=(RobinTable&& o) noexcept {
    RobinTable moved(std::move(o));
    swap(moved);
    return *this;
  }
  void swap(RobinTable& o) noexcept {
    std::swap(slots_, o.slots_);
    std::swap(size_, o.size_);
    std::swap(capacity_, o.capacity_);
  }

  std::uint32_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  const Slot* find(const K& k) const {
    if (size_ == 0) return nullptr;
    const std::uint32_t mask = capacity_ - 1;
    std::uint32_t pos = home(k);
    for (std::uint32_t dist = 0;; ++dist, pos = (pos + 1) & mask) {
      const Slot& cur = slots_[pos];
      const K& ck = KeyOf{}(cur);
      if (ck == KeyTraits<K>::empty()) return nullptr;
      if (ck == k) return &cur;
      const std::uint32_t cd = (pos - home(ck)) & mask;
      if (cd < dist || (cd == dist && k < ck)) return nullptr;
    }
  }
  Slot* find(const K& k) { return const_cast<Slot*>(std::as_const(*this).find(k)); }

  // Asks the cache for the slot where a probe for `k` starts; changes nothing.
  void prefetch(const K& k) const {
    if (capacity_ != 0) __builtin_prefetch(slots_ + home(k));
  }

  // Capacities run 4, 8, 16, …; a table doubles before its load would pass 2/3.
  static std::uint32_t next_capacity(std::uint32_t c) { return c == 0 ? 4 : c * 2; }
  // The capacity a table reaches after n insertions of new keys: the first capacity of the sequence above that
  // keeps the load at or below 2/3.
  static std::uint32_t capacity_for(std::uint32_t n) {
    if (n == 0) return 0;
    std::uint32_t c = next_capacity(0);
    while (static_cast<std::uint64_t>(n) * 3 > static_cast<std::uint64_t>(c) * 2) c = next_capacity(c);
    return c;
  }
  // On an empty table, allocates the capacity that n new keys will reach, so they go in without regrowing.
  void presize(std::uint32_t n) {
    if (size_ == 0 && capacity_for(n) > capacity_) grow(capacity_for(n));
  }

  // Adds the slot unless its key is already there, probing once either way; returns where the key lives and
  // whether it was added. The layout is the same as a find followed by insert_new.
  std::pair<Slot*, bool> insert(Slot s) {
    if (capacity_ != 0) {
      const std::uint32_t mask = capacity_ - 1;
      const K k = KeyOf{}(s);
      std::uint32_t pos = home(k);
      std::uint32_t dist = 0;
      for (;; ++dist, pos = (pos + 1) & mask) {
        Slot& cur = slots_[pos];
        const K& ck = KeyOf{}(cur);
        if (ck == KeyTraits<K>::empty()) break;
        if (ck == k) return {&cur, false};
        const std::uint32_t cd = (pos - home(ck)) & mask;
        if (cd < dist || (cd == dist && k < ck)) break;
      }
      if ((static_cast<std::uint64_t>(size_) + 1) * 3 <= static_cast<std::uint64_t>(capacity_) * 2) {
        ++size_;
        return {place_from(pos, dist, std::move(s)), true};
      }
    }
    return {insert_new(std::move(s)), true};
  }

  // Adds a slot whose key is not in the table; returns where that key now lives.
  Slot* insert_new(Slot s) {
    if ((static_cast<std::uint64_t>(size_) + 1) * 3 > static_cast<std::uint64_t>(capacity_) * 2) {
      grow(next_capacity(capacity_));
    }
    ++size_;
    return place(std::move(s));
  }

  class const_iterator {
   public:
    using value_type = Slot;
    using difference_type = std::ptrdiff_t;
    const_iterator() = default;
    const_iterator(const Slot* p, const Slot* end) : p_(p), end_(end) { skip(); }
    const Slot& operator*() const { return *p_; }
    const Slot* operator->() const { return p_; }
    const_iterator& operator++() {
      ++p_;
      skip();
      return *this;
    }
    const_iterator operator++(int) {
      auto old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.p_ == b.p_; }

   private:
    void skip() {
      while (p_ != end_ && KeyOf{}(*p_) == KeyTraits<K>::empty()) ++p_;
    }
    const Slot* p_ = nullptr;
    const Slot* end_ = nullptr;
  };
  const_iterator begin() const { return {slots_, slots_ + capacity_}; }
  const_iterator end() const { return {slots_ + capacity_, slots_ + capacity_}; }

  // Calls f on every slot in iteration order, gathering the occupied slots of each block of the array first without
  // a branch per slot (a half-empty table mispredicts about every other slot when walked by the iterators). `f`
  // must not change the table.
  template <class F>
  void for_each(F&& f) const {
    constexpr std::uint32_t block = 64;
    std::uint32_t live[block];
    for (std::uint32_t from = 0; from < capacity_; from += block) {
      const std::uint32_t to = capacity_ - from < block ? capacity_ : from + block;
      std::uint32_t n = 0;
      for (std::uint32_t i = from; i < to; ++i) {
        live[n] = i;
        n += KeyOf{}(slots_[i]) == KeyTraits<K>::empty() ? 0 : 1;
      }
      for (std::uint32_t k = 0; k < n; ++k) f(slots_[live[k]]);
    }
  }

 private:
  std::uint32_t home(const K& k) const { return static_cast<std::uint32_t>(KeyTraits<K>::hash(k)) & (capacity_ - 1); }

  Slot* place(Slot s) { return place_from(home(KeyOf{}(s)), 0, std::move(s)); }

  // Robin Hood insertion of `s`, resumed at `pos`, `dist` steps from its home, where a probe for it stopped.
  Slot* place_from(std::uint32_t pos, std::uint32_t dist, Slot s) {
    const std::uint32_t mask = capacity_ - 1;
    Slot* landed = nullptr;
    for (;; ++dist, pos = (pos + 1) & mask) {
      Slot& cur = slots_[pos];
      const K& ck = KeyOf{}(cur);
      if (ck == KeyTraits<K>::empty()) {
        cur = std::move(s);
        return landed != nullptr ? landed : &cur;
      }
      const std::uint32_t cd = (pos - home(ck)) & mask;
      if (cd < dist || (cd == dist && KeyOf{}(s) < ck)) {
        std::swap(cur, s);
        if (landed == nullptr) landed = &cur;
        dist = cd;
      }
    }
  }

  void grow(std::uint32_t capacity) {
    Slot* old = slots_;
    const std::uint32_t old_capacity = capacity_;
    slots_ = new_slots(capacity);
    capacity_ = capacity;
    for (std::uint32_t i = 0; i < capacity; ++i) KeyOf{}.set_empty(slots_[i]);
    for (std::uint32_t i = 0; i < old_capacity; ++i) {
      if (!(KeyOf{}(old[i]) == KeyTraits<K>::empty())) place(std::move(old[i]));
    }
    delete_slots(old, old_capacity);
  }

  // Plain slots (ids and pairs of ids) live in the slot pool; slots that own memory use new[].
  static constexpr bool pooled = std::is_trivially_copyable_v<Slot> && std::is_trivially_destructible_v<Slot> &&
                                 alignof(Slot) <= 16;
  static Slot* new_slots(std::uint32_t n) {
    if constexpr (pooled) {
      return static_cast<Slot*>(allocate_slots(std::size_t{n} * sizeof(Slot)));
    } else {
      return new Slot[n];
    }
  }
  static void delete_slots(Slot* p, std::uint32_t n) {
    if (p == nullptr) return;
    if constexpr (pooled) {
      release_slots(p, std::size_t{n} * sizeof(Slot));
    } else {
      delete[] p;
    }
  }

  Slot* slots_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
};

template <class K>
struct IdentityKey {
  const K& operator()(const K& k) const { return k; }
  void set_empty(K& k) const { k = KeyTraits<K>::empty(); }
};

template <class K, class V>
struct MapSlot {
  K key = KeyTraits<K>::empty();
  V value{};
};

template <class K, class V>
struct SlotKey {
  const K& operator()(const MapSlot<K, V>& s) const { return s.key; }
  void set_empty(MapSlot<K, V>& s) const { s = MapSlot<K, V>{}; }
};

}  // namespace detail

template <class K>
class FlatSet {
  using Table = detail::RobinTable<K, K, detail::IdentityKey<K>>;

 public:
  using const_iterator = typename Table::const_iterator;
  using value_type = K;

  FlatSet() = default;
  FlatSet(std::initializer_list<K> keys) {
    for (const K& k : keys) insert(k);
  }

  // True when `k` was not there before.
  bool insert(const K& k) { return t_.insert(k).second; }
  bool contains(const K& k) const { return t_.find(k) != nullptr; }
  std::uint32_t size() const { return t_.size(); }
  bool empty() const { return t_.empty(); }
  const_iterator begin() const { return t_.begin(); }
  const_iterator end() const { return t_.end(); }
  // f(key) for every key, in iteration order; quicker than the iterators on large sets. `f` must not change the set.
  template <class F>
  void for_each(F&& f) const {
    t_.for_each(f);
  }

  // For an empty set that is about to receive exactly n distinct keys: allocates once, and the layout ends up the
  // same as without the call. (With fewer keys the set stays correct but may be larger than needed.)
  void presize(std::uint32_t n) { t_.presize(n); }

  // Asks the cache for the slot where a look-up of `k` starts, ahead of the look-up itself.
  void prefetch(const K& k) const { t_.prefetch(k); }

  friend bool operator==(const FlatSet& a, const FlatSet& b) {
    if (a.size() != b.size()) return false;
    for (const K& k : a) {
      if (!b.contains(k)) return false;
    }
    return true;
  }

 private:
  Table t_;
};

template <class K, class V>
class FlatMap {
  using Slot = detail::MapSlot<K, V>;
  using Table = detail::RobinTable<K, Slot, detail::SlotKey<K, V>>;

 public:
  using const_iterator = typename Table::const_iterator;
  using value_type = Slot;  // .key and .value

  const V* find(const K& k) const {
    const Slot* s = t_.find(k);
    return s != nullptr ? &s->value : nullptr;
  }
  V* find(const K& k) {
    Slot* s = t_.find(k);
    return s != nullptr ? &s->value : nullptr;
  }
  bool contains(const K& k) const { return t_.find(k) != nullptr; }
  // The value under `k`, inserting `v` first when there is none; the flag is true when it was inserted.
  std::pair<V*, bool> try_emplace(const K& k, V v = V{}) {
    const auto [s, added] = t_.insert(Slot{k, std::move(v)});
    return {&s->value, added};
  }
  std::uint32_t size() const { return t_.size(); }
  bool empty() const { return t_.empty(); }
  const_iterator begin() const { return t_.begin(); }
  const_iterator end() const { return t_.end(); }

 private:
  Table t_;
};

using IdSet = FlatSet<std::uint32_t>;

}  // namespace quorvel
