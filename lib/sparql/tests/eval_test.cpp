// Evaluation over a small graph: each case a query and the solutions it must give.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "rdf/ntriples.hpp"
#include "rdf/rdfxml_parser.hpp"
#include "sparql/sparql.hpp"

namespace {

// x:e knows x:a, x:a knows x:b knows x:c knows x:a (a cycle); x:a has an address held by a blank node.
constexpr const char* fixture = R"(
<http://x/a> <http://x/knows> <http://x/b> .
<http://x/b> <http://x/knows> <http://x/c> .
<http://x/c> <http://x/knows> <http://x/a> .
<http://x/e> <http://x/knows> <http://x/a> .
<http://x/a> <http://x/name> "Alice"@en .
<http://x/b> <http://x/name> "Bob" .
<http://x/a> <http://x/age> "30"^^<http://www.w3.org/2001/XMLSchema#integer> .
<http://x/b> <http://x/age> "25.5"^^<http://www.w3.org/2001/XMLSchema#decimal> .
<http://x/c> <http://x/age> "1e1"^^<http://www.w3.org/2001/XMLSchema#double> .
<http://x/d> <http://x/age> "old" .
<http://x/a> <http://x/addr> _:h .
_:h <http://x/city> "Paris" .
_:h <http://x/zip> "75001" .
<http://x/a> <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://x/Person> .
<http://x/b> <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://x/Person> .
)";

// Prepended by run() to every query of the fixture tests, so the cases can write x:, xsd: and rdf:
// names. The many-row and loading tests below call parse_sparql_query directly and spell out full
// IRIs.
constexpr const char* prefixes =
    "PREFIX x: <http://x/>\n"
    "PREFIX xsd: <http://www.w3.org/2001/XMLSchema#>\n"
    "PREFIX rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#>\n";

// Term text with the fixture's namespaces shortened and blank-node labels dropped.
std::string shorten(std::string s) {
  auto replace_all = [&](const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
      s.replace(at, from.size(), to);
  };
  // Only datatype IRIs after ^^ become xsd:. An XML Schema IRI that stands as a term of its own
  // keeps its full <...> form.
  replace_all("^^<http://www.w3.org/2001/XMLSchema#", "^^xsd:");
  replace_all("<http://x/", "x:");
  // rdf: covers terms such as rdf:type and the rdf:langString that DATATYPE returns. A datatype
  // IRI in this namespace would already have lost its "<" at 296, so here it stays whole.
  replace_all("<http://www.w3.org/1999/02/22-rdf-syntax-ns#", "rdf:");
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A '>' is dropped only at the end of the text or before a space, which is where an IRI that
    // lost its '<' above closes. A '>' inside a literal is kept, as in "b<an><an>a", where each
    // '>' is followed by another character.
    if (s[i] == '>' && (i + 1 == s.size() || s[i + 1] == ' ')) continue;
    // A blank node's label runs up to the next space and is removed, leaving "_:". The `--i`
    // undoes the loop's `++i`, so the space itself is still copied: "_:h x:city" becomes "_:
    // x:city".
    if (s.compare(i, 2, "_:") == 0) {
      out += "_:";
      i += 2;
      while (i < s.size() && s[i] != ' ') ++i;
      --i;
      continue;
    }
    out += s[i];
  }
  return out;
}

// Each test gets a fresh store, loaded from the fixture before the test body runs.
class SparqlEvalTest : public testing::Test {
 protected:
  void SetUp() override {
    // This moves the store pointer out of the std::expected that new_memory_store returns.
    store_ = std::move(*sparql::new_memory_store());
    // parse_ntriples hands each parsed triple to the callback, which adds it to the store. An
    // ASSERT failure here stops the test before its body runs.
    auto r = rdf::parse_ntriples(fixture, [&](const rdf::RdfTriple& t) { store_->add(t); });
    ASSERT_TRUE(r) << r.error().display();
  }

  // Parse failures are prefixed "parse: ", so that a failing case shows whether the parser or the
  // evaluator refused the query.
  std::expected<sparql::QueryResults, sparql::Error> run(const std::string& query) {
    auto q = sparql::parse_sparql_query(prefixes + query);
    if (!q) return std::unexpected(sparql::Error{"parse: " + q.error().message});
    return sparql::evaluate_query(*store_, *q);
  }

  // Each solution as "?v=term ..." in projection order, unbound variables left out.
  std::vector<std::string> rows(const std::string& query) {
    auto r = run(query);
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void. The
    // empty list returned next then meets check's comparison, while this failure is already
    // recorded.
    EXPECT_TRUE(r) << (r ? "" : r.error().message);
    if (!r) return {};
    std::vector<std::string> out;
    for (const auto& s : r->solutions) {
      std::string line;
      for (std::size_t k = 0; k < r->variables.size(); ++k) {
        // A variable that is unbound in this solution adds nothing to the line. An OPTIONAL that
        // did not match therefore reads "?p=x:b" rather than showing an empty value.
        if (!s->values[k]) continue;
        if (!line.empty()) line += ' ';
        line += "?" + r->variables[k] + "=" + shorten(sparql::rdf_term_text(*s->values[k]));
      }
      out.push_back(line);
    }
    return out;
  }

