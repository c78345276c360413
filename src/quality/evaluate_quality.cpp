// The three stages: the basic counts (told ones, then the inferred hierarchy and its routes), the OQuaRE metrics
// with their scaling, and the quality model.
#include "quality/evaluate_quality.hpp"

#include "quality/class_hierarchy.hpp"
#include "quality/declarations.hpp"
#include "quality/inferred_hierarchy.hpp"
#include "quality/path_counts.hpp"
#include "quality/property_usages.hpp"

namespace tavoro::quality {

QualityReport evaluate_quality(const owl2::ComponentSet& components) {
  QualityReport report;
  BasicMetrics& b = report.basic_metrics;

  // The declared set is computed once and feeds the property usages, the told counts and the
  // hierarchy.
  const DeclaredEntities declared = collect_declared_entities(components);
  b.num_classes = declared.class_iris.size();
  b.num_instances = declared.num_instances;
  b.num_object_properties = declared.num_object_properties;
  b.num_data_properties = declared.num_data_properties;
  b.num_property_usages = count_property_usages(components, declared);
  const ToldCounts told = count_told_facts(components, declared.class_iris);
  b.sum_of_annotations = told.sum_of_annotations;
  b.sum_of_attributes = told.sum_of_attributes;

  // infer_class_hierarchy fills only the parent lists. The children must be collected before
  // collect_leaf_ids and count_hierarchy_relations, which index direct_children by position.
  ClassHierarchy hierarchy = infer_class_hierarchy(components, declared.class_iris);
  hierarchy.direct_children = collect_direct_children(hierarchy.direct_parents);
  const auto leaves = collect_leaf_ids(hierarchy);
  count_hierarchy_relations(hierarchy, leaves, b);
  // Routes are counted over the direct parents, from each leaf up to owl:Thing at position 0.
  const PathTotals paths = count_paths(hierarchy.direct_parents, thing_position, leaves);
  b.num_paths = paths.num_paths;
  b.sum_of_path_lengths = paths.sum_of_path_lengths;
  b.max_depth = paths.max_depth;

  // told_subclass_count reaches only the metrics and is not stored in the basic counts. Each later
  // stage reads the previous stage's result, so the order is fixed.
  report.metrics = compute_oquare_metrics(b, told.told_subclass_count);
  report.metrics_scaled = scale_oquare_metrics(report.metrics);
  report.model = build_oquare_model(report.metrics_scaled);
  return report;
}

}  // namespace tavoro::quality
