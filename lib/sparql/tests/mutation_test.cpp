// Random mutations of the W3C suite's queries, parsed and (when they still parse) evaluated over a small graph,
// in a build with address and undefined-behaviour sanitizers: no input may crash the engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "rdf/term.hpp"
#include "sparql/sparql.hpp"

namespace {

// Reads each .rq file under the corpus directory whole, in binary so its bytes reach the parser
// unchanged. The sort fixes the order, because directory iteration order is unspecified; with the
// fixed seed below, each query then gets the same mutations on every run.
std::vector<std::string> corpus_queries() {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(TAVORO_CORPUS_DIR "/w3c/sparql")) {
    if (e.path().extension() != ".rq") continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    out.push_back(s.str());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Adds 18 triples: each of the first three nodes (two IRIs and a blank node) links to all six
// nodes, literals included, by preds[(i + j) % 3]; for example nodes[1] to nodes[2] uses preds[0].
// Mutated queries thus find matches for IRIs, blank nodes, typed, language-tagged and plain
// literals.
std::unique_ptr<sparql::MemoryStore> small_graph() {
  auto store = std::move(*sparql::new_memory_store());
  using rdf::RdfTerm;
  const std::string ex = "http://example.org/";
  std::vector<RdfTerm> nodes = {RdfTerm::iri(ex + "a"), RdfTerm::iri(ex + "b"), RdfTerm::blank("n"),
                                RdfTerm::literal("1", "http://www.w3.org/2001/XMLSchema#integer"),
                                RdfTerm::lang_literal("x", "en"), RdfTerm::literal("abc")};
  std::vector<RdfTerm> preds = {RdfTerm::iri(ex + "p"), RdfTerm::iri(ex + "q"),
                                RdfTerm::iri("http://www.w3.org/1999/02/22-rdf-syntax-ns#type")};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < nodes.size(); ++j)
      store->add(rdf::RdfTriple{nodes[i], preds[(i + j) % preds.size()], nodes[j]});
  return store;
}

// Applies one to four edits, each chosen by the next draw: erase one to three characters (erase
// clamps at the end), insert or overwrite one character from the alphabet, or copy a run from
// elsewhere in the query to the position. The loop stops once erasing empties the string, because
// every later draw takes a modulo of q.size().
std::string mutate(std::string q, std::mt19937& rng) {
  static const std::string alphabet = "{}()[].,;*+-/!?^|=<>\"'\\#:_$@ \n0aZ\xC3\xA9";
  int edits = 1 + static_cast<int>(rng() % 4);
  for (int k = 0; k < edits && !q.empty(); ++k) {
    std::size_t at = rng() % q.size();
    switch (rng() % 4) {
      case 0: q.erase(at, 1 + rng() % 3); break;
      case 1: q.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
      case 2: q[at] = alphabet[rng() % alphabet.size()]; break;
      default: {
        std::size_t from = rng() % q.size();
        // The length is clamped so substr stays inside the query: with size 10, from 7 and a draw
        // of 12, len becomes 3.
        std::size_t len = std::min<std::size_t>(1 + rng() % 12, q.size() - from);
        q.insert(at, q.substr(from, len));
      }
    }
  }
  return q;
}

// Round 0 checks the unmutated query; rounds 1 to 5 each mutate the original afresh, so edits
// never pile up across rounds. A refused query must still carry a message, and every solution row
// of an evaluated one must have one slot per projected variable.
TEST(SparqlMutation, MutatedQueriesParseOrFailCleanly) {
  auto queries = corpus_queries();
  ASSERT_FALSE(queries.empty());
  auto store = small_graph();
  // The fixed seed makes any failing mutation come back on the next run.
  std::mt19937 rng(20261216);
  int parsed = 0;
  for (const auto& original : queries) {
    for (int round = 0; round < 6; ++round) {
      std::string q = round == 0 ? original : mutate(original, rng);
      sparql::ParseOptions options;
      options.base_iri = "http://example.org/base/";
      auto p = sparql::parse_sparql_query(q, options);
      if (!p) {
        EXPECT_FALSE(p.error().message.empty());
        continue;
      }
      ++parsed;
      auto r = sparql::evaluate_query(*store, *p);
      if (r && r->kind == sparql::QueryResults::Kind::Solutions) {
        for (const auto& s : r->solutions) EXPECT_EQ(s->values.size(), r->variables.size());
      }
    }
  }
  // At most one parse per query comes from its unmutated round, so this bound is met only if some
  // mutated queries also parse and reach evaluation, not only the parser's error path.
  EXPECT_GT(parsed, static_cast<int>(queries.size()));
}

}  // namespace
