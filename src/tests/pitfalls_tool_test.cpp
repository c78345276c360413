// The test_pitfalls tool: the requested ids, the JSON report under the lock, and a report for every corpus file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "pitfalls/scan.hpp"
#include "test_support.hpp"
#include "tools/functions.hpp"

namespace tavoro {
namespace {

using testing::ScratchDir;
using testing::run_sync;

// The cases show how the text becomes ids: it is split at commas, Unicode white space is trimmed
// from each piece, and each piece is upper-cased with the full mapping, so 'ß' becomes "SS". Empty
// pieces are kept as an empty id, and the set merges repeats, so ",," gives one "" and " p08
// ,P08\t" gives one "P08".
TEST(PitfallTool, ParsePitfallIdsSplitsTrimsAndUpperCases) {
  using S = std::vector<std::string>;
  const struct {
    const char* text;
    S ids;
  } cases[] = {
      {"p02, P10", {"P02", "P10"}},
      {"P02,", {"", "P02"}},
      {"", {""}},
      {",,", {""}},
      {" p08 ,P08\t", {"P08"}},
      {"\u3000p04\u00A0,\u2028p11", {"P04", "P11"}},  // Unicode white space, not only ASCII
      {"p\u00DF", {"PSS"}},                             // the full upper-case mapping
      {"P0 2", {"P0 2"}},                               // inner blanks stay
  };
  // Each case parses into a fresh set. The set has no fixed order, so its ids are sorted before
  // they are compared with the expected list.
  for (const auto& c : cases) {
    PitfallIdSet set;
    parse_pitfall_ids(c.text, set);
    S got(set.begin(), set.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.ids) << c.text;
  }
}

// A failed result becomes text with an "error: " prefix rather than stopping the test, so the
// caller's assertion prints the tool's message. A success must carry exactly one content block.
std::string only_text(const ToolResult& result) {
  if (!result) return "error: " + result.error().message();
  EXPECT_EQ(result->content.size(), 1u);
  return result->content.empty() ? "" : result->content[0].text;
}

TEST(PitfallTool, RunTestPitfallsAnswersThePrettyReport) {
  ScratchDir dir;
  const auto file = dir / "o.ofn";
  testing::write_text(file, "Ontology(<http://e/o>\nDeclaration(Class(<http://e/A>))\nDeclaration(Class(<http://e/B>))\n)\n");
  auto manager = new_shared_manager();

  // The id is asked for in lower case and comes back upper-cased as "P10". The report is
  // pretty-printed with two-space indentation, and the summary comes first.
  const auto text = only_text(run_sync(run_test_pitfalls(manager, {file.string(), "p10"})));
  EXPECT_TRUE(text.starts_with("{\n  \"summary\": {\n    \"num_classes\": 2,")) << text;
  const auto json = nlohmann::json::parse(text);
  ASSERT_EQ(json["pitfalls"].size(), 1u);
  EXPECT_EQ(json["pitfalls"][0]["id"], "P10");
  EXPECT_EQ(json["summary"]["total_pitfall_instances"], 1);

  // An empty id string parses to the single id "", which matches no check, so the list of pitfalls
  // is empty.
  const auto none = only_text(run_sync(run_test_pitfalls(manager, {file.string(), ""})));
  EXPECT_NE(none.find("\"pitfalls\": []"), std::string::npos) << none;

  // Without an id list every check runs.
  const auto all = nlohmann::json::parse(only_text(run_sync(run_test_pitfalls(manager, {file.string(), std::nullopt}))));
  EXPECT_GE(all["pitfalls"].size(), 3u);  // P04, P08-A, P10 at least

  // A missing file is reported as an IO error, and the tool must not create it.
  const auto missing = run_sync(run_test_pitfalls(manager, {(dir / "missing.ofn").string(), std::nullopt}));
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().message().starts_with("IO error: ")) << missing.error().message();
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.ofn"));
}

TEST(PitfallTool, EveryCorpusOntologyGivesAReport) {
  ScratchDir dir;
  auto manager = new_shared_manager();
  std::size_t files = 0;
  for (const auto& item : std::filesystem::directory_iterator(testing::corpus("ontologies"))) {
    const auto name = item.path().filename().string();
    if (name.ends_with(".gz")) continue;  // the GALEN copies; the benchmark scans them
    ++files;
    const auto text = only_text(run_sync(run_test_pitfalls(manager, {item.path().string(), std::nullopt})));
    ASSERT_TRUE(text.starts_with("{")) << name << ": " << text.substr(0, 200);
    const auto json = nlohmann::json::parse(text);
    std::uint64_t total = 0;
    for (const auto& record : json["pitfalls"]) {
      EXPECT_EQ(record["num_affected_elements"], record["affected_elements"].size()) << name;
      // A record adds its count of affected elements to the total, but never less than one:
      // records with 0 and 3 elements add 1 + 3 = 4.
      total += std::max<std::uint64_t>(record["num_affected_elements"].get<std::uint64_t>(), 1);
    }
    EXPECT_EQ(json["summary"]["total_pitfall_instances"], total) << name;
    EXPECT_GT(json["summary"]["num_classes"].get<std::uint64_t>(), 0u) << name;
    if (name == "pizza.owl" || name == "pizza.fss.owl") {
      // hasCountryOfOrigin is used only by value restrictions; it is connected.
      for (const auto& record : json["pitfalls"]) {
        if (record["id"] != "P04") continue;
        for (const auto& iri : record["affected_elements"])
          EXPECT_EQ(iri.get<std::string>().find("hasCountryOfOrigin"), std::string::npos) << name;
      }
    }
  }
  // At least five plain files must have been scanned, so an empty or wrong corpus directory fails
  // here instead of passing with no checks.
  EXPECT_GE(files, 5u);
}

}  // namespace
}  // namespace tavoro
