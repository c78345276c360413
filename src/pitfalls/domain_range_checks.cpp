// Checks on the domains, ranges and inverses of object properties: inverse pairs whose domains and ranges do not
// mirror each other (P05), properties without a domain or a range (P11), and properties without an inverse, sorted
// by what might be done about it (P13).
//
// Domain and range lists are compared as sets of classes: the axioms come in the set's walk order, which means
// nothing, and a class named twice is named once. An absent list (no axiom at all) differs from a present one, even
// an empty one.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <boost/unordered/unordered_flat_set.hpp>

#include "pitfalls/affected_list.hpp"
#include "pitfalls/catalogue.hpp"
#include "pitfalls/checks.hpp"
#include "pitfalls/helpers.hpp"

namespace tavoro {

namespace {

// One text that is equal for two (domain, range) pairs exactly when both sets are equal: every IRI is written with
// its length, so no IRI text can run into the next.
std::string pair_key(const std::vector<std::string_view>& domain, const std::vector<std::string_view>& range) {
  std::string key;
  for (const auto* set : {&domain, &range}) {
    key += std::to_string(set->size());
    key += ';';
    for (auto iri : *set) {
      key += std::to_string(iri.size());
      key += ':';
      key += iri;
    }
  }
  return key;
}

}  // namespace

std::vector<PitfallRecord> check_wrong_inverses(const owl2::ComponentSet& components) {
  const auto maps = collect_property_domains_ranges(components);
  AffectedList affected;
  for (const auto& annotated : components) {
    const auto* axiom = std::get_if<owl2::InverseObjectProperties>(&annotated.component);
    if (axiom == nullptr) continue;
    const auto p1 = property_iri(axiom->first).str(), p2 = property_iri(axiom->second).str();
    if (p1 == p2 || is_builtin_iri(p1) || is_builtin_iri(p2)) continue;
    const auto d1 = class_set(maps.domains, p1), r1 = class_set(maps.ranges, p1);
    const auto d2 = class_set(maps.domains, p2), r2 = class_set(maps.ranges, p2);
    if (!d1 && !r1 && !d2 && !r2) continue;
    if (d1 != r2 || r1 != d2) {
      affected.add_unique(p1);
      affected.add_unique(p2);
    }
  }
  return record_if_any("P05", affected.take());
}

std::vector<PitfallRecord> check_missing_domain_or_range(const owl2::ComponentSet& components) {
  IriSet object_properties, data_properties, object_domains, object_ranges, data_domains, data_ranges;
  for (const auto& annotated : components) {
    const auto& c = annotated.component;
    if (const auto* d = std::get_if<owl2::DeclareObjectProperty>(&c)) {
      if (!is_builtin_iri(d->entity.iri.str())) object_properties.insert(d->entity.iri.str());
    } else if (const auto* d = std::get_if<owl2::DeclareDataProperty>(&c)) {
      if (!is_builtin_iri(d->entity.iri.str())) data_properties.insert(d->entity.iri.str());
    } else if (const auto* a = std::get_if<owl2::ObjectPropertyDomain>(&c)) {
      object_domains.insert(property_iri(a->property).str());
    } else if (const auto* a = std::get_if<owl2::ObjectPropertyRange>(&c)) {
      object_ranges.insert(property_iri(a->property).str());
    } else if (const auto* a = std::get_if<owl2::DataPropertyDomain>(&c)) {
      data_domains.insert(a->property.iri.str());
    } else if (const auto* a = std::get_if<owl2::DataPropertyRange>(&c)) {
      data_ranges.insert(a->property.iri.str());
    }
  }
  auto lacking = [](const IriSet& declared, const IriSet& domains, const IriSet& ranges) {
    return collect_filtered_iris(
        declared, [&](std::string_view iri) { return !domains.contains(iri) || !ranges.contains(iri); });
  };
  auto affected = to_strings(lacking(object_properties, object_domains, object_ranges));
  for (auto iri : lacking(data_properties, data_domains, data_ranges)) affected.emplace_back(iri);
  return record_if_any("P11", std::move(affected));
}

std::vector<PitfallRecord> check_missing_inverses(const owl2::ComponentSet& components) {
  const auto maps = collect_property_domains_ranges(components);
  IriSet declared, inverse_declared, symmetric;
  for (const auto& annotated : components) {
    const auto& c = annotated.component;
    if (const auto* d = std::get_if<owl2::DeclareObjectProperty>(&c)) {
      if (!is_builtin_iri(d->entity.iri.str())) declared.insert(d->entity.iri.str());
    } else if (const auto* a = std::get_if<owl2::InverseObjectProperties>(&c)) {
      inverse_declared.insert(property_iri(a->first).str());
      inverse_declared.insert(property_iri(a->second).str());
    } else if (const auto* a = std::get_if<owl2::SymmetricObjectProperty>(&c)) {
      symmetric.insert(property_iri(a->property).str());
    }
  }
  const auto inverse_candidates = collect_filtered_iris(
      declared, [&](std::string_view iri) { return is_in_neither_set(iri, inverse_declared, symmetric); });
  if (inverse_candidates.empty()) return {};

  struct Candidate {
    ClassSet domain, range;
  };
  std::vector<Candidate> sets;
  sets.reserve(inverse_candidates.size());
  boost::unordered_flat_set<std::string> shapes;  // (domain, range) of every candidate that has both
  for (auto c : inverse_candidates) {
    sets.push_back({class_set(maps.domains, c), class_set(maps.ranges, c)});
    if (sets.back().domain && sets.back().range) shapes.insert(pair_key(*sets.back().domain, *sets.back().range));
  }
  std::vector<std::string> found, symmetric_like, no_suggestion;
  for (std::size_t i = 0; i < inverse_candidates.size(); ++i) {
    const auto& [domain, range] = sets[i];
    const std::string iri(inverse_candidates[i]);
    if (!domain || !range)
      no_suggestion.push_back(iri);
    else if (*domain == *range)
      symmetric_like.push_back(iri);
    else if (shapes.contains(pair_key(*range, *domain)))  // the swapped shape differs from this one: another property
      found.push_back(iri);
    else
      no_suggestion.push_back(iri);
  }
  std::vector<PitfallRecord> out;
  for (auto [id, list] : {std::pair{"P13-Y", &found}, {"P13-S", &symmetric_like}, {"P13-N", &no_suggestion}})
    if (!list->empty()) out.push_back(make_record(id, std::move(*list)));
  return out;
}

}  // namespace tavoro
