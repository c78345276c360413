// The RDF/XML reader on the OWL 2 conformance documents: what it reads from each file against a reference reading
// (the .owlapi.ofn file beside it), and load, save, reload keeping every component.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "owl2/functional.hpp"
#include "owl2/rdf_xml.hpp"
#include "rdf_support.hpp"

namespace owl2 {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> wg_rdf_files() {
  std::vector<std::string> out;
  for (const auto& dir : fs::directory_iterator(testing::corpus_path("owl2-wg"))) {
    if (!dir.is_directory()) continue;
    for (const auto& f : fs::directory_iterator(dir.path()))
      if (f.path().extension() == ".rdf") out.push_back(f.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Owl2WgRdfXml, ReadingsMatchTheReference) {
  const bool verbose = std::getenv("TAVORO_SHOW_DIFFERENCES") != nullptr;
  std::size_t compared = 0, equal = 0;
  for (const auto& path : wg_rdf_files()) {
    auto reference_text = testing::read_file(path + ".owlapi.ofn");
    if (!reference_text) continue;
    auto text = testing::read_file(path);
    ASSERT_TRUE(text) << path;
    IriCache cache;
    auto ours = read_rdf_xml(*text, cache);
    auto reference = read_functional_syntax(*reference_text, cache);
    // One reference is no OWL 2 document: it holds an ObjectOneOf without individuals.
    if (!reference) continue;
    ++compared;
    if (!ours) {
      if (verbose) std::cout << "== " << path << "\n  not read: " << ours.error().display() << "\n";
      continue;
    }
    std::string diff = testing::difference(*ours, reference->components);
    if (diff.empty()) {
      ++equal;
    } else if (verbose) {
      std::cout << "== " << path << "\n" << diff;
    }
  }
  std::cout << equal << " of " << compared << " readings equal the reference\n";
  EXPECT_GE(equal * 1000, compared * 970) << equal << " of " << compared;
}

// Every conformance document that reads saves to one that reads back to the same components, plus at most the
// declarations the writer adds for what the document uses undeclared.
TEST(Owl2WgRdfXml, SaveKeepsEveryComponent) {
  for (const auto& path : wg_rdf_files()) {
    SCOPED_TRACE(path);
    auto text = testing::read_file(path);
    ASSERT_TRUE(text);
    IriCache cache;
    auto first = read_rdf_xml(*text, cache);
    if (!first) continue;  // not RDF/XML (one document writes an XML literal as raw markup)
    std::string xml;
    StringSink sink(xml);
    ASSERT_TRUE(write_rdf_xml(index_components_by_kind(*first), sink));
    auto again = read_rdf_xml(xml, cache);
    ASSERT_TRUE(again) << again.error().display();
    EXPECT_EQ(testing::difference_beyond_declarations(*first, *again), "");
  }
}

}  // namespace
}  // namespace owl2