  // One query, its expected lines, and whether their order matters.
  struct Case {
    std::string query;
    std::vector<std::string> expected;
    bool ordered = false;
  };

  // Compares as multisets unless the case is ordered.
  void check(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      auto got = rows(c.query);
      auto want = c.expected;
      // Sorting both lists compares them as multisets: a row that appears twice must be expected
      // twice.
      if (!c.ordered) {
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
      }
      EXPECT_EQ(got, want) << c.query;
    }
  }

  // Replaced in each SetUp, so cases never see another test's data.
  std::unique_ptr<sparql::MemoryStore> store_;
};

using SparqlEval = SparqlEvalTest;

TEST_F(SparqlEval, GraphPatterns) {
  // The first case, worked through: knows gives the (?p, ?q) pairs a-b, b-c, c-a and e-a. Only x:a
  // and x:b have names, so the pair b-c is dropped and three rows remain. In the MINUS case x:a is
  // removed, since its age of 30 is over 26, while x:b (25.5) stays.
  check({
            {"SELECT ?p ?q { ?p x:knows ?q . ?q x:name ?n }",
             {"?p=x:a ?q=x:b", "?p=x:c ?q=x:a", "?p=x:e ?q=x:a"}},
            // The OPTIONAL's filter sees ?q from outside; when it fails the left solution stays alone.
            {"SELECT ?p ?n { ?p x:knows ?q OPTIONAL { ?p x:name ?n FILTER(?q = x:b) } }",
             {"?p=x:a ?n=\"Alice\"@en", "?p=x:b", "?p=x:c", "?p=x:e"}},
            // A filter in a group nested inside OPTIONAL cannot see the outer ?p's partner.
            {"SELECT ?s ?n { ?s x:knows ?o OPTIONAL { { ?s x:name ?n FILTER(BOUND(?o)) } } }",
             {"?s=x:a", "?s=x:b", "?s=x:c", "?s=x:e"}},
            {"SELECT ?n { { ?s x:name ?n } UNION { ?s x:city ?n } }", {"?n=\"Alice\"@en", "?n=\"Bob\"", "?n=\"Paris\""}},
            {"SELECT ?p { ?p a x:Person MINUS { ?p x:age ?a FILTER(?a > 26) } }", {"?p=x:b"}},
            // MINUS with no shared variable removes nothing.
            {"SELECT ?p { ?p a x:Person MINUS { ?z x:city ?c } }", {"?p=x:a", "?p=x:b"}},
            {"SELECT ?s ?n { VALUES (?s ?n) { (x:a UNDEF) (x:b \"Bob\") (x:c \"Carl\") } ?s x:name ?n }",
             {"?s=x:a ?n=\"Alice\"@en", "?s=x:b ?n=\"Bob\""}},
            {"SELECT ?s ?n { ?s x:name ?n { SELECT ?s { ?s x:age ?a } ORDER BY DESC(?a) LIMIT 1 } }",
             {"?s=x:a ?n=\"Alice\"@en"}},
            {"SELECT ?s { ?s a x:Person FILTER NOT EXISTS { ?s x:addr ?h } }", {"?s=x:b"}},
            {"SELECT ?s { ?s x:age ?a FILTER EXISTS { ?s x:knows ?o FILTER(?a > 26) } }", {"?s=x:a"}},
            {"SELECT ?c { x:a x:addr [ x:city ?c ] }", {"?c=\"Paris\""}},
            // OPTIONAL and join over a right side evaluated on its own, with variables bound on some rows only.
            {"SELECT ?s ?v { ?s a x:Person OPTIONAL { { ?s x:name ?v } UNION { ?s x:city ?v } } }",
             {"?s=x:a ?v=\"Alice\"@en", "?s=x:b ?v=\"Bob\""}},
            {"SELECT ?s ?n ?z { ?s x:knows ?o OPTIONAL { ?s x:name ?n } { { BIND(\"Bob\" AS ?n) } UNION { BIND(1 AS ?z) } } }",
             {"?s=x:a ?n=\"Alice\"@en ?z=\"1\"^^xsd:integer", "?s=x:b ?n=\"Bob\"", "?s=x:b ?n=\"Bob\" ?z=\"1\"^^xsd:integer",
              "?s=x:c ?n=\"Bob\"", "?s=x:c ?z=\"1\"^^xsd:integer", "?s=x:e ?n=\"Bob\"", "?s=x:e ?z=\"1\"^^xsd:integer"}},
            {"SELECT * { ?s x:nothing ?o }", {}},
            // A term the graph lacks matches nothing.
            {"SELECT ?s { ?s x:knows x:nobody }", {}},
  });
}

