// TermShape: the parts of a term the rules look at, cached per term for the length of one saturation.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "quorvel/model/slot_pool.hpp"
#include "quorvel/model/symbol_table.hpp"

namespace quorvel {

struct TermShape {
  enum Kind : std::uint8_t { Other, Existential, Conjunction } kind = Other;
  std::uint32_t x = 0;  // role of an existential, left operand of an intersection
  std::uint32_t y = 0;  // filler of an existential, right operand of an intersection
};

using TermShapes = PooledVector<TermShape>;

inline TermShapes term_shapes(const SymbolTable& table) {
  const auto& terms = table.terms.items();
  TermShapes shapes(terms.size());
  for (std::size_t i = 0; i < terms.size(); ++i) {
    if (const auto* s = std::get_if<SomeValues>(&terms[i])) {
      shapes[i] = {TermShape::Existential, s->role, s->filler};
    } else if (const auto* n = std::get_if<Intersection>(&terms[i])) {
      shapes[i] = {TermShape::Conjunction, n->left, n->right};
    }
  }
  return shapes;
}

// A flag per term: it is the filler of an existential of the table. Edges only ever lead to such terms.
inline PooledVector<std::uint8_t> existential_fillers(const TermShapes& shapes) {
  PooledVector<std::uint8_t> fillers(shapes.size(), 0);
  for (const TermShape& s : shapes) {
    if (s.kind == TermShape::Existential) fillers[s.y] = 1;
  }
  return fillers;
}

}  // namespace quorvel
