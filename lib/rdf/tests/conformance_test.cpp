#include "rdf/conformance.hpp"

#include <gtest/gtest.h>

TEST(RdfXmlConformance, EveryW3cTestPasses) {
  auto report = rdf::run_rdfxml_conformance(TAVORO_CORPUS_DIR "/w3c/rdf-xml");
  ASSERT_TRUE(report) << report.error();
  for (const auto& o : report->outcomes) EXPECT_TRUE(o.passed) << o.name << ": " << o.detail;
  EXPECT_EQ(report->passed, 166u);
  EXPECT_EQ(report->failed, 0u);
}
