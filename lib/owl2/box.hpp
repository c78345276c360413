// Box<T>: an immutable, shared, heap-held value that compares and hashes by what it holds.
#pragma once

#include <compare>
#include <memory>

namespace owl2 {

template <class T>
class Box {
 public:
  Box() : p_(std::make_shared<const T>()) {}
  Box(T value) : p_(std::make_shared<const T>(std::move(value))) {}  // NOLINT: implicit on purpose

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
