// QualityReport: everything an evaluation gives, and its JSON form.
#pragma once

#include <string>

#include "quality/basic_metrics.hpp"
#include "quality/oquare_metrics.hpp"
#include "quality/quality_model.hpp"

namespace tavoro::quality {

struct QualityReport {
  BasicMetrics basic_metrics;
  OquareMetrics metrics;         // raw values
  OquareMetrics metrics_scaled;  // each 1 to 5
  OquareModel model;
};

// Pretty JSON with a two-space indent: the keys are the field names in field order; counts are written as
// integers, the other numbers in their shortest form that reads back the same, whole ones with ".0".
std::string serialize_quality_report(const QualityReport& report);

}  // namespace tavoro::quality
