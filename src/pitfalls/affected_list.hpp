// AffectedList: the IRIs a check reports, in the order it appends them, with a hash set beside the list so that an
// append which skips repeats costs O(1) instead of a search of the list.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include <boost/unordered/unordered_flat_set.hpp>

namespace tavoro {

class AffectedList {
 public:
  AffectedList() = default;
  AffectedList(const AffectedList&) = delete;
  AffectedList& operator=(const AffectedList&) = delete;
  AffectedList(AffectedList&&) = default;
  AffectedList& operator=(AffectedList&&) = default;

  // Appends `iri` unless the list already holds it; true when it was appended.
  bool add_unique(std::string_view iri) {
    if (seen_.contains(iri)) return false;
    items_.emplace_back(iri);
    seen_.insert(std::string_view(items_.back()));
    return true;
  }
  // Appends `iri` even when the list already holds it (for checks that report one entry per declaration).
  void add(std::string_view iri) {
    items_.emplace_back(iri);
    seen_.insert(std::string_view(items_.back()));
  }
  bool contains(std::string_view iri) const { return seen_.contains(iri); }
  bool empty() const { return items_.empty(); }
  std::size_t size() const { return items_.size(); }

  // The IRIs in append order; the list is empty afterwards.
  std::vector<std::string> take() {
    std::vector<std::string> out(std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()));
    seen_.clear();
    items_.clear();
    return out;
  }

 private:
  // A deque never moves its elements when it grows, so the set can point into them.
  std::deque<std::string> items_;
  boost::unordered_flat_set<std::string_view> seen_;
};

}  // namespace tavoro