TEST_F(SparqlEval, PropertyPaths) {
  // knows forms the cycle a→b→c→a, so knows+ from x:a reaches x:a itself again. knows? gives the
  // zero-step x:a and the one-step x:b. Nobody knows x:e, so knows+ into x:e is empty, while
  // knows* still gives x:e's zero step. The expected {""} is one solution with no bound variables.
  check({
            {"SELECT ?o { x:a x:knows+ ?o }", {"?o=x:a", "?o=x:b", "?o=x:c"}},
            {"SELECT ?o { x:a x:knows* ?o }", {"?o=x:a", "?o=x:b", "?o=x:c"}},
            {"SELECT ?o { x:a x:knows? ?o }", {"?o=x:a", "?o=x:b"}},
            {"SELECT ?s { ?s ^x:knows x:a }", {"?s=x:b"}},
            {"SELECT ?o { x:a x:knows/x:knows ?o }", {"?o=x:c"}},
            {"SELECT ?s { ?s x:knows/x:name \"Alice\"@en }", {"?s=x:c", "?s=x:e"}},
            {"SELECT ?o { x:a (x:name|x:age) ?o }", {"?o=\"Alice\"@en", "?o=\"30\"^^xsd:integer"}},
            {"SELECT ?o { x:a !(x:knows|rdf:type) ?o }", {"?o=\"Alice\"@en", "?o=\"30\"^^xsd:integer", "?o=_:"}},
            {"SELECT ?s { ?s x:knows+ x:e }", {}},
            {"SELECT ?s { ?s x:knows* x:e }", {"?s=x:e"}},
            // Zero steps from a constant connects it to itself even when the graph lacks it.
            {"SELECT * { x:zz x:knows* x:zz }", {""}},
  });
}

TEST_F(SparqlEval, FilterErrorsAndEffectiveBooleanValue) {
  // Cases in order: ?undefined is unbound, so using it is an error. In `||` the error is
  // outweighed by a true left side; in `&&` it removes the row. FILTER(?a) takes effective boolean
  // values: 30, 25.5 and 1e1 are non-zero and "old" is a non-empty string, so all four rows pass.
  // IN (30, 10) matches 30 and 1e1. The last case is written without spaces, and its expected rows
  // show that `<26 && ?a>` is read as two comparisons: 25.5 and 10 pass, 30 fails, and "old"
  // cannot be compared.
  check({
            // An error in one operand of || is forgiven when the other is true.
            {"SELECT ?s { ?s x:age ?a FILTER(?a > 20 || ?undefined) }", {"?s=x:a", "?s=x:b"}},
            {"SELECT ?s { ?s x:age ?a FILTER(?a > 20 && !?undefined) }", {}},
            {"SELECT ?s { ?s x:age ?a FILTER(?a) }", {"?s=x:a", "?s=x:b", "?s=x:c", "?s=x:d"}},
            {"SELECT ?s { ?s x:age ?a FILTER(isNumeric(?a) && ?a IN (30, 10)) }", {"?s=x:a", "?s=x:c"}},
            {"SELECT ?s { ?s x:name ?n FILTER(LANGMATCHES(LANG(?n), \"EN\")) }", {"?s=x:a"}},
            {"SELECT ?s { ?s x:name ?n FILTER(?n = \"Alice\") }", {}},
            {"SELECT ?s { ?s x:age ?a FILTER(?a<26 && ?a>1) }", {"?s=x:b", "?s=x:c"}},
  });
}

