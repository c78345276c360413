// The pitfall report's records and their JSON form, keys in the order the report format fixes.
#include "pitfalls/report.hpp"

namespace tavoro {

// Each record is moved out of the by-value vector and appended after the records already in the
// report, so records from earlier checks stay first. An empty vector leaves the report unchanged.
void append_records(PitfallReport& report, std::vector<PitfallRecord> records) {
  for (auto& record : records) report.pitfalls.push_back(std::move(record));
}

// The pitfalls array is built first, but "summary" is inserted into the object before "pitfalls".
// Because PitfallJson keeps insertion order, the summary prints first; swapping the two
// assignments would change the output's key order.
PitfallJson serialize_pitfall_report(const PitfallReport& report) {
  PitfallJson pitfalls = PitfallJson::array();
  for (const auto& record : report.pitfalls) pitfalls.push_back(serialize_pitfall_record(record));
  PitfallJson out = PitfallJson::object();
  out["summary"] = serialize_pitfall_summary(report.summary);
  out["pitfalls"] = std::move(pitfalls);
  return out;
}

PitfallJson serialize_pitfall_summary(const PitfallSummary& summary) {
  PitfallJson out = PitfallJson::object();
  out["num_classes"] = summary.num_classes;
  out["num_object_properties"] = summary.num_object_properties;
  out["num_data_properties"] = summary.num_data_properties;
  out["total_pitfall_instances"] = summary.total_pitfall_instances;
  return out;
}

// num_affected_elements is copied from the record's field, not recomputed from the length of
// affected_elements.
PitfallJson serialize_pitfall_record(const PitfallRecord& record) {
  PitfallJson out = PitfallJson::object();
  out["id"] = record.id;
  out["title"] = record.title;
  out["description"] = record.description;
  out["importance"] = record.importance;
  out["affected_elements"] = serialize_affected_elements(record.affected_elements);
  out["num_affected_elements"] = record.num_affected_elements;
  return out;
}

PitfallJson serialize_affected_elements(const std::vector<std::string>& affected) {
  PitfallJson out = PitfallJson::array();
  for (const auto& iri : affected) out.push_back(iri);
  return out;
}

}  // namespace tavoro
