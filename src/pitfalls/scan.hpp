// scan_pitfalls: the selected checks in their fixed order over one ontology, then the summary counts.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "owl2/component_set.hpp"
#include "pitfalls/report.hpp"

namespace tavoro {

// The ids a caller asked for; absent means every check.
using PitfallIdSet = std::unordered_set<std::string>;

using PitfallCheckFunction = std::vector<PitfallRecord> (*)(const owl2::ComponentSet& components);

// One row of the fixed order: the id its gate looks up, and the check (nullptr for a check this build lacks).
struct PitfallCheck {
  std::string_view gate_id;
  PitfallCheckFunction run;
};

// The 31 checks in the order they run.
std::span<const PitfallCheck> pitfall_checks();

// True when the set is absent or holds exactly `gate_id` (the three-character id; variant ids are never looked up).
bool check_requested(const std::optional<PitfallIdSet>& requested_pitfall_ids, std::string_view gate_id);

// Runs every requested check in the fixed order and counts the declarations. Reads the set only; never fails.
PitfallReport scan_pitfalls(const owl2::ComponentSet& components,
                            const std::optional<PitfallIdSet>& requested_pitfall_ids);

}  // namespace tavoro