TEST_F(SparqlEval, AssignmentAndNumericPromotion) {
  // ?a + 1 keeps the widest type: integer 31, decimal 26.5, and double 11, written 1.1E1. "old" +
  // 1 is an error, so ?v is unbound but the row stays. 7/2 gives decimal 3.5. 1/0 is an error and
  // leaves ?z out, while the double division gives INF. Casts that fail leave their variable
  // unbound: "1.5" to integer, 300 to byte, -1 to nonNegativeInteger. unsignedByte(2.9) truncates
  // to 2. "1"^^x:t = "2"^^x:t has an unknown datatype and is an error, and 00:00Z is earlier than
  // 01:00+00:00.
  check({
            {"SELECT ?s ?v { ?s x:age ?a BIND(?a + 1 AS ?v) }",
             {"?s=x:a ?v=\"31\"^^xsd:integer", "?s=x:b ?v=\"26.5\"^^xsd:decimal", "?s=x:c ?v=\"1.1E1\"^^xsd:double",
              "?s=x:d"}},
            {"SELECT (7/2 AS ?q) (1/0 AS ?z) (-(2) * 3 AS ?m) (1.5e0 / 0 AS ?inf) {}",
             {"?q=\"3.5\"^^xsd:decimal ?m=\"-6\"^^xsd:integer ?inf=\"INF\"^^xsd:double"}},
            {"SELECT (xsd:integer(\"12\") AS ?i) (xsd:integer(\"1.5\") AS ?bad) (xsd:double(\"1\") AS ?d) "
             "(xsd:boolean(\"0\") AS ?b) (xsd:string(3.0) AS ?s) {}",
             {"?i=\"12\"^^xsd:integer ?d=\"1.0E0\"^^xsd:double ?b=\"false\"^^xsd:boolean ?s=\"3\""}},
            {"SELECT (xsd:int(\"7\") AS ?i) (xsd:byte(300) AS ?big) (xsd:nonNegativeInteger(-1) AS ?neg) "
             "(xsd:unsignedByte(2.9) AS ?u) {}",
             {"?i=\"7\"^^xsd:int ?u=\"2\"^^xsd:unsignedByte"}},
            {"SELECT (1 = 1.0 AS ?a) (\"a\" = \"a\"@en AS ?b) (x:a = x:a AS ?c) (\"1\"^^x:t = \"2\"^^x:t AS ?d) "
             "(\"2006-01-01T00:00:00Z\"^^xsd:dateTime < \"2006-01-01T01:00:00+00:00\"^^xsd:dateTime AS ?e) {}",
             {"?a=\"true\"^^xsd:boolean ?b=\"false\"^^xsd:boolean ?c=\"true\"^^xsd:boolean "
              "?e=\"true\"^^xsd:boolean"}},
            {"SELECT (YEAR(?d) AS ?y) (HOURS(?d) AS ?h) (SECONDS(?d) AS ?sec) (TIMEZONE(?d) AS ?z) (TZ(?d) AS ?t) "
             "{ BIND(\"2011-01-10T14:45:13.815-05:00\"^^xsd:dateTime AS ?d) }",
             {"?y=\"2011\"^^xsd:integer ?h=\"14\"^^xsd:integer ?sec=\"13.815\"^^xsd:decimal "
              "?z=\"-PT5H\"^^xsd:dayTimeDuration ?t=\"-05:00\""}},
            {"SELECT (COALESCE(?nope, 1/0, \"d\") AS ?c) (IF(?nope, 1, 2) AS ?i) (IF(true, 1, 2) AS ?j) {}",
             {"?c=\"d\" ?j=\"1\"^^xsd:integer"}},
  });
}

TEST_F(SparqlEval, StringFunctions) {
  // Mixed language tags make CONCAT drop the tag, while equal tags keep it. CONTAINS with en
  // against fr is an error, so ?bad is absent. The "(" pattern is invalid, so its ?bad is absent
  // too. The REGEX flags: q treats "." as a literal dot, x ignores the space in the pattern, m
  // lets ^ match after a newline, and s lets "." match the newline.
  check({
            {"SELECT (STRBEFORE(\"abc\"@en, \"c\") AS ?b) (STRAFTER(\"abc\", \"z\") AS ?a) (CONCAT(\"a\"@en, \"b\") AS ?c) "
             "(CONCAT(\"a\"@en, \"b\"@en) AS ?d) (UCASE(\"x\"@fr) AS ?u) {}",
             {"?b=\"ab\"@en ?a=\"\" ?c=\"ab\" ?d=\"ab\"@en ?u=\"X\"@fr"}},
            // Positions and lengths count characters, not bytes.
            {"SELECT (SUBSTR(\"h\u00e9llo\", 2, 3) AS ?s) (STRLEN(\"h\u00e9llo\") AS ?l) {}",
             {"?s=\"\u00e9ll\" ?l=\"5\"^^xsd:integer"}},
            {"SELECT (UCASE(\"\u00e9t\u00e9 \u0161\u03c3\u0436\") AS ?u) (LCASE(\"\u00c9T\u00c9 \u0160\u03a3\u0416\") AS ?l) {}",
             {"?u=\"\u00c9T\u00c9 \u0160\u03a3\u0416\" ?l=\"\u00e9t\u00e9 \u0161\u03c3\u0436\""}},
            {"SELECT (REPLACE(\"banana\", \"(an)\", \"<$1>\") AS ?r) (ENCODE_FOR_URI(\"a b/\u00e9\") AS ?e) {}",
             {"?r=\"b<an><an>a\" ?e=\"a%20b%2F%C3%A9\""}},
            {"SELECT (CONTAINS(\"abc\"@en, \"b\"@fr) AS ?bad) (STRSTARTS(\"abc\"@en, \"a\") AS ?ok) {}",
             {"?ok=\"true\"^^xsd:boolean"}},
            {"SELECT (REGEX(\"Cell\", \"cell\", \"i\") AS ?i) (REGEX(\"a.b\", \".\", \"q\") AS ?q) "
             "(REGEX(\"axb\", \"a.b\", \"q\") AS ?q2) (REGEX(\"ab\", \"a b\", \"x\") AS ?x) "
             "(REGEX(\"a\\nb\", \"^b\", \"m\") AS ?m) (REGEX(\"a\\nb\", \"a.b\", \"s\") AS ?s) "
             "(REGEX(\"a\\nb\", \"a.b\") AS ?nos) (REGEX(\"abc\", \"C\") AS ?case) (REGEX(\"abc\", \"(\") AS ?bad) {}",
             {"?i=\"true\"^^xsd:boolean ?q=\"true\"^^xsd:boolean ?q2=\"false\"^^xsd:boolean ?x=\"true\"^^xsd:boolean "
              "?m=\"true\"^^xsd:boolean ?s=\"true\"^^xsd:boolean ?nos=\"false\"^^xsd:boolean "
              "?case=\"false\"^^xsd:boolean"}},
            {"SELECT (STRLANG(\"chat\", \"fr\") AS ?l) (STRDT(\"1\", xsd:integer) AS ?t) (DATATYPE(\"a\"@en) AS ?d) "
             "(STR(x:a) AS ?s) (isBlank(BNODE()) AS ?b) {}",
             {"?l=\"chat\"@fr ?t=\"1\"^^xsd:integer ?d=rdf:langString ?s=\"http://x/a\" ?b=\"true\"^^xsd:boolean"}},
  });
}

