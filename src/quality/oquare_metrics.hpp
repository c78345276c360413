// OquareMetrics: the nineteen OQuaRE metrics computed from the basic counts, and their scaling onto 1 to 5.
#pragma once

#include <cstdint>

#include "quality/basic_metrics.hpp"

namespace tavoro::quality {

// The field order is the order of the report's keys, which are the field names. Raw values are finite and not
// negative; scaled ones are 1.0, 2.0, 3.0, 4.0 or 5.0.
struct OquareMetrics {
  double ANOnto = 0;    // annotations per class
  double AROnto = 0;    // property domains per class
  double CBOOnto = 0;   // direct parents per class
  double CBOnto2 = 0;   // the same value, scaled by its reciprocal
  double CROnto = 0;    // individuals per class
  double DITOnto = 0;   // longest route from a leaf
  double INROnto = 0;   // direct children per class
  double LCOMOnto = 0;  // mean route length
  double NACOnto = 0;   // direct parents per leaf
  double NOCOnto = 0;   // direct children per class that has some
  double NOMOnto = 0;   // property usages per class
  double POnto = 0;     // told subclass axioms per class
  double PROnto = 0;    // share of property usages among relations
  double RFCOnto = 0;   // property usages and direct parents per class
  double RROnto = 0;    // share of class relations among relations
  double TMOnto = 0;    // share of classes with several parents
  double TMOnto2 = 0;   // direct parents per multi-parent class
  double WMCOnto = 0;   // route length per leaf
  double WMCOnto2 = 0;  // routes per leaf

  friend bool operator==(const OquareMetrics&, const OquareMetrics&) = default;
};

// 5 above 0.8, 4 above 0.6, 3 above 0.4, 2 above 0.2, else 1.
double scale_ratio(double x);
// 1 above t1, 2 above t2, 3 above t3, 4 above t4, else 5 (t1 > t2 > t3 > t4).
double scale_count(double x, double t1, double t2, double t3, double t4);
// 5 for 0, else scale_ratio of 1 / x.
double scale_reciprocal(double x);

OquareMetrics compute_oquare_metrics(const BasicMetrics& basic, std::uint64_t told_subclass_count);
OquareMetrics scale_oquare_metrics(const OquareMetrics& raw);

}  // namespace tavoro::quality
