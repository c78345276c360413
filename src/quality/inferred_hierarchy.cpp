// Every read of the reasoner's result is in this file: the term look-ups and the subsumer sets.
#include "quality/inferred_hierarchy.hpp"

#include <optional>

#include "quorvel/model/symbol_table.hpp"
#include "quorvel/owl/translate.hpp"
#include "quorvel/reasoner/saturation.hpp"

namespace tavoro::quality {

namespace {

constexpr std::uint32_t not_a_class = ~std::uint32_t{0};

// The positions of the members of `above` (x's subsumer set) that are classes of the hierarchy other than x.
template <class SubsumerSet>
std::vector<std::uint32_t> collect_known_subsumers(std::uint32_t x, const SubsumerSet& above,
                                                   const std::vector<std::uint32_t>& position_of) {
  std::vector<std::uint32_t> known;
  for (std::uint32_t s : above) {
    if (s == x || s >= position_of.size()) continue;
    if (position_of[s] != not_a_class) known.push_back(position_of[s]);
  }
  return known;
}

}  // namespace

ClassHierarchy infer_class_hierarchy(const owl2::ComponentSet& components, const IriSet& class_iris) {
  const quorvel::SaturationState state = quorvel::run_saturation(quorvel::translate_component_set(components));
  const auto& symbols = state.symbols;

  ClassHierarchy h;
  h.class_ids.push_back(quorvel::find_named_class(symbols, quorvel::owl_thing_iri).value_or(0));
  std::vector<std::uint32_t> position_of(symbols.terms.size(), not_a_class);
  position_of[h.class_ids[0]] = thing_position;
  for (const auto& iri : class_iris) {
    const std::optional<std::uint32_t> id = quorvel::find_named_class(symbols, iri.str());
    if (!id || position_of[*id] != not_a_class) continue;
    position_of[*id] = static_cast<std::uint32_t>(h.class_ids.size());
    h.class_ids.push_back(*id);
  }

  // The known subsumers of every class (none for a class without a subsumer entry): t's subsumer set holds a class s
  // other than t exactly when s is among t's known subsumers, so the reduction needs nothing else.
  const auto n = static_cast<std::uint32_t>(h.class_ids.size());
  PositionLists known(n);
  for (std::uint32_t x = 0; x < n; ++x)
    if (const auto* above = state.subsumers.find(h.class_ids[x]))
      known[x] = collect_known_subsumers(h.class_ids[x], *above, position_of);

  h.direct_parents = reduce_to_direct_parents(known);
  return h;
}

}  // namespace tavoro::quality
