/*
 * Lays out, for each term, one run in a shared array that `of` reads back: four header entries
 * holding the shape and list lengths, then the told supers, the intersections keyed by their other
 * operand, and the filled existentials keyed by role. Operand bytes are set along the way.
 */
#include "quorvel/reasoner/trigger_index.hpp"

namespace quorvel {

TriggerIndex::TriggerIndex(const SaturationState& state, const TermShapes& shapes)
    : start_(shapes.size(), 0), runs_(header_size, Trigger{0, 0}), operands_(shapes.size(), 0) {
  const auto terms = static_cast<std::uint32_t>(shapes.size());
  for (std::uint32_t b = 0; b < terms; ++b) {
    const TermShape& shape = shapes[b];
    const auto* told = state.told_subsumers.find(b);
    const auto* right = state.intersections_by_right.find(b);
    const auto* left = state.intersections_by_left.find(b);
    const auto* existentials = state.existentials_by_filler.find(b);
    const auto told_count = told != nullptr ? static_cast<std::uint32_t>(told->size()) : 0;
    const std::uint32_t right_count = right != nullptr ? right->size() : 0;
    const std::uint32_t left_count = left != nullptr ? left->size() : 0;
    const std::uint32_t existential_count = existentials != nullptr ? existentials->size() : 0;
    // Such terms keep start_ 0 and share that empty run.
    if (shape.kind == TermShape::Other && told_count + right_count + left_count + existential_count == 0) continue;
    start_[b] = static_cast<std::uint32_t>(runs_.size());
    runs_.push_back({shape.kind, shape.x});
    runs_.push_back({shape.y, told_count});
    runs_.push_back({right_count, left_count});
    runs_.push_back({existential_count, 0});
    if (told != nullptr) {
      for (const IdPair& p : *told) runs_.push_back({0, p.super});
    }
    if (right != nullptr) {
      for (const auto& slot : *right) {
        runs_.push_back({slot.key, slot.value});
        // Keys of the by-right map are left operands.
        operands_[slot.key] |= left_operand;
      }
    }
    if (left != nullptr) {
      for (const auto& slot : *left) {
        runs_.push_back({slot.key, slot.value});
        operands_[slot.key] |= right_operand;
      }
    }
    if (existentials != nullptr) {
      // The key is the existential's role, shapes[e].x.
      for (std::uint32_t e : *existentials) runs_.push_back({shapes[e].x, e});
    }
  }
}

}  // namespace quorvel
