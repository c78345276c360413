// The evaluation on small ontologies: the basic counts of each hierarchy shape, the metrics and their scaling, the
// quality model, and the report written out in full for the empty ontology.
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "quality/evaluate_quality.hpp"
#include "report_support.hpp"

namespace tavoro::quality {
namespace {

using testing::canonical_report;
using testing::small_ontology;

struct CountCase {
  const char* name;
  const char* body;
  BasicMetrics expected;
  double p_onto;  // told subclass axioms per class, the one raw metric that shows the internal count
};

// Fields in order: classes, leaves, paths, instances, object properties, data properties, max depth, sum of path
// lengths, annotations, attributes, class relationships, direct ancestors, direct ancestors of leaves, relationships
// of owl:Thing, multi-parent classes, their ancestors, property usages.
const CountCase count_cases[] = {
    {"empty", "", {}, 0},
    {"owl:Thing and owl:Nothing are no classes",
     "Declaration(Class(owl:Thing)) Declaration(Class(owl:Nothing)) SubClassOf(owl:Nothing owl:Thing)", {}, 0},
    {"one subclass axiom", "Declaration(Class(:A)) Declaration(Class(:B)) SubClassOf(:B :A)",
     {2, 1, 1, 0, 0, 0, 2, 2, 0, 0, 2, 2, 1, 1, 0, 0, 0}, 0.5},
    {"a class only declared", "Declaration(Class(:A))", {1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0}, 0},
    {"a class declared twice with other annotations counts once",
     "Declaration(Class(:A)) Declaration(Annotation(rdfs:comment \"c\") Class(:A))",
     {1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0}, 0},
    {"a class with two parents",
     "Declaration(Class(:A)) Declaration(Class(:B)) Declaration(Class(:C)) SubClassOf(:C :A) SubClassOf(:C :B)",
     {3, 1, 2, 0, 0, 0, 2, 4, 0, 0, 4, 4, 2, 2, 1, 2, 0}, 2.0 / 3},
    // A and B are each other's only parent, C is below neither, and owl:Thing has no child.
    {"equivalent classes",
     "Declaration(Class(:A)) Declaration(Class(:B)) Declaration(Class(:C)) EquivalentClasses(:A :B) "
     "SubClassOf(:C :A)",
     {3, 1, 1, 0, 0, 0, 1, 1, 0, 0, 2, 2, 0, 0, 0, 0, 0}, 1.0 / 3},
    // A told superclass that is not declared takes no part in the hierarchy, nor in the told count.
    {"an undeclared superclass", "Declaration(Class(:A)) SubClassOf(:A :Z) SubClassOf(:A owl:Thing)",
     {1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0}, 1},
    {"a diamond",
     "Declaration(Class(:T)) Declaration(Class(:L)) Declaration(Class(:R)) Declaration(Class(:B)) "
     "SubClassOf(:L :T) SubClassOf(:R :T) SubClassOf(:B :L) SubClassOf(:B :R)",
     {4, 1, 2, 0, 0, 0, 3, 6, 0, 0, 5, 5, 2, 1, 1, 2, 0}, 1},
    // Inferred, not told: B is below A through the existential, and the told A ⊑ owl:Thing parent drops out.
    {"an inferred subclass",
     "Declaration(Class(:A)) Declaration(Class(:B)) Declaration(Class(:C)) Declaration(ObjectProperty(:r)) "
     "EquivalentClasses(:A ObjectSomeValuesFrom(:r :C)) SubClassOf(:B ObjectSomeValuesFrom(:r :C))",
     {3, 2, 2, 0, 1, 0, 2, 3, 0, 0, 3, 3, 2, 2, 0, 0, 2}, 0},
    // Two declarations of one property count twice in the declarations and once in the set; each declaration
    // mentions it, so one usage is left after taking the set's size off.
    {"duplicate property declarations",
     "Declaration(ObjectProperty(:p)) Declaration(Annotation(rdfs:comment \"again\") ObjectProperty(:p)) "
     "Declaration(DataProperty(:d)) Declaration(DataProperty(:d)) Declaration(Annotation(rdfs:label \"d\") "
     "DataProperty(:d))",
     {0, 0, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, 0},
    // :p is a prefix of :part, so every text that mentions :part mentions :p too: 1 + 2 + 2 found, 2 taken off.
    {"a property IRI that is a prefix of another",
     "Declaration(Class(:A)) Declaration(ObjectProperty(:p)) Declaration(ObjectProperty(:part)) "
     "SubClassOf(:A ObjectSomeValuesFrom(:part :A))",
     {1, 1, 1, 0, 2, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 3}, 0},
    // Annotations of the component itself are not searched for property IRIs.
    {"annotations of a component are no usages",
     "Declaration(ObjectProperty(:p)) Declaration(Class(:A)) SubClassOf(Annotation(rdfs:seeAlso :p) :A owl:Thing)",
     {1, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0}, 1},
    {"labels and comments of declared classes",
     "Declaration(Class(:A)) AnnotationAssertion(rdfs:label :A \"a\") AnnotationAssertion(rdfs:comment :A :B) "
     "AnnotationAssertion(rdfs:label :A \"a\"@en) AnnotationAssertion(rdfs:seeAlso :A \"s\") "
     "AnnotationAssertion(rdfs:label :B \"b\") AnnotationAssertion(rdfs:label _:x \"x\")",
     {1, 1, 1, 0, 0, 0, 1, 1, 3, 0, 1, 1, 1, 1, 0, 0, 0}, 0},
    {"domains, ranges and individuals",
     "Declaration(ObjectProperty(:p)) Declaration(DataProperty(:d)) Declaration(NamedIndividual(:i)) "
     "ObjectPropertyDomain(:p :A) ObjectPropertyDomain(ObjectInverseOf(:p) ObjectSomeValuesFrom(:p :A)) "
     "DataPropertyDomain(:d :A) ObjectPropertyRange(:p :A)",
     {0, 0, 0, 1, 1, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 4}, 0},
};

TEST(EvaluateQuality, BasicCountsOfEachShape) {
  for (const auto& c : count_cases) {
    SCOPED_TRACE(c.name);
    const QualityReport report = evaluate_quality(small_ontology(c.body));
    EXPECT_EQ(report.basic_metrics, c.expected) << serialize_quality_report(report);
    EXPECT_DOUBLE_EQ(report.metrics.POnto, c.p_onto);
  }
}

struct ScaleCase {
  const char* name;
  double (*scale)(double);
  double x;
  double expected;
};

double count8(double x) { return scale_count(x, 8, 6, 4, 2); }
double count12(double x) { return scale_count(x, 12, 8, 6, 3); }
double count_tangled(double x) { return scale_count(x, 0.4, 0.3, 0.2, 0.1); }

// A value on a threshold falls into the lower band; not a number gets the last band.
const ScaleCase scale_cases[] = {
    {"ratio", scale_ratio, 0.81, 5},        {"ratio", scale_ratio, 0.8, 4},       {"ratio", scale_ratio, 0.6, 3},
    {"ratio", scale_ratio, 0.4, 2},         {"ratio", scale_ratio, 0.2, 1},       {"ratio", scale_ratio, 0.2000001, 2},
    {"ratio", scale_ratio, 0, 1},           {"ratio", scale_ratio, NAN, 1},       {"count", count8, 8.5, 1},
    {"count", count8, 8, 2},                {"count", count8, 6, 3},              {"count", count8, 4, 4},
    {"count", count8, 2, 5},                {"count", count8, 2.0001, 4},         {"count", count8, NAN, 5},
    {"depth 2", count8, 2, 5},              {"depth 3", count8, 3, 4},            {"depth 9", count8, 9, 1},
    {"count 12", count12, 12, 2},           {"count 12", count12, 3, 5},          {"count 12", count12, 3.5, 4},
    {"tangled", count_tangled, 0.1, 5},     {"tangled", count_tangled, 0.3, 3},   {"tangled", count_tangled, 0.41, 1},
    {"reciprocal", scale_reciprocal, 0, 5}, {"reciprocal", scale_reciprocal, 0.25, 5},
    {"reciprocal", scale_reciprocal, 2, 3}, {"reciprocal", scale_reciprocal, 5, 1},
    {"reciprocal", scale_reciprocal, 1.25, 4},
};

TEST(EvaluateQuality, ScalingThresholds) {
  for (const auto& c : scale_cases) EXPECT_EQ(c.scale(c.x), c.expected) << c.name << " of " << c.x;
}

TEST(EvaluateQuality, MetricsOfOneSubclassAxiom) {
  const QualityReport r = evaluate_quality(small_ontology("Declaration(Class(:A)) Declaration(Class(:B)) SubClassOf(:B :A)"));
  OquareMetrics raw;
  raw.CBOOnto = raw.CBOnto2 = 1;
  raw.DITOnto = 2;
  raw.INROnto = 1;
  raw.LCOMOnto = 2;
  raw.NACOnto = 1;
  raw.NOCOnto = 2;
  raw.POnto = 0.5;
  raw.RFCOnto = 1;
  raw.RROnto = 1;
  raw.WMCOnto = 2;
  raw.WMCOnto2 = 1;
  EXPECT_EQ(r.metrics, raw);
  OquareMetrics scaled{1, 1, 5, 5, 1, 5, 5, 5, 5, 5, 5, 5, 1, 5, 5, 5, 5, 5, 5};
  EXPECT_EQ(r.metrics_scaled, scaled);
}

TEST(EvaluateQuality, GuardedDivisions) {
  BasicMetrics single;  // one declared class and nothing else around it
  single.num_classes = 1;
  const OquareMetrics a = compute_oquare_metrics(single, 0);
  EXPECT_EQ(a.TMOnto, 0);
  EXPECT_EQ(scale_oquare_metrics(a).TMOnto, 5);
  EXPECT_EQ(a.NOCOnto, 0);  // no class with children: the divisor is 0

  BasicMetrics usages_only;
  usages_only.num_property_usages = 4;
  const OquareMetrics b = compute_oquare_metrics(usages_only, 0);
  EXPECT_EQ(b.PROnto, 1.0);
  EXPECT_EQ(b.RROnto, 0.0);
  EXPECT_EQ(scale_oquare_metrics(b).PROnto, 5);
  EXPECT_EQ(scale_oquare_metrics(b).RROnto, 1);
  EXPECT_EQ(b.NOMOnto, 0);  // no classes

  BasicMetrics tangled;
  tangled.num_classes = 11;
  tangled.num_multi_parent_classes = 3;
  EXPECT_DOUBLE_EQ(compute_oquare_metrics(tangled, 0).TMOnto, 0.3);
}

// Every sub-characteristic and characteristic stays within 1 to 5 whatever the scaled metrics, and the pairs that
// the model defines alike stay alike.
TEST(EvaluateQuality, ModelBoundsAndTwins) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> band(1, 5);
  for (int round = 0; round < 500; ++round) {
    OquareMetrics m;
    for (double* f : {&m.ANOnto, &m.AROnto, &m.CBOOnto, &m.CBOnto2, &m.CROnto, &m.DITOnto, &m.INROnto, &m.LCOMOnto,
                      &m.NACOnto, &m.NOCOnto, &m.NOMOnto, &m.POnto, &m.PROnto, &m.RFCOnto, &m.RROnto, &m.TMOnto,
                      &m.TMOnto2, &m.WMCOnto, &m.WMCOnto2})
      *f = band(random);
    const SubcharacteristicValues v = compute_subcharacteristics(m);
    ASSERT_EQ(v.size(), 29u);
    for (const auto& [name, value] : v) {
      EXPECT_GE(value, 1) << name;
      EXPECT_LE(value, 5) << name;
    }
    for (const char* fixed : {"formalisation", "consistency", "textAnalysis", "infering"}) EXPECT_EQ(v.at(fixed), 5);
    EXPECT_EQ(v.at("testeability"), v.at("analysability"));
    EXPECT_EQ(v.at("controlledVocabulary"), v.at("redundancy"));
    EXPECT_EQ(v.at("availability"), v.at("cohesion"));
    const OquareModel model = build_oquare_model(m);
    std::size_t members = 0;
    for (const auto* c : {&model.structural, &model.functional_adequacy, &model.maintainability, &model.operability,
                          &model.reliability, &model.transferability, &model.compatibility}) {
      EXPECT_GE(c->value, 1);
      EXPECT_LE(c->value, 5);
      members += c->subcharacteristics.size();
    }
    EXPECT_EQ(members, 29u);
    EXPECT_GE(model.oquare_value, 1);
    EXPECT_LE(model.oquare_value, 5);
  }
}

TEST(EvaluateQuality, BuildCharacteristicSkipsAbsentNames) {
  const SubcharacteristicValues values{{"a", 2.0}, {"b", 5.0}};
  const QualityCharacteristic c = build_characteristic({"b", "missing", "a"}, values);
  EXPECT_EQ(c.value, 3.5);
  EXPECT_EQ(c.subcharacteristics.size(), 2u);
  EXPECT_EQ(build_characteristic({"missing"}, values).value, 0);
}

// The whole report of the empty ontology. Its values follow from the scaled metrics: 1 for the six ratios, 5 for
// the thirteen others.
const char* const empty_report = R"({
  "basic_metrics": {
    "num_classes": 0,
    "num_leaf_classes": 0,
    "num_paths": 0,
    "num_instances": 0,
    "num_object_properties": 0,
    "num_data_properties": 0,
    "max_depth": 0,
    "sum_of_path_lengths": 0,
    "sum_of_annotations": 0,
    "sum_of_attributes": 0,
    "sum_of_class_relationships": 0,
    "sum_of_direct_ancestors": 0,
    "sum_of_direct_ancestors_of_leaves": 0,
    "sum_of_thing_relationships": 0,
    "num_multi_parent_classes": 0,
    "sum_of_ancestors_of_multi_parent_classes": 0,
    "num_property_usages": 0
  },
  "metrics": {
    "ANOnto": 0.0,
    "AROnto": 0.0,
    "CBOOnto": 0.0,
    "CBOnto2": 0.0,
    "CROnto": 0.0,
    "DITOnto": 0.0,
    "INROnto": 0.0,
    "LCOMOnto": 0.0,
    "NACOnto": 0.0,
    "NOCOnto": 0.0,
    "NOMOnto": 0.0,
    "POnto": 0.0,
    "PROnto": 0.0,
    "RFCOnto": 0.0,
    "RROnto": 0.0,
    "TMOnto": 0.0,
    "TMOnto2": 0.0,
    "WMCOnto": 0.0,
    "WMCOnto2": 0.0
  },
  "metrics_scaled": {
    "ANOnto": 1.0,
    "AROnto": 1.0,
    "CBOOnto": 5.0,
    "CBOnto2": 5.0,
    "CROnto": 1.0,
    "DITOnto": 5.0,
    "INROnto": 1.0,
    "LCOMOnto": 5.0,
    "NACOnto": 5.0,
    "NOCOnto": 5.0,
    "NOMOnto": 5.0,
    "POnto": 5.0,
    "PROnto": 1.0,
    "RFCOnto": 5.0,
    "RROnto": 1.0,
    "TMOnto": 5.0,
    "TMOnto2": 5.0,
    "WMCOnto": 5.0,
    "WMCOnto2": 5.0
  },
  "model": {
    "oquare_value": 4.039285714285714,
    "structural": {
      "value": 3.6666666666666665,
      "subcharacteristics": {
        "cohesion": 5.0,
        "consistency": 5.0,
        "formalRelationSupport": 1.0,
        "formalisation": 5.0,
        "redundancy": 1.0,
        "tagledness": 5.0
      }
    },
    "functional_adequacy": {
      "value": 2.386111111111111,
      "subcharacteristics": {
        "clusteringAndSimilarity": 1.0,
        "consistentSearchAndQuery": 1.8,
        "controlledVocabulary": 1.0,
        "guidanceAndDecisionTrees": 1.0,
        "indexingAndLinking": 1.0,
        "infering": 5.0,
        "knowledgeAcquisition": 2.3333333333333335,
        "knowledgeReuse": 3.5,
        "referenceOntology": 3.0,
        "resultsRepresentation": 1.0,
        "schemaAndValueReconciliation": 3.0,
        "textAnalysis": 5.0
      }
    },
    "maintainability": {
      "value": 4.888888888888888,
      "subcharacteristics": {
        "analysability": 5.0,
        "changeability": 5.0,
        "modificationStability": 5.0,
        "modularity": 5.0,
        "reusability": 4.333333333333333,
        "testeability": 5.0
      }
    },
    "operability": {
      "value": 4.333333333333333,
      "subcharacteristics": {
        "lerneability": 4.333333333333333
      }
    },
    "reliability": {
      "value": 3.0,
      "subcharacteristics": {
        "availability": 5.0,
        "recoverability": 1.0
      }
    },
    "transferability": {
      "value": 5.0,
      "subcharacteristics": {
        "adaptability": 5.0
      }
    },
    "compatibility": {
      "value": 5.0,
      "subcharacteristics": {
        "replaceability": 5.0
      }
    }
  }
})";

TEST(EvaluateQuality, EmptyOntologyReportInFull) {
  const std::string text = serialize_quality_report(evaluate_quality(small_ontology("")));
  EXPECT_EQ(canonical_report(text), canonical_report(empty_report));
  // The number forms, which the canonical comparison does not see: counts as integers, whole floats with ".0",
  // the others in their shortest form.
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string line = text.substr(start, end - start);
    if (line.ends_with(',')) line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  std::vector<std::string> expected_lines;
  for (const std::string& line : {std::string(R"(    "num_classes": 0)"), std::string(R"(    "ANOnto": 0.0)"),
                                  std::string(R"(    "CBOOnto": 5.0)"),
                                  std::string(R"(    "oquare_value": 4.039285714285714)"),
                                  std::string(R"(        "consistentSearchAndQuery": 1.8)"),
                                  std::string(R"(        "knowledgeAcquisition": 2.3333333333333335)")})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << text;
  EXPECT_EQ(text.front(), '{');
  EXPECT_EQ(text.back(), '}');
}

}  // namespace
}  // namespace tavoro::quality