TEST_F(SparqlEval, DigestsMatchPublishedTestVectors) {
  // 56 bytes, plus the padding byte and the 8-byte length, exceed one 64-byte block. MD5, SHA-1
  // and SHA-256 must therefore process two blocks for this input.
  const std::string two_blocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  check({
            {"SELECT (MD5(\"abc\") AS ?a) (MD5(\"\") AS ?b) {}",
             {"?a=\"900150983cd24fb0d6963f7d28e17f72\" ?b=\"d41d8cd98f00b204e9800998ecf8427e\""}},
            {"SELECT (SHA1(\"abc\") AS ?a) (SHA1(\"" + two_blocks + "\") AS ?b) {}",
             {"?a=\"a9993e364706816aba3e25717850c26c9cd0d89d\" ?b=\"84983e441c3bd26ebaae4aa1f95129e5e54670f1\""}},
            {"SELECT (SHA256(\"abc\") AS ?a) (SHA256(\"" + two_blocks + "\") AS ?b) {}",
             {"?a=\"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\" "
              "?b=\"248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1\""}},
            {"SELECT (SHA384(\"abc\") AS ?a) {}",
             {"?a=\"cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7\""}},
            {"SELECT (SHA512(\"abc\") AS ?a) {}",
             {"?a=\"ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
              "454d4423643ce80e2a9ac94fa54ca49f\""}},
  });
}

TEST_F(SparqlEval, AggregatesAndGrouping) {
  // Numeric ages are 30, 25.5 and 1e1. SUM mixes them into a double: 65.5, written 6.55E1. MIN
  // returns the stored term with its lexical form "1e1". With no GROUP BY, an empty match still
  // forms one group: count 0, AVG 0, GROUP_CONCAT "". With GROUP BY ?y there are no groups and no
  // rows. x:c and x:e both know x:a, which gives its count of 2. "Bob" and "Alice" have lengths 3
  // and 5.
  check({
            {"SELECT (COUNT(*) AS ?n) (SUM(?a) AS ?s) (MIN(?a) AS ?lo) { ?x x:age ?a FILTER(isNumeric(?a)) }",
             {"?n=\"3\"^^xsd:integer ?s=\"6.55E1\"^^xsd:double ?lo=\"1e1\"^^xsd:double"}},
            // A sum over a non-number is an error: the aggregate is unbound, the group is still there.
            {"SELECT (COUNT(?a) AS ?n) (SUM(?a) AS ?s) { ?x x:age ?a }", {"?n=\"4\"^^xsd:integer"}},
            {"SELECT (COUNT(?x) AS ?n) (AVG(?x) AS ?m) (GROUP_CONCAT(?x) AS ?g) { ?x x:missing ?y }",
             {"?n=\"0\"^^xsd:integer ?m=\"0\"^^xsd:integer ?g=\"\""}},
            {"SELECT (COUNT(?x) AS ?n) { ?x x:missing ?y } GROUP BY ?y", {}},
            {"SELECT ?t (COUNT(DISTINCT ?s) AS ?c) (MAX(?a) AS ?oldest) { ?s a ?t ; x:age ?a } GROUP BY ?t "
             "HAVING (COUNT(?s) > 1)",
             {"?t=x:Person ?c=\"2\"^^xsd:integer ?oldest=\"30\"^^xsd:integer"}},
            {"SELECT ?o (COUNT(?s) AS ?n) { ?s x:knows ?o } GROUP BY ?o ORDER BY DESC(?n) ?o",
             {"?o=x:a ?n=\"2\"^^xsd:integer", "?o=x:b ?n=\"1\"^^xsd:integer", "?o=x:c ?n=\"1\"^^xsd:integer"},
             true},
            {"SELECT ?len (SAMPLE(?n) AS ?any) { ?s x:name ?n } GROUP BY (STRLEN(?n) AS ?len) ORDER BY ?len",
             {"?len=\"3\"^^xsd:integer ?any=\"Bob\"", "?len=\"5\"^^xsd:integer ?any=\"Alice\"@en"}, true},
            {"SELECT (GROUP_CONCAT(DISTINCT ?t; SEPARATOR=\"|\") AS ?g) { ?s a ?t }", {"?g=\"http://x/Person\""}},
  });
}

