// The quality tool end to end: the report of a loaded file as one block of pretty JSON, and its errors.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "test_support.hpp"
#include "tools/functions.hpp"

namespace tavoro {
namespace {

using testing::ScratchDir;
using testing::run_sync;

TEST(QualityTool, ReportOfTheLoadedEntry) {
  ScratchDir dir;
  const auto copy = dir / "pizza.fss.owl";
  std::filesystem::copy_file(testing::corpus("ontologies/pizza.fss.owl"), copy);
  const std::string path = copy.string();
  auto m = new_shared_manager();

  auto first = run_sync(run_test_quality(m, {path}));
  ASSERT_TRUE(first) << first.error().message();
  ASSERT_EQ(first->content.size(), 1u);
  const std::string& text = first->content[0].text;
  EXPECT_TRUE(text.starts_with("{\n  \"basic_metrics\": {\n    \"num_classes\": 99,\n")) << text.substr(0, 200);
  const auto report = nlohmann::ordered_json::parse(text);
  std::vector<std::string> keys;
  for (const auto& member : report.items()) keys.push_back(member.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"basic_metrics", "metrics", "metrics_scaled", "model"}));
  const double overall = report["model"]["oquare_value"];
  EXPECT_GE(overall, 1);
  EXPECT_LE(overall, 5);

  // The evaluation reads the entry as it is now, edits included.
  ASSERT_TRUE(run_sync(run_add_axiom(m, {path, "Declaration(Class(<http://x/Extra>))"})));
  auto second = run_sync(run_test_quality(m, {path}));
  ASSERT_TRUE(second);
  EXPECT_EQ(nlohmann::json::parse(second->content[0].text)["basic_metrics"]["num_classes"], 100);
}

TEST(QualityTool, MissingFileIsNotCreated) {
  ScratchDir dir;
  const std::string missing = (dir / "none.ofn").string();
  auto m = new_shared_manager();
  auto r = run_sync(run_test_quality(m, {missing}));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "IO error: File not found: " + missing);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace tavoro
