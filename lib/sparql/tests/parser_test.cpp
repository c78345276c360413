// Query parsing: what the grammar and the scope rules refuse, and how errors read.
#include <gtest/gtest.h>

#include <string>

#include "sparql/sparql.hpp"

namespace {

// Matching only a part of the message lets errors add context, such as the position, without
// breaking these cases.
struct Refused {
  const char* query;
  const char* message;  // a part of the error text
};

class SparqlRefusedQuery : public testing::TestWithParam<Refused> {};

// Runs once for each Refused value of both instantiations below; on failure it prints the whole
// message.
TEST_P(SparqlRefusedQuery, IsASyntaxError) {
  auto q = sparql::parse_sparql_query(GetParam().query);
  ASSERT_FALSE(q.has_value()) << GetParam().query;
  EXPECT_NE(q.error().message.find(GetParam().message), std::string::npos) << q.error().message;
}

// These cases break the grammar or the lexer; the Scope ones below are well formed but break rules
// on where variables are assigned, grouping, aggregates, blank node labels and VALUES row width.
INSTANTIATE_TEST_SUITE_P(
    Grammar, SparqlRefusedQuery,
    testing::Values(
        Refused{"SELECT ?x WHERE { ?x ex:p ?y }", "undeclared prefix 'ex:'"},
        Refused{"SELECT ?x WHERE { ?x <p> ?y }", "relative IRI <p>"},
        Refused{"SELECT ?x WHERE { ?x <http://x/p> ?y ", "expected a graph pattern or '}'"},
        Refused{"SELECT ?x WHERE { ?x <http://x/p> ?y ?x <http://x/p> ?z }", "expected '.' between triple patterns"},
        Refused{"SELECT WHERE { }", "expected a variable, an expression or '*'"},
        Refused{"SELECT * WHERE { } LIMIT", "expected an integer"},
        Refused{"SELECT * WHERE { FILTER(?x = ) }", "expected an expression"},
        Refused{"SELECT * WHERE { ?s ?p 'unterminated }", "unterminated string"},
        Refused{"SELECT * WHERE { ?s ?p \"a\\qb\" }", "invalid escape"},
        Refused{"SELECT * WHERE { ?s ?p \"\\uD800\" }", "is not a character"},
        Refused{"SELECT * WHERE { } garbage", "unexpected text after the query"},
        Refused{"SELECT (STRLEN() AS ?n) WHERE { }", "wrong number of arguments to STRLEN"},
        Refused{"SELECT * WHERE { ?s !() ?o }", "empty negated property set"}));

// The last case only asks for "expected", since the short CONSTRUCT WHERE form takes triple
// patterns alone, and any message about the FILTER will do.
INSTANTIATE_TEST_SUITE_P(
    Scope, SparqlRefusedQuery,
    testing::Values(
        Refused{"SELECT * { ?s <http://x/p> ?o BIND(1 AS ?o) }", "BIND assigns ?o"},
        Refused{"SELECT (1 AS ?o) { ?s <http://x/p> ?o }", "SELECT assigns ?o"},
        Refused{"SELECT (1 AS ?a) (2 AS ?a) { }", "SELECT assigns ?a"},
        Refused{"SELECT ?s ?o { ?s <http://x/p> ?o } GROUP BY ?s", "?o is neither grouped nor aggregated"},
        Refused{"SELECT ?o (COUNT(*) AS ?n) { ?s <http://x/p> ?o }", "?o is neither grouped nor aggregated"},
        Refused{"SELECT * { ?s <http://x/p> ?o } GROUP BY ?s", "SELECT * is not allowed"},
        Refused{"SELECT * { ?s <http://x/p> ?o FILTER(COUNT(?o) > 1) }", "aggregate COUNT is not allowed here"},
        Refused{"SELECT * { _:b <http://x/p> ?o OPTIONAL { _:b <http://x/q> ?z } }", "blank node label _:b"},
        Refused{"SELECT * { VALUES (?a ?b) { (1) } }", "VALUES row has 1 values for 2 variables"},
        Refused{"CONSTRUCT WHERE { ?s ?p ?o FILTER(true) }", "expected"}));

TEST(SparqlParse, ErrorsGiveTheLineAndColumn) {
  auto q = sparql::parse_sparql_query("SELECT *\nWHERE {\n  ?s ?p ?o .\n  FILTER(?s ?p)\n}");
  ASSERT_FALSE(q);
  EXPECT_NE(q.error().message.find("line 4, column 13"), std::string::npos) << q.error().message;
}

TEST(SparqlParse, BaseOptionResolvesRelativeIris) {
  sparql::ParseOptions options;
  options.base_iri = "http://example.org/dir/query.rq";
  EXPECT_TRUE(sparql::parse_sparql_query("SELECT * { <a> <../p> ?o }", options));
  EXPECT_TRUE(sparql::parse_sparql_query("BASE <http://x/> SELECT * { <a> <p> ?o }"));
}

TEST(SparqlParse, AcceptsEveryQueryForm) {
  const char* forms[] = {
      "PREFIX : <http://x/> SELECT DISTINCT ?s (COUNT(?o) AS ?n) { ?s :p/:q* ?o } GROUP BY ?s HAVING (?n > 1) "
      "ORDER BY DESC(?n) LIMIT 5 OFFSET 1",
      "ASK { ?s a ?c }",
      "CONSTRUCT { ?s <http://x/p> [ <http://x/q> ?o ] } WHERE { ?s ?p ?o }",
      "CONSTRUCT WHERE { ?s <http://x/p> ?o }",
      "DESCRIBE <http://x/a> ?s WHERE { ?s ?p ?o }",
      "DESCRIBE *  { ?s ?p ?o }",
      "SELECT * { { SELECT ?s { ?s ?p ?o } LIMIT 1 } MINUS { ?s a ?c } FILTER NOT EXISTS { ?s ?q 1 } } "
      "VALUES ?s { <http://x/a> UNDEF }",
      "SELECT * { ?s ?p ?o . BIND(CONCAT(STR(?s), \"\\u0041\") AS ?t) FILTER(REGEX(?t, '^h', 'i')) }",
      "SELECT * { SERVICE SILENT <http://x/sparql> { ?s ?p ?o } GRAPH ?g { ?s ?p ?o } }",
  };
  // Each form also brings in features such as paths, subqueries, MINUS, NOT EXISTS, trailing
  // VALUES, SERVICE SILENT and GRAPH; the failure names the string that did not parse.
  for (const char* q : forms) EXPECT_TRUE(sparql::parse_sparql_query(q)) << q;
}

// Both inputs are balanced, so the refusal comes from how deep they nest, not from their syntax;
// the test expects an error return, not a stack overflow.
TEST(SparqlParse, DeepNestingIsRefusedNotACrash) {
  std::string deep = "SELECT * { FILTER(" + std::string(100000, '(') + "1" + std::string(100000, ')') + ") }";
  EXPECT_FALSE(sparql::parse_sparql_query(deep));
  std::string groups = "SELECT * " + std::string(100000, '{') + std::string(100000, '}');
  EXPECT_FALSE(sparql::parse_sparql_query(groups));
}

}  // namespace