TEST_F(SparqlEval, SolutionModifiers) {
  check({
            // Blank nodes before IRIs before literals; literals that cannot be compared fall back to a fixed order.
            {"SELECT ?o { x:a ?p ?o } ORDER BY ?o",
             {"?o=_:", "?o=x:Person", "?o=x:b", "?o=\"Alice\"@en", "?o=\"30\"^^xsd:integer"}, true},
            {"SELECT ?s { ?s x:knows ?o OPTIONAL { ?s x:age ?a } } ORDER BY DESC(?a)",
             {"?s=x:a", "?s=x:b", "?s=x:c", "?s=x:e"}, true},
            {"SELECT ?s { ?s x:knows ?o OPTIONAL { ?s x:age ?a } } ORDER BY ?a",
             {"?s=x:e", "?s=x:c", "?s=x:b", "?s=x:a"}, true},
            {"SELECT DISTINCT ?p { ?s ?p ?o } ORDER BY ?p LIMIT 2 OFFSET 1", {"?p=x:addr", "?p=x:age"}, true},
            {"SELECT REDUCED ?t { ?s a ?t }", {"?t=x:Person"}},
            {"SELECT ?s { ?s a x:Person } LIMIT 0", {}},
            // A limit too large to count in cells of four columns keeps every row.
            {"SELECT ?s ?t ?n ?a { ?s a ?t ; x:name ?n ; x:age ?a } LIMIT 4611686018427387904",
             {"?s=x:a ?t=x:Person ?n=\"Alice\"@en ?a=\"30\"^^xsd:integer",
              "?s=x:b ?t=x:Person ?n=\"Bob\" ?a=\"25.5\"^^xsd:decimal"}},
            {"SELECT ?s { ?s a x:Person } OFFSET 5", {}},
  });
}

TEST_F(SparqlEvalTest, SelectListsProjectedVariablesAndLeavesUnboundOnesEmpty) {
  // x:zip belongs to the blank node, not to ?s, so ?missing is never bound. It still holds index 1
  // among the variables.
  auto r = run("SELECT ?s ?missing ?n { ?s x:name ?n OPTIONAL { ?s x:zip ?missing } } ORDER BY ?n");
  ASSERT_TRUE(r) << r.error().message;
  ASSERT_EQ(r->kind, sparql::QueryResults::Kind::Solutions);
  EXPECT_EQ(r->variables, (std::vector<std::string>{"s", "missing", "n"}));
  ASSERT_EQ(r->solutions.size(), 2u);
  EXPECT_FALSE(r->solutions[0]->values[1].has_value());
  // An empty answer still names its projected variables.
  auto none = run("SELECT ?s ?n { ?s x:nothing ?n }");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->variables, (std::vector<std::string>{"s", "n"}));
  EXPECT_TRUE(none->solutions.empty());
}

TEST_F(SparqlEvalTest, AskConstructAndDescribe) {
  auto yes = run("ASK { x:a x:knows x:b }");
  auto no = run("ASK { x:b x:knows x:a }");
  ASSERT_TRUE(yes && no);
  EXPECT_EQ(yes->kind, sparql::QueryResults::Kind::Boolean);
  EXPECT_TRUE(yes->boolean);
  EXPECT_FALSE(no->boolean);

  // One fresh blank node per solution; template triples with an unbound variable or a literal subject are dropped.
  auto c = run("CONSTRUCT { ?s x:tag _:t . _:t x:v ?a . ?n x:bad ?s . ?s x:never ?unbound } "
               "WHERE { ?s a x:Person ; x:age ?a ; x:name ?n }");
  ASSERT_TRUE(c) << c.error().message;
  ASSERT_EQ(c->kind, sparql::QueryResults::Kind::Graph);
  std::set<std::string> blanks;
  for (const auto& t : c->triples)
    if (t->object.is_blank()) blanks.insert(t->object.value);
  EXPECT_EQ(c->triples.size(), 4u);
  EXPECT_EQ(blanks.size(), 2u);

  // The resource's own triples, and those of the blank node it points to.
  auto d = run("DESCRIBE x:a");
  ASSERT_TRUE(d) << d.error().message;
  std::vector<std::string> lines;
  for (const auto& t : d->triples)
    lines.push_back(shorten(sparql::rdf_term_text(t->subject) + " " + sparql::rdf_term_text(t->predicate) + " " +
                            sparql::rdf_term_text(t->object)));
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "_: x:city \"Paris\"", "_: x:zip \"75001\"", "x:a rdf:type x:Person", "x:a x:addr _:",
                       "x:a x:age \"30\"^^xsd:integer", "x:a x:knows x:b", "x:a x:name \"Alice\"@en"}));
}

