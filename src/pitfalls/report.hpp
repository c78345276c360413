// The pitfall report: one record per kind of pitfall found, the summary counts, and their JSON form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavoro {

// One detected kind of pitfall, with the full IRIs of the entities it affects in the order the check found them.
struct PitfallRecord {
  std::string id;
  std::string title;
  std::string description;
  std::string importance;
  std::vector<std::string> affected_elements;
  std::uint64_t num_affected_elements = 0;
};

// Declaration counts over the whole ontology (built-in IRIs left out) and the weight of all records.
struct PitfallSummary {
  std::uint64_t num_classes = 0;
  std::uint64_t num_object_properties = 0;
  std::uint64_t num_data_properties = 0;
  // Every record adds its number of affected elements, a record without affected elements adds 1.
  std::uint64_t total_pitfall_instances = 0;
};

struct PitfallReport {
  std::vector<PitfallRecord> pitfalls;  // in the order the checks made them
  PitfallSummary summary;
};

// Appends the records one check made, in their order, to the end of the report's list.
void append_records(PitfallReport& report, std::vector<PitfallRecord> records);

// The JSON writer's values, objects with their keys in insertion order.
using PitfallJson = nlohmann::ordered_json;

// {"summary": ..., "pitfalls": [...]}; the caller chooses pretty printing.
PitfallJson serialize_pitfall_report(const PitfallReport& report);
// {"num_classes", "num_object_properties", "num_data_properties", "total_pitfall_instances"}
PitfallJson serialize_pitfall_summary(const PitfallSummary& summary);
// {"id", "title", "description", "importance", "affected_elements", "num_affected_elements"}
PitfallJson serialize_pitfall_record(const PitfallRecord& record);
PitfallJson serialize_affected_elements(const std::vector<std::string>& affected);

}  // namespace tavoro
