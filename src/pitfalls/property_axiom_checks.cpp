// Checks on the axioms about properties: several domains or ranges, a property inverse to itself, an inverse
// declared for a symmetric property, equivalent properties that disagree on domain or range, symmetric and
// transitive properties whose domain and range differ, and property chains of a single property.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pitfalls/affected_list.hpp"
#include "pitfalls/catalogue.hpp"
#include "pitfalls/checks.hpp"
#include "pitfalls/helpers.hpp"

namespace tavoro {

namespace {

using IriCounts = IriMap<std::uint64_t>;

// The component as an axiom of kind `Axiom`, or null.
template <class Axiom>
const Axiom* as(const owl2::AnnotatedComponent& ac) {
  return std::get_if<Axiom>(&ac.component);
}

// P28 and P29: every axiom of kind `Axiom` whose property has both a domain and a range entry, and whose domain
// classes and range classes differ as sets; one entry per axiom.
template <class Axiom>
std::vector<PitfallRecord> check_domain_differs_from_range(const owl2::ComponentSet& components, std::string_view id) {
  const PropertyDomainsRanges maps = collect_property_domains_ranges(components);
  AffectedList affected;
  for (const auto& ac : components) {
    const auto* axiom = as<Axiom>(ac);
    if (axiom == nullptr) continue;
    const std::string_view p = property_iri(axiom->property).str();
    if (is_builtin_iri(p)) continue;
    const auto domain = class_set(maps.domains, p);
    const auto range = class_set(maps.ranges, p);
    if (!domain || !range) continue;
    if (*domain != *range) affected.add(p);
  }
  return record_if_any(id, affected.take());
}

}  // namespace

std::vector<PitfallRecord> check_multiple_domains_or_ranges(const owl2::ComponentSet& components) {
  // Object domains, object ranges, data domains, data ranges: counted apart.
  std::array<IriCounts, 4> counts;
  for (const auto& ac : components) {
    if (const auto* a = as<owl2::ObjectPropertyDomain>(ac)) ++counts[0][property_iri(a->property).str()];
    else if (const auto* a = as<owl2::ObjectPropertyRange>(ac)) ++counts[1][property_iri(a->property).str()];
    else if (const auto* a = as<owl2::DataPropertyDomain>(ac)) ++counts[2][a->property.iri.str()];
    else if (const auto* a = as<owl2::DataPropertyRange>(ac)) ++counts[3][a->property.iri.str()];
  }
  AffectedList affected;
  for (const auto& counter : counts) {
    for (const auto& [iri, n] : counter) {
      if (n >= 2 && !is_builtin_iri(iri)) affected.add_unique(iri);
    }
  }
  return record_if_any("P19", affected.take());
}

std::vector<PitfallRecord> check_self_inverse_properties(const owl2::ComponentSet& components) {
  AffectedList affected;
  for (const auto& ac : components) {
    const auto* a = as<owl2::InverseObjectProperties>(ac);
    if (a == nullptr) continue;
    const std::string_view first = property_iri(a->first).str();
    if (first == property_iri(a->second).str()) affected.add_unique(first);
  }
  return record_if_any("P25", affected.take());
}

std::vector<PitfallRecord> check_inverse_of_symmetric_properties(const owl2::ComponentSet& components) {
  IriSet inverse;
  IriSet symmetric;
  for (const auto& ac : components) {
    if (const auto* a = as<owl2::InverseObjectProperties>(ac)) {
      inverse.insert(property_iri(a->first).str());
      inverse.insert(property_iri(a->second).str());
    } else if (const auto* a = as<owl2::SymmetricObjectProperty>(ac)) {
      const std::string_view p = property_iri(a->property).str();
      if (!is_builtin_iri(p)) symmetric.insert(p);
    }
  }
  AffectedList affected;
  for (const std::string_view p : symmetric) {
    if (inverse.contains(p)) affected.add(p);
  }
  return record_if_any("P26", affected.take());
}

std::vector<PitfallRecord> check_wrong_equivalent_properties(const owl2::ComponentSet& components) {
  const PropertyDomainsRanges maps = collect_property_domains_ranges(components);
  AffectedList affected;
  for (const auto& ac : components) {
    const auto* a = as<owl2::EquivalentObjectProperties>(ac);
    if (a == nullptr) continue;
    // Each member's domain and range sets, made once for all the pairs it is in.
    struct Member {
      std::string_view iri;
      ClassSet domain, range;
    };
    std::vector<Member> members;
    members.reserve(a->properties.size());
    for (const auto& pe : a->properties) {
      const std::string_view p = property_iri(pe).str();
      members.push_back({p, class_set(maps.domains, p), class_set(maps.ranges, p)});
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
      for (std::size_t j = i + 1; j < members.size(); ++j) {
        const Member& mi = members[i];
        const Member& mj = members[j];
        if (is_builtin_iri(mi.iri) || is_builtin_iri(mj.iri)) continue;
        if (!mi.domain && !mj.domain && !mi.range && !mj.range) continue;
        if (mi.domain == mj.domain && mi.range == mj.range) continue;
        affected.add_unique(mi.iri);
        affected.add_unique(mj.iri);
      }
    }
  }
  return record_if_any("P27", affected.take());
}

std::vector<PitfallRecord> check_wrong_symmetric_properties(const owl2::ComponentSet& components) {
  return check_domain_differs_from_range<owl2::SymmetricObjectProperty>(components, "P28");
}

std::vector<PitfallRecord> check_wrong_transitive_properties(const owl2::ComponentSet& components) {
  return check_domain_differs_from_range<owl2::TransitiveObjectProperty>(components, "P29");
}

std::vector<PitfallRecord> check_single_property_chains(const owl2::ComponentSet& components) {
  AffectedList affected;
  for (const auto& ac : components) {
    const auto* a = as<owl2::SubObjectPropertyOf>(ac);
    if (a == nullptr) continue;
    const auto* chain = std::get_if<owl2::ObjectPropertyChain>(&a->sub);
    if (chain != nullptr && chain->properties.size() == 1) affected.add_unique(property_iri(a->sup).str());
  }
  return record_if_any("P33", affected.take());
}

}  // namespace tavoro
