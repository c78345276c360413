// The metrics as ratios of counts, each division guarded so that a zero divisor gives 0, and the three scalings.
// Every comparison is a strict "greater than": a value on a threshold falls into the lower band, and a value that
// compares false everywhere gets the last band.
#include "quality/oquare_metrics.hpp"

namespace tavoro::quality {

namespace {

// Any divisor that is not above zero yields 0, negative ones included.
double ratio(double numerator, double denominator) { return denominator > 0 ? numerator / denominator : 0.0; }

}  // namespace

double scale_ratio(double x) {
  if (x > 0.8) return 5;
  if (x > 0.6) return 4;
  if (x > 0.4) return 3;
  if (x > 0.2) return 2;
  return 1;
}

// The bands run downward as x grows: with thresholds 8, 6, 4, 2, x = 5 is above 4 but not 6 and
// gets 3, and x = 8 exactly gets 2.
double scale_count(double x, double t1, double t2, double t3, double t4) {
  if (x > t1) return 1;
  if (x > t2) return 2;
  if (x > t3) return 3;
  if (x > t4) return 4;
  return 5;
}

// A large x gets a low score: x = 2.5 gives 0.4, which is not above 0.4, so 2, while any positive
// x below 1.25 gives 5.
double scale_reciprocal(double x) { return x == 0 ? 5 : scale_ratio(1 / x); }

OquareMetrics compute_oquare_metrics(const BasicMetrics& b, std::uint64_t told_subclass_count) {
  // Converting to double keeps counts exact up to 2^53; a count stopped at the largest 64-bit
  // value becomes about 1.8e19.
  const auto f = [](std::uint64_t n) { return static_cast<double>(n); };
  const double classes = f(b.num_classes);
  const double leaves = f(b.num_leaf_classes);
  const double relations = f(b.sum_of_class_relationships);
  const double usages = f(b.num_property_usages);
  OquareMetrics m;
  m.ANOnto = ratio(f(b.sum_of_annotations), classes);
  m.AROnto = ratio(f(b.sum_of_attributes), classes);
  m.CBOOnto = ratio(f(b.sum_of_direct_ancestors), classes);
  // The same raw value as CBOOnto; the two differ only in how scale_oquare_metrics maps them.
  m.CBOnto2 = m.CBOOnto;
  m.CROnto = ratio(f(b.num_instances), classes);
  m.DITOnto = f(b.max_depth);
  m.INROnto = ratio(relations, classes);
  m.LCOMOnto = ratio(f(b.sum_of_path_lengths), f(b.num_paths));
  m.NACOnto = ratio(f(b.sum_of_direct_ancestors_of_leaves), leaves);
  // Divides by the classes that are not leaves; when every class is a leaf the divisor is 0 and
  // the result is 0.
  m.NOCOnto = ratio(relations, classes - leaves);
  m.NOMOnto = ratio(usages, classes);
  m.POnto = ratio(f(told_subclass_count), classes);
  // PROnto and RROnto share a divisor and add up to 1 when it is positive: 30 relations and 10
  // usages give 0.25 and 0.75.
  m.PROnto = ratio(usages, relations + usages);
  m.RFCOnto = ratio(usages + f(b.sum_of_direct_ancestors), classes);
  m.RROnto = ratio(relations, relations + usages);
  // Divides by classes - 1 rather than through ratio, guarded by the class count: 10 classes with
  // 3 multi-parent ones give 3 / 9, about 0.33.
  m.TMOnto = b.num_classes < 2 ? 0.0 : f(b.num_multi_parent_classes) / (classes - 1);
  m.TMOnto2 = ratio(f(b.sum_of_ancestors_of_multi_parent_classes), f(b.num_multi_parent_classes));
  m.WMCOnto = ratio(f(b.sum_of_path_lengths), leaves);
  m.WMCOnto2 = ratio(f(b.num_paths), leaves);
  return m;
}

OquareMetrics scale_oquare_metrics(const OquareMetrics& raw) {
  // Both lambdas fix descending thresholds: a depth of 3 through count8 is above 2 only and scores
  // 4.
  const auto count8 = [](double x) { return scale_count(x, 8, 6, 4, 2); };
  const auto count12 = [](double x) { return scale_count(x, 12, 8, 6, 3); };
  OquareMetrics s;
  s.ANOnto = scale_ratio(raw.ANOnto);
  s.AROnto = scale_ratio(raw.AROnto);
  s.CBOOnto = count8(raw.CBOOnto);
  s.CBOnto2 = scale_reciprocal(raw.CBOnto2);
  s.CROnto = scale_ratio(raw.CROnto);
  s.DITOnto = count8(raw.DITOnto);
  s.INROnto = scale_ratio(raw.INROnto);
  s.LCOMOnto = count8(raw.LCOMOnto);
  s.NACOnto = count8(raw.NACOnto);
  s.NOCOnto = count12(raw.NOCOnto);
  s.NOMOnto = count8(raw.NOMOnto);
  s.POnto = scale_reciprocal(raw.POnto);
  s.PROnto = scale_ratio(raw.PROnto);
  s.RFCOnto = count12(raw.RFCOnto);
  s.RROnto = scale_ratio(raw.RROnto);
  // Thresholds on a share: a TMOnto of 0.33 is above 0.3 but not 0.4 and scores 2.
  s.TMOnto = scale_count(raw.TMOnto, 0.4, 0.3, 0.2, 0.1);
  s.TMOnto2 = scale_reciprocal(raw.TMOnto2);
  s.WMCOnto = scale_count(raw.WMCOnto, 15, 11, 8, 5);
  s.WMCOnto2 = scale_reciprocal(raw.WMCOnto2);
  return s;
}

}  // namespace tavoro::quality