TEST_F(SparqlEvalTest, UnsupportedDatasetsAreErrorsNotWrongAnswers) {
  auto service = run("SELECT * { SERVICE <http://x/sparql> { ?s ?p ?o } }");
  ASSERT_FALSE(service);
  // The whole message is compared, not just a part of it.
  EXPECT_EQ(service.error().message, "SERVICE is not supported");
  auto from = run("SELECT * FROM <http://x/g> { ?s ?p ?o }");
  ASSERT_FALSE(from);
  EXPECT_NE(from.error().message.find("FROM"), std::string::npos);
  // The store has no named graphs, so GRAPH matches nothing.
  auto graph = run("SELECT * { GRAPH ?g { ?s ?p ?o } }");
  ASSERT_TRUE(graph);
  EXPECT_TRUE(graph->solutions.empty());
}

// A triple pattern with thousands of matches, more than the evaluator writes at once: every third node of x:p is a
// loop, so a repeated variable rejects two matches in three, across the blocks and against LIMIT.
TEST(SparqlEvalManyRows, PatternStepsKeepEveryMatchAndOnlyMatches) {
  // 3000 triples. Each i divisible by 3 is a loop n_i p n_i, giving 1000 loops, and the rest point
  // to a distinct m_i.
  auto store = std::move(*sparql::new_memory_store());
  for (int i = 0; i < 3000; ++i) {
    const std::string node = "http://x/n" + std::to_string(i);
    store->add(rdf::RdfTriple{rdf::RdfTerm::iri(node), rdf::RdfTerm::iri("http://x/p"),
                              rdf::RdfTerm::iri(i % 3 == 0 ? node : "http://x/m" + std::to_string(i))});
  }
  struct {
    const char* query;
    std::size_t rows;
  } cases[] = {
      {"SELECT ?x ?y { ?x <http://x/p> ?y }", 3000},
      {"SELECT ?x { ?x <http://x/p> ?x }", 1000},
      {"SELECT ?x { ?x <http://x/p> ?x } LIMIT 1500", 1000},
      {"SELECT ?x { ?x <http://x/p> ?x } LIMIT 700", 700},
      {"SELECT ?x ?y { ?x <http://x/p> ?y } LIMIT 1025", 1025},
      {"SELECT ?x ?y { ?x <http://x/p> ?y } OFFSET 1020 LIMIT 10", 10},
  };
  for (const auto& c : cases) {
    auto q = sparql::parse_sparql_query(c.query);
    ASSERT_TRUE(q) << c.query;
    auto r = sparql::evaluate_query(*store, *q);
    ASSERT_TRUE(r) << c.query << ": " << r.error().message;
    EXPECT_EQ(r->solutions.size(), c.rows) << c.query;
    std::set<std::string> distinct;
    std::size_t not_loops = 0;
    for (const auto& s : r->solutions) {
      // Every subject occurs in one triple, so the count of distinct ?x values equals the row
      // count exactly when no match is repeated.
      const std::string& x = s->values[0]->value;
      distinct.insert(x);
      // Only the single-variable cases are the ?x p ?x patterns. Each returned node must have a
      // number divisible by 3, that is, be a loop.
      if (r->variables.size() == 1 && std::stoi(x.substr(std::string("http://x/n").size())) % 3 != 0) ++not_loops;
    }
    EXPECT_EQ(distinct.size(), c.rows) << c.query;
    EXPECT_EQ(not_loops, 0u) << c.query;
  }
}

TEST(SparqlTermText, WritesTermsLikeNTriples) {
  using rdf::RdfTerm;
  struct {
    RdfTerm term;
    std::string text;
  } cases[] = {
      {RdfTerm::iri("http://x/a"), "<http://x/a>"},
      {RdfTerm::blank("b1"), "_:b1"},
      {RdfTerm::literal("plain"), "\"plain\""},
      {RdfTerm::literal("typed", "http://www.w3.org/2001/XMLSchema#string"), "\"typed\""},
      {RdfTerm::literal("1", "http://www.w3.org/2001/XMLSchema#integer"),
       "\"1\"^^<http://www.w3.org/2001/XMLSchema#integer>"},
      {RdfTerm::lang_literal("chat", "fr"), "\"chat\"@fr"},
      {RdfTerm::literal("say \"hi\"\\\n\t\r\b\f"), "\"say \\\"hi\\\"\\\\\\n\\t\\r\\b\\f\""},
      {RdfTerm::literal(std::string("\x1f\x7f\x01", 3)), "\"\\u001F\\u007F\\u0001\""},
      {RdfTerm::literal("\xEF\xBF\xBE\xEF\xBF\xBF\xC3\xA9"), "\"\\uFFFE\\uFFFF\xC3\xA9\""},
  };
  for (const auto& c : cases) EXPECT_EQ(sparql::rdf_term_text(c.term), c.text);
}

