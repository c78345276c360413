// Translation of an ontology's components into told facts over interned ids: subclass pairs between terms, sub-role
// pairs and two-role chains. Only the EL forms the saturation can use are translated; every other component, and
// every component with a class expression outside those forms, contributes nothing. Translation never fails.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "owl2/component_set.hpp"
#include "owl2/model.hpp"
#include "quorvel/model/id_tuples.hpp"
#include "quorvel/model/symbol_table.hpp"

namespace quorvel {

// Fresh roles that stand for the prefix P1 ∘ P2 of a longer property chain are named by this prefix followed by the
// IRIs of P1 and P2 joined by a colon.
inline constexpr std::string_view composition_role_prefix = "urn:quorvel:composition_role:";

// The told facts of one component, or of several merged.
struct AxiomSets {
  PairSet subclass_pairs;  // (sub term, super term)
  PairSet subrole_pairs;   // (sub role, super role)
  ChainSet role_chains;    // (first role, second role, super role)
};

// The translation of a whole ontology: the facts plus the table that names their ids.
struct TranslatedAxioms {
  SymbolTable symbols;
  PairSet subclass_pairs;
  PairSet subrole_pairs;
  ChainSet role_chains;
};

// A new table, then every component in the set's iteration order translated into it; annotations are ignored. The
// numeric ids therefore vary between runs; only look-ups by value are stable.
TranslatedAxioms translate_component_set(const owl2::ComponentSet& components);

AxiomSets translate_component(const owl2::Component& component, SymbolTable& table);

// The term of a class expression, or none when it is not translatable. Intersection operands are put in the
// model's structural order first (stable), so the same operands written in any order give the same term.
std::optional<std::uint32_t> class_expression_to_term(const owl2::ClassExpression& expression, SymbolTable& table);

// None for no ids, the id itself for one, else Intersection(xn, fold(x1 … x(n-1))), interned at each step.
std::optional<std::uint32_t> fold_intersection(std::span<const std::uint32_t> ids, SymbolTable& table);

AxiomSets single_subsumption(std::uint32_t sub, std::uint32_t super);
AxiomSets no_axioms();
AxiomSets merge_axioms(AxiomSets a, const AxiomSets& b);

}  // namespace quorvel
