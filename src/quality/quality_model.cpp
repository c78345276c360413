// The OQuaRE quality model: each sub-characteristic is a fixed mean of scaled metrics (5 standing for a metric
// the model asks for but this evaluation does not measure), each characteristic the mean of its sub-characteristics.
#include "quality/quality_model.hpp"

namespace tavoro::quality {

// Takes the scaled metrics, so each entry is a mean of values from 1 to 5 and stays within 1 to 5;
// a term 6 - x turns a metric's score around, 1 into 5 and 2 into 4.
SubcharacteristicValues compute_subcharacteristics(const OquareMetrics& m) {
  SubcharacteristicValues v;
  // structural
  v["formalisation"] = 5;
  v["formalRelationSupport"] = m.RROnto;
  v["cohesion"] = m.LCOMOnto;
  v["consistency"] = 5;
  v["redundancy"] = m.ANOnto;
  v["tagledness"] = m.TMOnto;
  // functional adequacy
  v["referenceOntology"] = (5 + m.RROnto) * 0.5;
  v["controlledVocabulary"] = m.ANOnto;
  v["schemaAndValueReconciliation"] = (m.AROnto + m.RROnto + 5 + 5) * 0.25;
  v["consistentSearchAndQuery"] = (m.ANOnto + m.AROnto + m.INROnto + m.RROnto + 5) / 5;
  v["knowledgeAcquisition"] = (m.AROnto + m.NOMOnto + m.RROnto) / 3;
  v["clusteringAndSimilarity"] = (m.AROnto + m.RROnto) * 0.5;
  v["indexingAndLinking"] = (m.AROnto + m.INROnto + m.RROnto) / 3;
  v["resultsRepresentation"] = (m.AROnto + m.CROnto) * 0.5;
  v["textAnalysis"] = 5;
  v["guidanceAndDecisionTrees"] = (m.AROnto + m.INROnto) * 0.5;
  v["knowledgeReuse"] = (m.ANOnto + m.AROnto + m.INROnto + m.LCOMOnto + m.NACOnto + m.NOMOnto + 5 + 5) * 0.125;
  v["infering"] = 5;
  // maintainability
  const double analysability = (m.CBOOnto + m.DITOnto + m.LCOMOnto + m.NOMOnto + m.RFCOnto + m.WMCOnto) / 6;
  v["modularity"] = (m.CBOOnto + m.WMCOnto) * 0.5;
  // Only here and in lerneability is NOCOnto turned around; changeability, modificationStability
  // and replaceability take it as scaled.
  v["reusability"] = (m.CBOOnto + m.DITOnto + (6 - m.NOCOnto) + m.NOMOnto + m.RFCOnto + m.WMCOnto) / 6;
  v["analysability"] = analysability;
  v["changeability"] = (m.CBOOnto + m.DITOnto + m.LCOMOnto + m.NOCOnto + m.NOMOnto + m.RFCOnto + m.WMCOnto) / 7;
  v["modificationStability"] = (m.CBOOnto + m.LCOMOnto + m.NOCOnto + m.RFCOnto + m.WMCOnto) / 5;
  v["testeability"] = analysability;
  // reliability
  v["recoverability"] = ((6 - m.DITOnto) + (6 - m.LCOMOnto) + (6 - m.NOMOnto) + (6 - m.WMCOnto)) * 0.25;
  v["availability"] = m.LCOMOnto;
  // operability
  v["lerneability"] = (m.CBOOnto + m.LCOMOnto + (6 - m.NOCOnto) + m.NOMOnto + m.RFCOnto + m.WMCOnto) / 6;
  // transferability
  v["adaptability"] = (m.CBOOnto + m.DITOnto + m.RFCOnto + m.WMCOnto) * 0.25;
  // compatibility
  v["replaceability"] = (m.DITOnto + m.NOCOnto + m.NOMOnto + m.WMCOnto) * 0.25;
  // The map's keys are sorted by name; the order the report shows comes from the name lists in
  // build_oquare_model, not from here.
  return v;
}

// Looks each name up in values; an absent name is skipped and the mean is taken over the others,
// and a name listed twice is counted twice.
QualityCharacteristic build_characteristic(const std::vector<std::string_view>& names,
                                           const SubcharacteristicValues& values) {
  QualityCharacteristic c;
  double sum = 0;
  for (std::string_view name : names) {
    const auto it = values.find(name);
    if (it == values.end()) continue;
    c.subcharacteristics.emplace_back(it->first, it->second);
    sum += it->second;
  }
  // With no name found the value keeps its default of 0 instead of dividing by zero.
  if (!c.subcharacteristics.empty()) c.value = sum / static_cast<double>(c.subcharacteristics.size());
  return c;
}

OquareModel build_oquare_model(const OquareMetrics& scaled) {
  // Every characteristic reads from this one map, so a name that compute_subcharacteristics does
  // not set drops out of its characteristic without notice.
  const SubcharacteristicValues values = compute_subcharacteristics(scaled);
  OquareModel model;
  model.structural = build_characteristic(
      {"formalisation", "formalRelationSupport", "cohesion", "consistency", "redundancy", "tagledness"}, values);
  model.functional_adequacy = build_characteristic(
      {"referenceOntology", "controlledVocabulary", "schemaAndValueReconciliation", "consistentSearchAndQuery",
       "knowledgeAcquisition", "clusteringAndSimilarity", "indexingAndLinking", "resultsRepresentation",
       "textAnalysis", "guidanceAndDecisionTrees", "knowledgeReuse", "infering"},
      values);
  model.maintainability = build_characteristic({"modularity", "reusability", "analysability", "changeability",
                                                "modificationStability", "testeability"},
                                               values);
  // A single-name characteristic takes that sub-characteristic's value unchanged.
  model.operability = build_characteristic({"lerneability"}, values);
  model.reliability = build_characteristic({"recoverability", "availability"}, values);
  model.transferability = build_characteristic({"adaptability"}, values);
  model.compatibility = build_characteristic({"replaceability"}, values);
  // An unweighted mean of the seven values, so the twelve sub-characteristics of functional
  // adequacy together weigh as much as the one of operability.
  model.oquare_value = (model.structural.value + model.functional_adequacy.value + model.maintainability.value +
                        model.operability.value + model.reliability.value + model.transferability.value +
                        model.compatibility.value) /
                       7;
  return model;
}

}  // namespace tavoro::quality