TEST(SparqlLoadRdfXml, BlankNodesOfTwoDocumentsNeverMerge) {
  const char* doc = R"(<?xml version="1.0"?>
<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns:x="http://x/">
  <rdf:Description rdf:nodeID="n"><x:p rdf:resource="http://x/o"/></rdf:Description>
  <rdf:Description rdf:nodeID="n"><x:q rdf:resource="http://x/o"/></rdf:Description>
</rdf:RDF>)";
  auto store = sparql::new_memory_store();
  ASSERT_TRUE(store);
  // The document is loaded twice into the same store. Within each load both Descriptions name one
  // node, so that node carries both x:p and x:q.
  ASSERT_TRUE(sparql::load_rdf_xml_into_store(**store, doc));
  ASSERT_TRUE(sparql::load_rdf_xml_into_store(**store, doc));
  auto q = sparql::parse_sparql_query("SELECT ?b { ?b <http://x/p> ?o . ?b <http://x/q> ?o }");
  ASSERT_TRUE(q);
  auto r = sparql::evaluate_query(**store, *q);
  ASSERT_TRUE(r);
  // Within a document the label is one node; the second document's node is another one.
  ASSERT_EQ(r->solutions.size(), 2u);
  // Two solutions, one node per load, with different values. Neither node keeps the document's own
  // label "n".
  EXPECT_NE(r->solutions[0]->values[0], r->solutions[1]->values[0]);
  EXPECT_NE(r->solutions[0]->values[0]->value, "n");

  // An unclosed element must fail to load.
  auto bad = sparql::load_rdf_xml_into_store(**store, "<rdf:RDF");
  EXPECT_FALSE(bad);
}

// IRIs of one length that differ only in their first letters, as subjects, predicates and objects in turn: the
// store holds exactly the triples the document states, each term under its own id.
TEST(SparqlLoadRdfXml, HoldsExactlyTheDocumentsTriples) {
  // Three-letter names, each used as a subject, as a predicate and as an object. A store that
  // confused them would show extra or missing triples.
  std::vector<std::string> names = {"abc", "xbc", "ybc", "acb", "xcb", "ycb"};
  std::string doc = R"(<?xml version="1.0"?>
<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns:x="http://x/">
)";
  for (std::size_t i = 0; i < names.size(); ++i) {
    doc += "  <rdf:Description rdf:about=\"http://x/" + names[i] + "\">\n";
    for (std::size_t j = 0; j < names.size(); ++j)
      doc += "    <x:" + names[j] + " rdf:resource=\"http://x/" + names[(i + j) % names.size()] + "\"/>\n";
    // Each subject also gets a blank node, n0 or n1 by parity, and a literal holding its own name.
    // That gives 6 × (6 + 2) = 48 triples.
    doc += "    <x:abc rdf:nodeID=\"n" + std::to_string(i % 2) + "\"/>\n    <x:ycb>" + names[i] + "</x:ycb>\n";
    doc += "  </rdf:Description>\n";
  }
  doc += "</rdf:RDF>\n";
  // The parser alone is the reference for what the document states.
  auto parsed = rdf::parse_rdf_xml_triples(doc, "");
  ASSERT_TRUE(parsed);
  auto store = sparql::new_memory_store();
  ASSERT_TRUE(store);
  ASSERT_TRUE(sparql::load_rdf_xml_into_store(**store, doc));
  // Blank labels differ between the two readings; the rest of each triple is compared as it stands.
  auto shape = [](rdf::RdfTriple t) {
    // Only objects are ever blank in this document, so relabelling them is enough to compare the
    // two readings.
    if (t.object.is_blank()) t.object.value = "blank";
    return t;
  };
  std::set<rdf::RdfTriple> expected, got;
  for (const auto& t : *parsed) expected.insert(shape(t));
  for (const auto& t : (**store).triples()) got.insert(shape(t));
  EXPECT_EQ(got, expected);
  // The sets above would merge duplicates, so the sizes are compared as well to show the store
  // holds no extra copies.
  EXPECT_EQ((**store).size(), parsed->size());
  // 6 IRIs, which serve as subjects, predicates and objects alike, plus 6 literals and the 2 blank
  // nodes: 14 terms.
  EXPECT_EQ((**store).term_count(), names.size() + names.size() + 2);  // the IRIs, the literals, two nodes
}

}  // namespace
