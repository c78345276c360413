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
    {"P19", nullptr},
    {"P20", nullptr},
    {"P21", nullptr},
    {"P22", nullptr},
    {"P24", nullptr},
    {"P25", nullptr},
    {"P26", nullptr},
    {"P27", nullptr},
    {"P28", nullptr},
    {"P29", nullptr},
    {"P30", nullptr},
    {"P31", nullptr},
    {"P32", nullptr},
    {"P33", nullptr},
    {"P34", nullptr},
    {"P35", nullptr},
    {"P36", nullptr},
    {"P38", nullptr},
    {"P39", nullptr},
    {"P41", nullptr},
}};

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

std::span<const PitfallCheck> pitfall_checks() { return kChecks; }

bool check_requested(const std::optional<PitfallIdSet>& requested_pitfall_ids, std::string_view gate_id) {
  return !requested_pitfall_ids || requested_pitfall_ids->contains(std::string(gate_id));
}

PitfallReport scan_pitfalls(const owl2::ComponentSet& components,
                            const std::optional<PitfallIdSet>& requested_pitfall_ids) {
  PitfallReport report;
  for (const auto& check : kChecks)
    if (check.run != nullptr && check_requested(requested_pitfall_ids, check.gate_id))
      append_records(report, check.run(components));
  report.summary = count_declarations(components);
  for (const auto& record : report.pitfalls)
    report.summary.total_pitfall_instances += record.num_affected_elements > 0 ? record.num_affected_elements : 1;
  return report;
}

}  // namespace tavoro
