// The graph index of the reverse mapping: terms numbered once each, the vocabulary first, and each subject's
// triples found in the order they came.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "owl2/rdf_graph_index.hpp"
#include "owl2/rdf_vocabulary.hpp"

namespace owl2 {
namespace {

using rdf::RdfTerm;
using rdf::RdfTriple;

RdfTerm ex(const std::string& local) { return RdfTerm::iri("http://example.org/" + local); }

TEST(GraphIndex, NumbersEachTermOnce) {
  GraphIndexBuilder builder;
  const std::vector<RdfTriple> triples = {
      {ex("a"), RdfTerm::iri(std::string(rdfvocab::text(rdfvocab::V::rdf_type))), ex("C")},
      {RdfTerm::blank("a"), ex("p"), RdfTerm::literal("1", "http://www.w3.org/2001/XMLSchema#integer")},
      {ex("a"), ex("p"), RdfTerm::literal("1")},
      {RdfTerm::blank("a"), ex("p"), RdfTerm::lang_literal("1", "en")},
      {ex("a"), ex("p"), RdfTerm::literal("1", "http://www.w3.org/2001/XMLSchema#integer")},
  };
  for (const auto& t : triples) builder.add(t);
  const std::uint32_t a = builder.find_iri("http://example.org/a");
  EXPECT_EQ(builder.find_iri("http://example.org/missing"), kNoTerm);
  const GraphIndex graph = std::move(builder).freeze();
  const auto& got = graph.triples();
  ASSERT_EQ(got.size(), triples.size());
  EXPECT_EQ(got[0].subject, a);
  // The vocabulary keeps its own numbers; the IRI, the blank node and each literal form are terms of their own.
  EXPECT_EQ(got[0].predicate, rdfvocab::id(rdfvocab::V::rdf_type));
  EXPECT_EQ(got[0].subject, got[2].subject);
  EXPECT_NE(got[0].subject, got[1].subject);
  EXPECT_TRUE(graph.is_iri(got[0].subject));
  EXPECT_TRUE(graph.is_blank(got[1].subject));
  EXPECT_EQ(got[1].object, got[4].object);
  EXPECT_NE(got[1].object, got[2].object);
  EXPECT_NE(got[2].object, got[3].object);
  const GraphTerm& integer = graph.term(got[1].object);
  EXPECT_TRUE(graph.is_literal(got[1].object));
  EXPECT_EQ(integer.value, "1");
  EXPECT_EQ(graph.term(integer.datatype).value, "http://www.w3.org/2001/XMLSchema#integer");
  EXPECT_EQ(graph.term(got[3].object).language, "en");
  EXPECT_FALSE(graph.is_iri(kNoTerm) || graph.is_blank(kNoTerm) || graph.is_literal(kNoTerm));
}

TEST(GraphIndex, FindsEachSubjectsTriplesInTheirOrder) {
  GraphIndexBuilder builder;
  const std::vector<RdfTriple> triples = {
      {ex("a"), ex("p"), ex("b")}, {ex("b"), ex("q"), ex("a")}, {ex("a"), ex("r"), RdfTerm::literal("x")},
      {RdfTerm::blank("n"), ex("p"), ex("a")}, {ex("a"), ex("p"), ex("c")},
  };
  for (const auto& t : triples) builder.add(t);
  const GraphIndex graph = std::move(builder).freeze();
  const auto& all = graph.triples();
  for (std::uint32_t subject : {all[0].subject, all[1].subject, all[3].subject}) {
    auto edges = graph.edges_of(subject);
    auto positions = graph.triple_positions_of(subject);
    ASSERT_EQ(edges.size(), positions.size());
    std::vector<std::uint32_t> expected;
    for (std::uint32_t i = 0; i < all.size(); ++i)
      if (all[i].subject == subject) expected.push_back(i);
    EXPECT_EQ(std::vector<std::uint32_t>(positions.begin(), positions.end()), expected);
    for (std::size_t k = 0; k < edges.size(); ++k) {
      EXPECT_EQ(edges[k].predicate, all[positions[k]].predicate);
      EXPECT_EQ(edges[k].object, all[positions[k]].object);
    }
  }
  // A term that is no subject, a literal and no term at all have no triples.
  EXPECT_TRUE(graph.edges_of(all[4].object).empty());
  EXPECT_TRUE(graph.edges_of(all[2].object).empty());
  EXPECT_TRUE(graph.edges_of(kNoTerm).empty());
  EXPECT_TRUE(graph.triple_positions_of(kNoTerm).empty());
}

TEST(GraphIndex, ReportsTheFirstInvalidIri) {
  GraphIndexBuilder builder;
  builder.add({ex("fine"), ex("p"), ex("with space")});
  builder.add({ex("also bad"), ex("p"), ex("with space")});
  ASSERT_TRUE(builder.invalid_iri());
  EXPECT_EQ(*builder.invalid_iri(), "http://example.org/with space");
}

// Labels a reader numbers itself are found by their number, any other by text: each label is still one term, and
// two labels are one term only when their texts are equal, whichever way each was found.
TEST(GraphIndex, NumberedBlankNodesAreOneTermPerLabel) {
  const std::vector<std::string> labels = {
      "b0", "b1", "b01", "b1", "b", "bx", "c1", "b999999999", "b0", "b01", "b999999999", "b12", "b-1", "b+1", "b1x",
  };
  GraphIndexBuilder builder;
  builder.number_blank_nodes("b");
  for (const auto& label : labels) builder.add(RdfTerm::blank(label), "http://example.org/p", ex("o"));
  // The predicate is an IRI, the same term whichever add() it came through.
  builder.add({RdfTerm::blank("b1"), ex("p"), RdfTerm::blank("b12")});
  const GraphIndex graph = std::move(builder).freeze();
  const auto& got = graph.triples();
  ASSERT_EQ(got.size(), labels.size() + 1);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    EXPECT_TRUE(graph.is_blank(got[i].subject)) << labels[i];
    EXPECT_EQ(graph.term(got[i].subject).value, labels[i]);
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_EQ(got[i].subject == got[j].subject, labels[i] == labels[j]) << labels[i] << " and " << labels[j];
  }
  EXPECT_EQ(got.back().subject, got[1].subject);
  EXPECT_EQ(got.back().object, got[11].subject);
  EXPECT_EQ(got.back().predicate, got[0].predicate);
  EXPECT_EQ(graph.edges_of(got[1].subject).size(), 3u);
}

// A number out of the table's reach when first met, and within it once the document has grown, is still one node.
TEST(GraphIndex, NumberedBlankNodeMetBeforeAndAfterTheDocumentGrew) {
  GraphIndexBuilder builder;
  builder.number_blank_nodes("b");
  const std::string p = "http://example.org/p";
  builder.add(RdfTerm::blank("b100000"), p, ex("o"));
  for (int i = 0; i < 20000; ++i) builder.add(ex("s"), p, RdfTerm::blank("b" + std::to_string(i)));
  builder.add(RdfTerm::blank("b100000"), p, ex("o2"));
  const GraphIndex graph = std::move(builder).freeze();
  const auto& got = graph.triples();
  EXPECT_EQ(got.front().subject, got.back().subject);
  EXPECT_EQ(graph.edges_of(got.front().subject).size(), 2u);
}

}  // namespace
}  // namespace owl2
