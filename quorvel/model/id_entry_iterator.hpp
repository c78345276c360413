// IdEntryIterator: walks the ids of a container indexed by dense ids and yields (id, entry) for the ids that have
// an entry, in ascending id order. The container tells how far ids go (`id_bound`), whether an id has an entry
// (`has_entry`) and what it is (`entry_at`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace quorvel {

template <class Container, class Entry>
class IdEntryIterator {
 public:
  using value_type = std::pair<std::uint32_t, const Entry&>;
  using difference_type = std::ptrdiff_t;
  IdEntryIterator() = default;
  IdEntryIterator(const Container* c, std::uint32_t i) : c_(c), i_(i) { skip(); }
  value_type operator*() const { return {i_, c_->entry_at(i_)}; }
  IdEntryIterator& operator++() {
    ++i_;
    skip();
    return *this;
  }
  friend bool operator==(const IdEntryIterator& a, const IdEntryIterator& b) { return a.i_ == b.i_; }

 private:
  void skip() {
    while (i_ < c_->id_bound() && !c_->has_entry(i_)) ++i_;
  }
  const Container* c_ = nullptr;
  std::uint32_t i_ = 0;
};

}  // namespace quorvel
