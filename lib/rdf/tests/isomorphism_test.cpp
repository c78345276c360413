#include "rdf/isomorphism.hpp"

#include <gtest/gtest.h>

#include "rdf/ntriples.hpp"

namespace {

struct IsoCase {
  const char* name;
  const char* a;
  const char* b;
  bool isomorphic;
};

// Six blank nodes in one ring versus two rings of three: every node has the same neighbourhood, so only the
// search after refinement can tell these apart.
constexpr const char* kHexagon =
    "_:a <http://e/p> _:b .\n_:b <http://e/p> _:c .\n_:c <http://e/p> _:d .\n"
    "_:d <http://e/p> _:e .\n_:e <http://e/p> _:f .\n_:f <http://e/p> _:a .\n";
constexpr const char* kHexagonRelabelled =
    "_:f3 <http://e/p> _:f1 .\n_:f5 <http://e/p> _:f6 .\n_:f4 <http://e/p> _:f5 .\n"
    "_:f2 <http://e/p> _:f4 .\n_:f6 <http://e/p> _:f3 .\n_:f1 <http://e/p> _:f2 .\n";
constexpr const char* kTwoTriangles =
    "_:a <http://e/p> _:b .\n_:b <http://e/p> _:c .\n_:c <http://e/p> _:a .\n"
    "_:d <http://e/p> _:e .\n_:e <http://e/p> _:f .\n_:f <http://e/p> _:d .\n";

const IsoCase kCases[] = {
    {"same ground graph", "<http://e/s> <http://e/p> \"x\" .\n", "<http://e/s> <http://e/p> \"x\" .\n", true},
    {"different literal", "<http://e/s> <http://e/p> \"x\" .\n", "<http://e/s> <http://e/p> \"y\" .\n", false},
    {"language tag matters", "<http://e/s> <http://e/p> \"x\"@en .\n", "<http://e/s> <http://e/p> \"x\" .\n", false},
    {"blank nodes renamed", "_:x <http://e/p> _:y .\n_:y <http://e/q> \"1\" .\n",
     "_:n2 <http://e/q> \"1\" .\n_:n1 <http://e/p> _:n2 .\n", true},
    {"blank node is not an IRI", "_:x <http://e/p> \"1\" .\n", "<http://e/x> <http://e/p> \"1\" .\n", false},
    {"one blank node versus two", "_:x <http://e/p> \"1\" .\n_:x <http://e/q> \"2\" .\n",
     "_:x <http://e/p> \"1\" .\n_:y <http://e/q> \"2\" .\n", false},
    {"duplicate triples count once", "_:x <http://e/p> \"1\" .\n_:x <http://e/p> \"1\" .\n",
     "_:z <http://e/p> \"1\" .\n", true},
    {"self loop versus edge", "_:x <http://e/p> _:x .\n", "_:x <http://e/p> _:y .\n", false},
    {"ring relabelled", kHexagon, kHexagonRelabelled, true},
    {"ring versus two triangles", kHexagon, kTwoTriangles, false},
    {"swapped roles", "_:a <http://e/p> _:b .\n_:a <http://e/q> \"1\" .\n_:b <http://e/q> \"2\" .\n",
     "_:a <http://e/p> _:b .\n_:a <http://e/q> \"2\" .\n_:b <http://e/q> \"1\" .\n", false},
};

TEST(Isomorphism, CasesTable) {
  for (const auto& c : kCases) {
    auto a = rdf::parse_ntriples_triples(c.a);
    auto b = rdf::parse_ntriples_triples(c.b);
    ASSERT_TRUE(a && b) << c.name;
    EXPECT_EQ(rdf::are_isomorphic(*a, *b), c.isomorphic) << c.name;
    EXPECT_EQ(rdf::are_isomorphic(*b, *a), c.isomorphic) << c.name << " (reversed)";
  }
}

}  // namespace
