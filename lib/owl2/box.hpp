// Box<T>: an immutable, shared, heap-held value that compares and hashes by what it holds.
#pragma once

#include <compare>
#include <memory>

#include "owl2/node_pool.hpp"

namespace owl2 {

template <class T>
class Box {
 public:
  // The value and its count share one block from the node pool: a parsed ontology holds one box per nested
  // expression, hundreds of thousands of small equal-sized blocks.
  Box() : p_(std::allocate_shared<const T>(NodePoolAllocator<T>())) {}
  Box(T value)  // NOLINT: implicit on purpose
      : p_(std::allocate_shared<const T>(NodePoolAllocator<T>(), std::move(value))) {}

  const T& operator*() const { return *p_; }
  const T* operator->() const { return p_.get(); }
  const T& get() const { return *p_; }

  friend bool operator==(const Box& a, const Box& b) { return a.p_ == b.p_ || *a.p_ == *b.p_; }
  friend std::strong_ordering operator<=>(const Box& a, const Box& b) {
    if (a.p_ == b.p_) return std::strong_ordering::equal;
    return *a.p_ <=> *b.p_;
  }

 private:
  std::shared_ptr<const T> p_;
};

}  // namespace owl2
