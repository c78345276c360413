// OquareModel: the 29 OQuaRE sub-characteristics grouped into 7 characteristics, and the overall value.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quality/oquare_metrics.hpp"

namespace tavoro::quality {

struct QualityCharacteristic {
  double value = 0;  // the mean of the sub-characteristics
  // Name and value of each sub-characteristic. The report leaves their order open; this one is the order of the
  // characteristic's name list.
  std::vector<std::pair<std::string, double>> subcharacteristics;
};

struct OquareModel {
  double oquare_value = 0;  // the mean of the seven characteristics
  QualityCharacteristic structural;
  QualityCharacteristic functional_adequacy;
  QualityCharacteristic maintainability;
  QualityCharacteristic operability;
  QualityCharacteristic reliability;
  QualityCharacteristic transferability;
  QualityCharacteristic compatibility;
};

using SubcharacteristicValues = std::map<std::string, double, std::less<>>;

// The 29 sub-characteristic values from the scaled metrics.
SubcharacteristicValues compute_subcharacteristics(const OquareMetrics& scaled);

// The listed names present in `values` with their values, and their mean added up in list order (0 for none).
QualityCharacteristic build_characteristic(const std::vector<std::string_view>& names,
                                           const SubcharacteristicValues& values);

OquareModel build_oquare_model(const OquareMetrics& scaled);

}  // namespace tavoro::quality
