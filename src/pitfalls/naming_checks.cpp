// Checks that judge entities by their names: synonym classes (P02), "is" properties (P03), classes that join two
// concepts (P07), and properties whose normalised names coincide without an axiom relating them (P12).
#include <array>
#include <utility>
#include <variant>

#include <boost/unordered/unordered_flat_set.hpp>

#include "pitfalls/affected_list.hpp"
#include "pitfalls/catalogue.hpp"
#include "pitfalls/checks.hpp"
#include "pitfalls/helpers.hpp"
#include "unicode/case.hpp"

namespace tavoro {

namespace {

using IriPairSet = boost::unordered_flat_set<std::pair<std::string_view, std::string_view>>;

// The properties of one kind with their equivalence and sub-property pairs, for P12.
struct PropertyNames {
  std::vector<std::string_view> declared;  // walk order, each IRI once
  IriSet seen;
  IriPairSet equivalent;  // both orders of every pair
  IriPairSet sub;         // (sub, super)

  void declare(std::string_view iri) {
    if (!is_builtin_iri(iri) && seen.insert(iri).second) declared.push_back(iri);
  }
  template <class List, class IriOf>
  void add_equivalents(const List& members, IriOf iri_of) {
    for (std::size_t i = 0; i < members.size(); ++i)
      for (std::size_t j = i + 1; j < members.size(); ++j) {
        const std::string_view a = iri_of(members[i]), b = iri_of(members[j]);
        equivalent.emplace(a, b);
        equivalent.emplace(b, a);
      }
  }
};

// Appends every pair (a, b), a before b in the list, whose normalised local names are equal and not empty, unless an
// equivalence or a sub-property axiom relates them. Only pairs with equal names can be flagged, so the pairs are
// formed within groups of equal names; the appends come in the order of the full pairwise walk.
void flag_same_names(const PropertyNames& properties, AffectedList& affected) {
  const auto& list = properties.declared;
  std::vector<std::string> names;
  names.reserve(list.size());
  for (auto iri : list) names.push_back(normalize_name(local_name(iri)));
  IriMap<std::vector<std::size_t>> groups;  // normalised name -> positions, ascending
  for (std::size_t i = 0; i < list.size(); ++i)
    if (!names[i].empty()) groups[names[i]].push_back(i);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (names[i].empty()) continue;
    for (std::size_t j : groups.at(names[i])) {
      if (j <= i) continue;
      const std::string_view a = list[i], b = list[j];
      if (properties.equivalent.contains({a, b})) continue;
      if (properties.sub.contains({a, b}) || properties.sub.contains({b, a})) continue;
      affected.add_unique(a);
      affected.add_unique(b);
    }
  }
}

}  // namespace

std::vector<PitfallRecord> check_synonym_classes(const owl2::ComponentSet& components) {
  AffectedList affected;
  std::vector<std::string_view> named;
  std::vector<std::string> lowered;
  for (const auto& annotated : components) {
    const auto* axiom = std::get_if<owl2::EquivalentClasses>(&annotated.component);
    if (axiom == nullptr) continue;
    // Only the operands that are themselves named classes: the classes inside a definition's restrictions are not
    // its synonyms.
    named.clear();
    lowered.clear();
    for (const auto& operand : axiom->classes)
      if (const auto* c = std::get_if<owl2::Class>(&operand.v); c != nullptr && !is_builtin_iri(c->iri.str()))
        named.push_back(c->iri.str());
    for (auto iri : named) lowered.push_back(unicode::to_lower(local_name(iri)));
    for (std::size_t i = 0; i < named.size(); ++i)
      for (std::size_t j = i + 1; j < named.size(); ++j)
        if (namespace_of(named[i]) == namespace_of(named[j]) && lowered[i] != lowered[j]) {
          affected.add_unique(named[i]);
          affected.add_unique(named[j]);
        }
  }
  return record_if_any("P02", affected.take());
}

std::vector<PitfallRecord> check_is_relationships(const owl2::ComponentSet& components) {
  static constexpr std::array<std::string_view, 4> kIsNames{"is", "isa", "is-a", "is_a"};
  AffectedList affected;
  for (const auto& annotated : components) {
    const auto* declaration = std::get_if<owl2::DeclareObjectProperty>(&annotated.component);
    if (declaration == nullptr) continue;
    const auto iri = declaration->entity.iri.str();
    if (is_builtin_iri(iri)) continue;
    const auto lowered = unicode::to_lower(local_name(iri));
    for (auto is_name : kIsNames)
      if (lowered == is_name) affected.add(iri);  // once per declaration component
  }
  return record_if_any("P03", affected.take());
}

std::vector<PitfallRecord> check_merged_concepts(const owl2::ComponentSet& components) {
  AffectedList affected;
  for (const auto& annotated : components) {
    const auto* declaration = std::get_if<owl2::DeclareClass>(&annotated.component);
    if (declaration == nullptr) continue;
    const auto iri = declaration->entity.iri.str();
    if (is_builtin_iri(iri)) continue;
    for (const auto& word : split_identifier_words(local_name(iri)))
      if (word == "and" || word == "or") {
        affected.add(iri);  // once per declaration component
        break;
      }
  }
  return record_if_any("P07", affected.take());
}

std::vector<PitfallRecord> check_undeclared_equivalent_properties(const owl2::ComponentSet& components) {
  PropertyNames object, data;
  auto object_iri = [](const owl2::ObjectPropertyExpression& p) { return property_iri(p).str(); };
  auto data_iri = [](const owl2::DataProperty& p) { return p.iri.str(); };
  for (const auto& annotated : components) {
    const auto& c = annotated.component;
    if (const auto* d = std::get_if<owl2::DeclareObjectProperty>(&c)) {
      object.declare(d->entity.iri.str());
    } else if (const auto* d = std::get_if<owl2::DeclareDataProperty>(&c)) {
      data.declare(d->entity.iri.str());
    } else if (const auto* a = std::get_if<owl2::EquivalentObjectProperties>(&c)) {
      object.add_equivalents(a->properties, object_iri);
    } else if (const auto* a = std::get_if<owl2::SubObjectPropertyOf>(&c)) {
      if (const auto* sub = std::get_if<owl2::ObjectPropertyExpression>(&a->sub))
        object.sub.emplace(object_iri(*sub), object_iri(a->sup));
    } else if (const auto* a = std::get_if<owl2::EquivalentDataProperties>(&c)) {
      data.add_equivalents(a->properties, data_iri);
    } else if (const auto* a = std::get_if<owl2::SubDataPropertyOf>(&c)) {
      data.sub.emplace(a->sub.iri.str(), a->sup.iri.str());
    }
  }
  AffectedList affected;
  flag_same_names(object, affected);
  flag_same_names(data, affected);
  return record_if_any("P12", affected.take());
}

}  // namespace tavoro
