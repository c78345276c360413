// The fixed texts of every kind of pitfall record: id, importance, title and description, in check order.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pitfalls/report.hpp"

namespace tavoro {

struct PitfallCatalogueEntry {
  std::string_view id;          // "P02" ... "P41", or a variant id such as "P08-A"
  std::string_view importance;  // "Critical", "Important" or "Minor"
  std::string_view title;
  // The P36 description is a template: its first "{}" takes the ontology IRI, its second the file extension.
  std::string_view description;
};

// Every row, in check order (35 rows for the 31 checks: P08 and P13 have three variants each).
std::span<const PitfallCatalogueEntry> pitfall_catalogue();
// The row of `id`, or nullptr when the catalogue has none.
const PitfallCatalogueEntry* find_catalogue_entry(std::string_view id);

// A record carrying copies of the texts of `id`'s row and `affected` as its affected elements. `id` must be a
// catalogue id.
PitfallRecord make_record(std::string_view id, std::vector<std::string> affected);
// The record of `id` in a list of one when `affected` is not empty, else an empty list.
std::vector<PitfallRecord> record_if_any(std::string_view id, std::vector<std::string> affected);

}  // namespace tavoro
