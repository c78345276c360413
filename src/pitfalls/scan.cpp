// The fixed order of the checks, the gate in front of each, and the summary walk.
#include "pitfalls/scan.hpp"

#include <array>
#include <variant>

#include "pitfalls/checks.hpp"
#include "pitfalls/helpers.hpp"

namespace tavoro {

namespace {

// Gate id and check, in the order the report lists their records.
constexpr std::array<PitfallCheck, 31> kChecks{{
    {"P02", check_synonym_classes},
    {"P03", check_is_relationships},
    {"P04", check_unconnected_elements},
    {"P05", check_wrong_inverses},
    {"P06", check_hierarchy_cycles},
    {"P07", check_merged_concepts},
    {"P08", check_missing_annotations},
    {"P10", check_missing_disjointness},
    {"P11", check_missing_domain_or_range},
    {"P12", check_undeclared_equivalent_properties},
    {"P13", check_missing_inverses},
    // Property axioms, naming texts, definitions, declarations and the ontology header.
    {"P19", check_multiple_domains_or_ranges},
    {"P20", check_misused_annotations},
    {"P21", check_miscellaneous_classes},
    {"P22", check_mixed_naming_conventions},
    {"P24", check_recursive_definitions},
    {"P25", check_self_inverse_properties},
    {"P26", check_inverse_of_symmetric_properties},
    {"P27", check_wrong_equivalent_properties},
    {"P28", check_wrong_symmetric_properties},
    {"P29", check_wrong_transitive_properties},
    {"P30", check_undeclared_equivalent_classes},
    {"P31", check_wrong_equivalent_classes},
    {"P32", check_classes_with_same_label},
    {"P33", check_single_property_chains},
    {"P34", check_untyped_classes},
    {"P35", check_untyped_properties},
    {"P36", check_file_extension_in_uri},
    {"P38", check_missing_ontology_declaration},
    {"P39", check_ambiguous_namespace},
    {"P41", check_missing_license},
}};

// Counts declaration components of the three kinds whose IRI is not built-in; every other
// component kind is ignored. total_pitfall_instances is left at 0 here and filled in by
// scan_pitfalls.
PitfallSummary count_declarations(const owl2::ComponentSet& components) {
  PitfallSummary summary;
  for (const auto& annotated : components) {
    const auto& c = annotated.component;
    if (const auto* d = std::get_if<owl2::DeclareClass>(&c)) {
      if (!is_builtin_iri(d->entity.iri.str())) ++summary.num_classes;
    } else if (const auto* d = std::get_if<owl2::DeclareObjectProperty>(&c)) {
      if (!is_builtin_iri(d->entity.iri.str())) ++summary.num_object_properties;
    } else if (const auto* d = std::get_if<owl2::DeclareDataProperty>(&c)) {
      if (!is_builtin_iri(d->entity.iri.str())) ++summary.num_data_properties;
    }
  }
  return summary;
}

}  // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const PitfallCheck> pitfall_checks() { return kChecks; }

// The gate id is copied into a std::string because the set is keyed by std::string. For example,
// with the set {"P19"}, gate "P19" returns true and gate "P02" returns false.
bool check_requested(const std::optional<PitfallIdSet>& requested_pitfall_ids, std::string_view gate_id) {
  return !requested_pitfall_ids || requested_pitfall_ids->contains(std::string(gate_id));
}

PitfallReport scan_pitfalls(const owl2::ComponentSet& components,
                            const std::optional<PitfallIdSet>& requested_pitfall_ids) {
  PitfallReport report;
  // A row whose run is nullptr is skipped even when its id was requested. The records follow
  // kChecks order, not the order of the requested set.
  for (const auto& check : kChecks)
    if (check.run != nullptr && check_requested(requested_pitfall_ids, check.gate_id))
      append_records(report, check.run(components));
  // This assignment replaces the whole summary, so the total must be added up afterwards or it
  // would be reset to 0.
  report.summary = count_declarations(components);
  // A record counts its affected elements, or 1 when it has none. For example, two records with 3
  // and 0 affected elements give a total of 4.
  for (const auto& record : report.pitfalls)
    report.summary.total_pitfall_instances += record.num_affected_elements > 0 ? record.num_affected_elements : 1;
  return report;
}

}  // namespace tavoro
