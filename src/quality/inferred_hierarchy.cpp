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

  h.direct_parents.resize(h.class_ids.size());
  std::vector<std::uint8_t> removed;
  for (std::uint32_t x = 0; x < h.class_ids.size(); ++x) {
    const auto* above = state.subsumers.find(h.class_ids[x]);
    if (!above) continue;
    const std::vector<std::uint32_t> known = collect_known_subsumers(h.class_ids[x], *above, position_of);
    // s drops out when it subsumes another known subsumer t. The test reads `known`, never the shrinking
    // candidates, so equivalent subsumers remove each other.
    removed.assign(known.size(), 0);
    for (std::size_t j = 0; j < known.size(); ++j) {
      const auto* above_t = state.subsumers.find(h.class_ids[known[j]]);
      if (!above_t) continue;
      for (std::size_t i = 0; i < known.size(); ++i)
        if (i != j && !removed[i] && above_t->contains(h.class_ids[known[i]])) removed[i] = 1;
    }
    auto& parents = h.direct_parents[x];
    for (std::size_t i = 0; i < known.size(); ++i)
      if (!removed[i]) parents.push_back(known[i]);
  }
  return h;
}

}  // namespace tavoro::quality
