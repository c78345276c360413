// The report is written by hand rather than through a JSON value: its shape is fixed, its keys need no escaping,
// and the numbers must come out in the shortest form that reads back, which std::to_chars guarantees.
#include "quality/quality_report.hpp"

#include <charconv>
#include <cstdint>
#include <string_view>

namespace tavoro::quality {

namespace {

// Writes nested objects member by member, each member on its own line, indented two spaces per level.
class JsonOut {
 public:
  // Appends to the caller's string through a reference, which must outlive this writer.
  explicit JsonOut(std::string& out) : out_(out) {}

  // Resets first_ so the first member inside writes no comma: open, key("a"), number(1), close
  // give a brace, a line of two spaces and "a": 1, then a closing brace on its own line.
  void open() {
    out_.push_back('{');
    ++depth_;
    first_ = true;
  }
  // Lowers the depth before the line break so the brace lines up with its opening key; an empty
  // object, still at first_, closes on the same line as {}. Setting first_ afterwards makes the
  // parent's next key write a comma.
  void close() {
    --depth_;
    if (!first_) newline();
    out_.push_back('}');
    first_ = false;
  }
  // Starts a member; its value follows.
  void key(std::string_view name) {
    if (!first_) out_.push_back(',');
    newline();
    out_.push_back('"');
    out_.append(name);
    out_.append("\": ");
    first_ = true;
  }
  void member(std::string_view name, std::uint64_t n) {
    key(name);
    number(n);
  }
  void member(std::string_view name, double x) {
    key(name);
    number(x);
  }
  void number(std::uint64_t n) {
    // Twenty digits hold the largest 64-bit value, so 24 bytes always suffice.
    char buf[24];
    out_.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
    first_ = false;
  }
  void number(double x) {
    char buf[32];
    // With no format given, to_chars writes the shortest text that reads back to the same double,
    // choosing fixed or scientific notation, whichever is shorter.
    const std::string_view text(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, x).ptr - buf));
    out_.append(text);
    // A whole value comes out bare, 3.0 as 3, so .0 is added to keep it a JSON float; 0.5 or 1e+20
    // already has a . or an e and is left alone.
    if (text.find_first_of(".e") == std::string_view::npos) out_.append(".0");
    first_ = false;
  }

 private:
  void newline() {
    out_.push_back('\n');
    out_.append(2 * static_cast<std::size_t>(depth_), ' ');
  }

  std::string& out_;
  int depth_ = 0;
  // True until a member or value is written in the current object; it decides whether a key needs
  // a comma and whether close needs a line break.
  bool first_ = true;
};

// The key order here is the report's order; a new field needs its line added here, as nothing
// walks the struct.
void serialize_basic_metrics(JsonOut& j, const BasicMetrics& b) {
  j.open();
  j.member("num_classes", b.num_classes);
  j.member("num_leaf_classes", b.num_leaf_classes);
  j.member("num_paths", b.num_paths);
  j.member("num_instances", b.num_instances);
  j.member("num_object_properties", b.num_object_properties);
  j.member("num_data_properties", b.num_data_properties);
  j.member("max_depth", b.max_depth);
  j.member("sum_of_path_lengths", b.sum_of_path_lengths);
  j.member("sum_of_annotations", b.sum_of_annotations);
  j.member("sum_of_attributes", b.sum_of_attributes);
  j.member("sum_of_class_relationships", b.sum_of_class_relationships);
  j.member("sum_of_direct_ancestors", b.sum_of_direct_ancestors);
  j.member("sum_of_direct_ancestors_of_leaves", b.sum_of_direct_ancestors_of_leaves);
  j.member("sum_of_thing_relationships", b.sum_of_thing_relationships);
  j.member("num_multi_parent_classes", b.num_multi_parent_classes);
  j.member("sum_of_ancestors_of_multi_parent_classes", b.sum_of_ancestors_of_multi_parent_classes);
  j.member("num_property_usages", b.num_property_usages);
  j.close();
}

// Used for both the raw and the scaled metrics, so both objects have the same keys in field order.
void serialize_oquare_metrics(JsonOut& j, const OquareMetrics& m) {
  j.open();
  j.member("ANOnto", m.ANOnto);
  j.member("AROnto", m.AROnto);
  j.member("CBOOnto", m.CBOOnto);
  j.member("CBOnto2", m.CBOnto2);
  j.member("CROnto", m.CROnto);
  j.member("DITOnto", m.DITOnto);
  j.member("INROnto", m.INROnto);
  j.member("LCOMOnto", m.LCOMOnto);
  j.member("NACOnto", m.NACOnto);
  j.member("NOCOnto", m.NOCOnto);
  j.member("NOMOnto", m.NOMOnto);
  j.member("POnto", m.POnto);
  j.member("PROnto", m.PROnto);
  j.member("RFCOnto", m.RFCOnto);
  j.member("RROnto", m.RROnto);
  j.member("TMOnto", m.TMOnto);
  j.member("TMOnto2", m.TMOnto2);
  j.member("WMCOnto", m.WMCOnto);
  j.member("WMCOnto2", m.WMCOnto2);
  j.close();
}

void serialize_quality_characteristic(JsonOut& j, const QualityCharacteristic& c) {
  j.open();
  j.member("value", c.value);
  // The sub-characteristics form a nested object whose member order is the vector's.
  j.key("subcharacteristics");
  j.open();
  for (const auto& [name, value] : c.subcharacteristics) j.member(name, value);
  j.close();
  j.close();
}

void serialize_oquare_model(JsonOut& j, const OquareModel& m) {
  j.open();
  j.member("oquare_value", m.oquare_value);
  j.key("structural");
  serialize_quality_characteristic(j, m.structural);
  j.key("functional_adequacy");
  serialize_quality_characteristic(j, m.functional_adequacy);
  j.key("maintainability");
  serialize_quality_characteristic(j, m.maintainability);
  j.key("operability");
  serialize_quality_characteristic(j, m.operability);
  j.key("reliability");
  serialize_quality_characteristic(j, m.reliability);
  j.key("transferability");
  serialize_quality_characteristic(j, m.transferability);
  j.key("compatibility");
  serialize_quality_characteristic(j, m.compatibility);
  j.close();
}

}  // namespace

// The top-level object has four keys; the output ends at its closing brace with no trailing
// newline.
std::string serialize_quality_report(const QualityReport& report) {
  std::string out;
  JsonOut j(out);
  j.open();
  j.key("basic_metrics");
  serialize_basic_metrics(j, report.basic_metrics);
  j.key("metrics");
  serialize_oquare_metrics(j, report.metrics);
  j.key("metrics_scaled");
  serialize_oquare_metrics(j, report.metrics_scaled);
  j.key("model");
  serialize_oquare_model(j, report.model);
  j.close();
  return out;
}

}  // namespace tavoro::quality
