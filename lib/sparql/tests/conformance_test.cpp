// The W3C query suites: every syntax test as marked, and no fewer evaluation passes than already reached.
#include <gtest/gtest.h>

#include <sstream>

#include "sparql/conformance/runner.hpp"

namespace {

// The evaluation pass count this engine has reached; raise it as features land, never lower it.
constexpr int evaluation_passes_reached = 465;

TEST(SparqlConformance, SyntaxTestsAllPassAndEvaluationDoesNotRegress) {
  std::string error;
  auto report = sparql::conformance::run_suite(TAVORO_CORPUS_DIR "/w3c/sparql", &error);
  ASSERT_TRUE(error.empty()) << error;
  std::ostringstream text;
  sparql::conformance::print_report(report, text);
  EXPECT_EQ(report.syntax.failed, 0) << text.str();
  EXPECT_GT(report.syntax.passed, 0);
  EXPECT_GE(report.evaluation.passed, evaluation_passes_reached) << text.str();
}

}  // namespace
