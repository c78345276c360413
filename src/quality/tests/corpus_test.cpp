// The evaluation on the real ontologies of the corpus: the shared route counts against the literal walk, the
// one-pass property-usage count against plain substring search, and the command line's report on every file.
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "literal_walk.hpp"
#include "ontology/manager.hpp"
#include "quality/declarations.hpp"
#include "quality/inferred_hierarchy.hpp"
#include "quality/property_usages.hpp"
#include "report_support.hpp"
#include "tests/test_support.hpp"

namespace tavoro::quality {
namespace {

namespace fs = std::filesystem;

// Every file of the ontology folder, gzipped ones unpacked into `scratch`. Each test unpacks into a folder of its
// own, as ctest runs them side by side.
std::vector<fs::path> corpus_ontologies(const fs::path& scratch) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(tavoro::testing::corpus("ontologies"))) {
    const std::string name = e.path().filename().string();
    out.push_back(name.ends_with(".gz") ? tavoro::testing::gunzip_corpus("ontologies/" + name, scratch) : e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The store reads functional syntax and RDF/XML; the N-Triples copy of galen-el is neither.
bool readable(const fs::path& p) { return p.extension() != ".nt"; }

owl2::ComponentSet load(const fs::path& p, owl2::IriCache& cache) {
  const std::string text = tavoro::testing::read_text(p);
  auto parsed = parse_ontology_text(text, cache, is_rdf_xml_file(p, text));
  if (!parsed) {
    ADD_FAILURE() << p << ": " << parsed.error().display();
    return {};
  }
  return std::move(parsed->ontology);
}

TEST(QualityCorpus, SharedRouteCountsEqualTheLiteralWalk) {
  const tavoro::testing::ScratchDir scratch;
  // galen-el has hundreds of thousands of routes through its many diamonds, cl-edit.owl some thousands.
  const std::vector<fs::path> files{tavoro::testing::corpus("ontologies/pizza.fss.owl"),
                                    tavoro::testing::corpus("ontologies/bfo-core.ofn"),
                                    tavoro::testing::corpus("ontologies/ro-edit.owl"),
                                    tavoro::testing::corpus("ontologies/cl-edit.owl"),
                                    tavoro::testing::gunzip_corpus("ontologies/galen-el.ofn.gz", scratch.path())};
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    owl2::IriCache cache;
    const auto components = load(file, cache);
    const DeclaredEntities declared = collect_declared_entities(components);
    ClassHierarchy h = infer_class_hierarchy(components, declared.class_iris);
    h.direct_children = collect_direct_children(h.direct_parents);
    const auto leaves = collect_leaf_ids(h);
    const PathTotals literal = testing::literal_path_walk(h.direct_parents, thing_position, leaves);
    EXPECT_GT(literal.num_paths, leaves.size() / 2);
    EXPECT_EQ(count_paths(h.direct_parents, thing_position, leaves), literal);
  }
}

std::uint64_t literal_property_usages(const owl2::ComponentSet& components, const DeclaredEntities& declared) {
  std::uint64_t found = 0;
  std::string text;
  for (const auto& annotated : components) {
    text.clear();
    render_for_usages(text, annotated.component);
    for (const auto* set : {&declared.object_property_iris, &declared.data_property_iris})
      for (const auto& iri : *set) found += text.find(iri.str()) != std::string::npos ? 1 : 0;
  }
  found = found > declared.data_property_iris.size() ? found - declared.data_property_iris.size() : 0;
  found = found > declared.object_property_iris.size() ? found - declared.object_property_iris.size() : 0;
  return found;
}

TEST(QualityCorpus, PropertyUsagesEqualPlainSubstringSearch) {
  const tavoro::testing::ScratchDir scratch;
  for (const fs::path& p : corpus_ontologies(scratch.path())) {
    if (!readable(p)) continue;
    SCOPED_TRACE(p.filename().string());
    owl2::IriCache cache;
    const auto components = load(p, cache);
    const DeclaredEntities declared = collect_declared_entities(components);
    EXPECT_EQ(count_property_usages(components, declared), literal_property_usages(components, declared));
  }
}

// Standard output and exit status of one command-line run.
std::pair<std::string, int> run(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {"cannot run " + command, -1};
  std::array<char, 65536> buf;
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  return {out, pclose(pipe)};
}

TEST(QualityCorpus, CommandLineReportOnEveryFile) {
  const tavoro::testing::ScratchDir scratch;
  for (const fs::path& p : corpus_ontologies(scratch.path())) {
    SCOPED_TRACE(p.filename().string());
    const std::string command = std::string(TAVORO_BINARY) + " test-quality --file '" + p.string() + "'";
    const auto [first, status] = run(command);
    if (!readable(p)) {
      EXPECT_NE(status, 0);
      EXPECT_TRUE(first.starts_with("Error: OWL parse error: ")) << first.substr(0, 200);
      continue;
    }
    ASSERT_EQ(status, 0) << first.substr(0, 500);
    ASSERT_TRUE(first.starts_with("{\n  \"basic_metrics\": {\n")) << first.substr(0, 200);
    const auto [second, again] = run(command);
    ASSERT_EQ(again, 0);
    EXPECT_EQ(testing::canonical_report(first), testing::canonical_report(second));
  }
}

}  // namespace
}  // namespace tavoro::quality
