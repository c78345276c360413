#include "owl2/component_order.hpp"

#include <algorithm>

namespace owl2 {

namespace {

// A member's address spread over 64 bits, so that the sum of a set of addresses says which set it was.
std::uint64_t address_mix(const AnnotatedComponent* p) {
  auto x = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

std::uint64_t address_checksum(const ComponentSet& set) {
  std::uint64_t sum = 0;
  for (const auto& c : set) sum += address_mix(&c);
  return sum;
}

bool less(const AnnotatedComponent* a, const AnnotatedComponent* b) { return *a < *b; }

}  // namespace

bool ComponentOrder::matches(const ComponentSet& set) const {
  return built_ && size_ == set.size() && checksum_ == address_checksum(set);
}

bool ComponentOrder::sections_ascending() const {
  for (std::size_t k = 0; k < component_kind_count; ++k) {
    const auto& items = index_.by_kind[k].items_;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i]->component.index() != k) return false;
      if (i > 0 && !less(items[i - 1], items[i])) return false;
    }
  }
  return true;
}

void ComponentOrder::record(const ComponentSet& set) {
  built_ = true;
  size_ = set.size();
  checksum_ = address_checksum(set);
}

void ComponentOrder::rebuild(const ComponentSet& set) {
  index_ = index_components_by_kind(set);
  record(set);
}

const ComponentIndex& ComponentOrder::index_of(const ComponentSet& set) {
  if (!matches(set) || !sections_ascending()) rebuild(set);
  return index_;
}

std::size_t ComponentOrder::insert(ComponentSet& set, std::span<const AnnotatedComponent> components,
                                   std::vector<AnnotatedComponent>* changed) {
  bool in_step = matches(set);
  std::size_t added = 0;
  for (const auto& given : components) {
    AnnotatedComponent c = given;
    normalize_component(c);
    auto [it, inserted] = set.insert(std::move(c));
    if (!inserted) continue;
    ++added;
    if (changed) changed->push_back(*it);
    // Members live in nodes of their own, so a regrowth of the table moves none of them and the view stays valid.
    if (!in_step) continue;
    auto& items = index_.by_kind[it->component.index()].items_;
    items.insert(std::upper_bound(items.begin(), items.end(), &*it, less), &*it);
    ++size_;
    checksum_ += address_mix(&*it);
  }
  if (!in_step) built_ = false;
  return added;
}

std::size_t ComponentOrder::remove(ComponentSet& set, std::span<const AnnotatedComponent> components,
                                   std::vector<AnnotatedComponent>* changed) {
  bool in_step = matches(set);
  std::size_t removed = 0;
  for (const auto& given : components) {
    AnnotatedComponent c = given;
    normalize_component(c);
    auto it = set.find(c);
    if (it == set.end()) continue;
    ++removed;
    if (in_step) {
      auto& items = index_.by_kind[it->component.index()].items_;
      auto at = std::lower_bound(items.begin(), items.end(), &*it, less);
      if (at != items.end() && *at == &*it) {
        items.erase(at);
        --size_;
        checksum_ -= address_mix(&*it);
      } else {
        in_step = false;
      }
    }
    if (changed) changed->push_back(*it);
    set.erase(it);
  }
  // Erasing moves no other member.
  if (!in_step) built_ = false;
  return removed;
}

}  // namespace owl2
