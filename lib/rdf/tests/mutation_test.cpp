// Random damage to real documents, run under AddressSanitizer and UBSan: every damaged input must either parse or
// give a "Parsing Error: " message, never crash or touch memory it should not.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "rdf/ntriples.hpp"
#include "rdf/rdfxml_parser.hpp"

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string mutate(const std::string& original, std::mt19937& rng) {
  std::string s = original;
  auto pos = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(rng); };
  switch (rng() % 5) {
    case 0:  // truncate
      s.resize(pos(s.size()));
      break;
    case 1:  // overwrite a few bytes with arbitrary values
      for (int k = 0; k < 4 && !s.empty(); ++k) s[pos(s.size() - 1)] = static_cast<char>(rng() & 0xFF);
      break;
    case 2: {  // delete a range
      std::size_t a = pos(s.size());
      s.erase(a, pos(64));
      break;
    }
    case 3: {  // copy a slice of the document somewhere else
      std::size_t from = pos(s.size());
      std::string slice = s.substr(from, pos(200));
      s.insert(pos(s.size()), slice);
      break;
    }
    default: {  // markup characters in random places
      static const char kMarkup[] = "<>&;\"'=/:#";
      for (int k = 0; k < 3; ++k) s.insert(pos(s.size()), 1, kMarkup[rng() % (sizeof kMarkup - 1)]);
      break;
    }
  }
  return s;
}

struct Corpus {
  const char* path;
  const char* base;
};

TEST(Mutation, DamagedRdfXmlNeverCrashes) {
  const Corpus files[] = {
      {"/ontologies/pizza.owl", "http://www.co-ode.org/ontologies/pizza/pizza.owl"},
      {"/w3c/rdf-xml/rdfms-xml-literal-namespaces/test001.rdf", "http://e/t1"},
      {"/w3c/rdf-xml/rdfms-seq-representation/test001.rdf", "http://e/t2"},
      {"/w3c/rdf-xml/xmlbase/test014.rdf", "http://e/t3"},
      {"/w3c/rdf-xml/rdfms-syntax-incomplete/test004.rdf", "http://e/t4"},
  };
  std::mt19937 rng(20261216);
  for (const Corpus& f : files) {
    const std::string original = read_file(std::string(TAVORO_CORPUS_DIR) + f.path);
    ASSERT_FALSE(original.empty()) << f.path;
    ASSERT_TRUE(rdf::parse_rdf_xml_triples(original, f.base)) << f.path;
    const int rounds = original.size() > 100000 ? 150 : 400;
    int rejected = 0;
    for (int i = 0; i < rounds; ++i) {
      const std::string damaged = mutate(original, rng);
      std::size_t count = 0;
      auto r = rdf::parse_rdf_xml(damaged, f.base, [&](const rdf::RdfTriple& t) {
        count += t.subject.value.size() > 0 ? 1 : 0;
      });
      if (!r) {
        ++rejected;
        EXPECT_TRUE(r.error().display().starts_with("Parsing Error: ")) << r.error().display();
      }
    }
    EXPECT_GT(rejected, 0) << f.path;
  }
}

TEST(Mutation, DamagedNTriplesNeverCrashes) {
  const std::string original = read_file(std::string(TAVORO_CORPUS_DIR) + "/w3c/rdf-xml/xml-canon/test001.nt") +
                               read_file(std::string(TAVORO_CORPUS_DIR) +
                                         "/w3c/rdf-xml/rdfms-xml-literal-namespaces/test002.nt");
  ASSERT_TRUE(rdf::parse_ntriples_triples(original));
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    auto r = rdf::parse_ntriples_triples(mutate(original, rng));
    if (!r) {
      EXPECT_TRUE(r.error().display().starts_with("Parsing Error: "));
    }
  }
}

}  // namespace
