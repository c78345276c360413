#include "rdf/ntriples.hpp"

#include <gtest/gtest.h>

namespace {

using rdf::RdfTerm;

struct ReadCase {
  const char* input;
  RdfTerm subject;
  RdfTerm object;
};

const std::string kDt = "http://www.w3.org/2001/XMLSchema#integer";

TEST(NTriplesReader, TermsAndEscapes) {
  const ReadCase cases[] = {
      {"<http://e/s> <http://e/p> <http://e/o> .", RdfTerm::iri("http://e/s"), RdfTerm::iri("http://e/o")},
      {"_:b1 <http://e/p> _:b.2 .", RdfTerm::blank("b1"), RdfTerm::blank("b.2")},
      {"_:x <http://e/p> _:y.", RdfTerm::blank("x"), RdfTerm::blank("y")},
      {"<http://e/s> <http://e/p> \"a\\tb\\bc\\nd\\re\\ff\\\"g\\'h\\\\i\" .", RdfTerm::iri("http://e/s"),
       RdfTerm::literal("a\tb\bc\nd\re\ff\"g'h\\i")},
      {"<http://e/s> <http://e/p> \"\\u00E9\\U0001F600\" .", RdfTerm::iri("http://e/s"),
       RdfTerm::literal("\xC3\xA9\xF0\x9F\x98\x80")},
      {"<http://e/\\u00E9> <http://e/p> \"x\" .", RdfTerm::iri("http://e/\xC3\xA9"), RdfTerm::literal("x")},
      {"<http://e/s> <http://e/p> \"chat\"@fr-CA .", RdfTerm::iri("http://e/s"),
       RdfTerm::lang_literal("chat", "fr-CA")},
      {"<http://e/s> <http://e/p> \"01\"^^<http://www.w3.org/2001/XMLSchema#integer> .",
       RdfTerm::iri("http://e/s"), RdfTerm::literal("01", kDt)},
      {"<http://e/s> <http://e/p> \"x\"^^<http://www.w3.org/2001/XMLSchema#string> .",
       RdfTerm::iri("http://e/s"), RdfTerm::literal("x")},
      {"\t<http://e/s>\t<http://e/p>\t\"\" .\t# trailing comment", RdfTerm::iri("http://e/s"),
       RdfTerm::literal("")},
  };
  for (const auto& c : cases) {
    auto r = rdf::parse_ntriples_triples(c.input);
    ASSERT_TRUE(r) << c.input << ": " << r.error().display();
    ASSERT_EQ(r->size(), 1u) << c.input;
    EXPECT_EQ((*r)[0].subject, c.subject) << c.input;
    EXPECT_EQ((*r)[0].predicate, RdfTerm::iri("http://e/p")) << c.input;
    EXPECT_EQ((*r)[0].object, c.object) << c.input;
  }
}

TEST(NTriplesReader, DocumentLayout) {
  const char* doc =
      "# heading\r\n"
      "\r\n"
      "<http://e/a> <http://e/p> \"1\" .\r\n"
      "   # indented comment\n"
      "<http://e/b> <http://e/p> \"2\" .\r"
      "<http://e/c> <http://e/p> \"3\" .";  // no final line break
  auto r = rdf::parse_ntriples_triples(doc);
  ASSERT_TRUE(r) << r.error().display();
  ASSERT_EQ(r->size(), 3u);
  EXPECT_EQ((*r)[2].subject.value, "http://e/c");
}

TEST(NTriplesReader, BlankNodePrefixKeepsDocumentsApart) {
  const char* doc = "_:x <http://e/p> _:y .\n_:y <http://e/p> _:x.\n";
  auto a = rdf::parse_ntriples_triples(doc, {.blank_node_prefix = "f1_"});
  auto b = rdf::parse_ntriples_triples(doc, {.blank_node_prefix = "f2_"});
  ASSERT_TRUE(a && b);
  EXPECT_EQ((*a)[0].subject, RdfTerm::blank("f1_x"));
  EXPECT_EQ((*a)[1].object, RdfTerm::blank("f1_x"));
  EXPECT_EQ((*b)[0].object, RdfTerm::blank("f2_y"));
}

struct ErrorCase {
  const char* input;
  std::size_t line;
  std::size_t column;
  const char* reason;
};

TEST(NTriplesReader, ErrorsCarryPosition) {
  const ErrorCase cases[] = {
      {"<http://e/s> <http://e/p> <http://e/o>", 1, 39, "expected '.'"},
      {"# c\n<http://e/s> <http://e/p> \"open .\n", 2, 34, "unterminated string"},
      {"<http://e/s> <http://e/p> \"\\q\" .", 1, 28, "unknown escape"},
      {"<relative> <http://e/p> \"x\" .", 1, 11, "not absolute"},
      {"<http://e/a b> <http://e/p> \"x\" .", 1, 12, "not allowed in an IRI"},
      {"\"lit\" <http://e/p> \"x\" .", 1, 1, "as subject"},
      {"<http://e/s> _:p \"x\" .", 1, 14, "as predicate"},
      {"<http://e/s> <http://e/p> \"\xC3\x28\" .", 1, 28, "invalid UTF-8"},
      {"<http://e/s> <http://e/p> \"x\"@ .", 1, 31, "empty language tag"},
      {"<http://e/s> <http://e/p> \"x\" . <http://e/t>", 1, 33, "end of the line"},
      {"<http://e/s> <http://e/p> \"\\u00G1\" .", 1, 28, "hexadecimal"},
  };
  for (const auto& c : cases) {
    auto r = rdf::parse_ntriples_triples(c.input);
    ASSERT_FALSE(r) << c.input;
    EXPECT_EQ(r.error().line, c.line) << c.input;
    EXPECT_EQ(r.error().column, c.column) << c.input;
    EXPECT_NE(r.error().message.find(c.reason), std::string::npos) << c.input << ": " << r.error().message;
    EXPECT_TRUE(r.error().display().starts_with("Parsing Error: ")) << r.error().display();
  }
}

TEST(NTriplesWriter, CanonicalEscapes) {
  struct Case {
    RdfTerm term;
    const char* text;
  };
  const Case cases[] = {
      {RdfTerm::iri("http://e/x"), "<http://e/x>"},
      {RdfTerm::iri("http://e/a b>"), "<http://e/a\\u0020b\\u003E>"},
      {RdfTerm::blank("b7"), "_:b7"},
      {RdfTerm::literal("plain"), "\"plain\""},
      {RdfTerm::literal("q\"b\\n\nr\rt\t\x01\x7f"), "\"q\\\"b\\\\n\\nr\\rt\\t\\u0001\\u007F\""},
      {RdfTerm::literal("caf\xC3\xA9"), "\"caf\xC3\xA9\""},
      {RdfTerm::lang_literal("hi", "en-GB"), "\"hi\"@en-GB"},
      {RdfTerm::literal("5", kDt), "\"5\"^^<http://www.w3.org/2001/XMLSchema#integer>"},
  };
  for (const auto& c : cases) EXPECT_EQ(rdf::to_ntriples(c.term), c.text);

  rdf::RdfTriple t{RdfTerm::blank("s"), RdfTerm::iri("http://e/p"), RdfTerm::literal("line1\nline2 \"q\"")};
  std::string line = rdf::to_ntriples(t);
  EXPECT_EQ(line, "_:s <http://e/p> \"line1\\nline2 \\\"q\\\"\" .");
  auto back = rdf::parse_ntriples_triples(line);
  ASSERT_TRUE(back);
  EXPECT_EQ((*back)[0], t);
}

}  // namespace
