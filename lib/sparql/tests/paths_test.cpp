// Property paths over small graphs: each case a graph, a path query and its rows in the order the evaluator gives
// them (starts in the order they first occur as subjects of the link, each start's reach in visit order, nodes
// reached by zero steps alone after), so that a change of that order shows as well as a change of the rows.
#include <gtest/gtest.h>

#include <string>

#include "rdf/ntriples.hpp"
#include "sparql/sparql.hpp"

namespace {

// Triples written "a p b . b p c" (the last one ends without a dot): names are IRIs under http://x/, a quoted word a
// plain literal. The store numbers the terms in the order they first occur here, and that numbering decides the order
// of the rows.
std::unique_ptr<sparql::MemoryStore> make_store(const std::string& triples) {
  std::string text;
  std::string word;
  auto flush = [&] {
    if (word.empty()) return;
    text += word == "." ? ".\n" : word.front() == '"' ? word + " " : "<http://x/" + word + "> ";
    word.clear();
  };
  for (char c : triples + " .") {
    if (c == ' ') flush();
    else word += c;
  }
  flush();
  auto store = std::move(*sparql::new_memory_store());
  auto r = rdf::parse_ntriples(text, [&](const rdf::RdfTriple& t) { store->add(t); });
  EXPECT_TRUE(r) << text;
  return store;
}

// The rows as one line, ", " between rows: each row its values in the order of the variables, " " between them, an
// IRI under http://x/ by its name, a literal in single quotes, "-" for unbound; "()" is a row without variables.
std::string rows(const sparql::MemoryStore& store, const std::string& query, const sparql::EvalOptions& options = {}) {
  auto q = sparql::parse_sparql_query("PREFIX x: <http://x/>\n" + query);
  EXPECT_TRUE(q) << query << ": " << (q ? "" : q.error().message);
  if (!q) return "parse error";
  auto r = sparql::evaluate_query_answer(store, *q, options);
  EXPECT_TRUE(r) << query << ": " << (r ? "" : r.error().message);
  if (!r) return "evaluation error";
  std::string out;
  for (std::size_t i = 0; i < r->size(); ++i) {
    if (i > 0) out += ", ";
    if (r->variables().empty()) out += "()";
    for (std::size_t v = 0; v < r->variables().size(); ++v) {
      if (v > 0) out += ' ';
      const rdf::RdfTerm* t = r->value(i, v);
      out += !t                ? "-"
             : t->is_literal() ? "'" + t->value + "'"
                               : t->value.substr(t->value.starts_with("http://x/") ? 9 : 0);
    }
  }
  return out;
}

// A cycle a -> b -> c -> a entered from e, with a leaf d that leads on by q to f, which has a literal.
constexpr const char* cycle = "a p b . b p c . c p a . a p d . e p a . d q f . f name \"lit\"";
// A node linked to itself, then a chain out of it.
constexpr const char* self_loop = "a p a . a p b . b p c";
// Two ways from a to d, then on to e.
constexpr const char* diamond = "a p b . a p c . b p d . c p d . d p e";
// Terms numbered in another order than the link runs: c is seen first, and d only as a subject at the end.
constexpr const char* out_of_order = "c p a . b p a . a p c . d p b";

struct Case {
  const char* graph;
  const char* query;
  const char* rows;
};

TEST(SparqlPaths, RowsComeInTheEvaluatorsOrder) {
  const Case cases[] = {
      // Both ends unbound.
      {cycle, "SELECT * { ?s x:p+ ?o }",
       "c a, c b, c d, c c, e a, e b, e d, e c, a b, a d, a c, a a, b c, b a, b b, b d"},
      {cycle, "SELECT * { ?s x:p* ?o }",
       "c c, c a, c b, c d, e e, e a, e b, e d, e c, a a, a b, a d, a c, b b, b c, b a, b d, d d, f f, 'lit' 'lit'"},
      {cycle, "SELECT * { ?s ^x:p+ ?o }",
       "a c, b c, d c, c c, a e, b e, d e, c e, b a, d a, c a, a a, c b, a b, b b, d b"},
      {cycle, "SELECT * { ?s (^x:p)+ ?o }",
       "a c, a e, a b, a a, b a, b c, b e, b b, d a, d c, d e, d b, c b, c a, c c, c e"},
      {cycle, "SELECT * { ?s (^x:p)* ?o }",
       "a a, a c, a e, a b, b b, b a, b c, b e, d d, d a, d c, d e, d b, c c, c b, c a, c e, f f, e e, 'lit' 'lit'"},
      {cycle, "SELECT * { ?s x:p? ?o }", "a a, b b, d d, c c, f f, e e, 'lit' 'lit', c a, e a, a b, b c, a d"},
      {cycle, "SELECT * { ?x x:p+ ?x }", "c, a, b"},
      {cycle, "SELECT * { ?x x:p* ?x }", "c, e, a, b, d, f, 'lit'"},
      // One end bound: a start on the cycle reaches itself last under + and first under *.
      {cycle, "SELECT * { x:a x:p+ ?o }", "b, d, c, a"},
      {cycle, "SELECT * { x:a x:p* ?o }", "a, b, d, c"},
      {cycle, "SELECT * { x:d x:p+ ?o }", ""},
      {cycle, "SELECT * { x:d x:p* ?o }", "d"},
      {cycle, "SELECT * { ?s x:p+ x:a }", "c, e, b, a"},
      {cycle, "SELECT * { ?s x:p* x:a }", "a, c, e, b"},
      {cycle, "SELECT * { ?s x:p+ x:e }", ""},
      {cycle, "SELECT * { x:a ^x:p+ ?o }", "c, e, b, a"},
      {cycle, "SELECT * { x:a (^x:p)* ?o }", "a, c, e, b"},
      // Both ends bound.
      {cycle, "SELECT * { x:a x:p+ x:a }", "()"},
      {cycle, "SELECT * { x:d x:p+ x:d }", ""},
      {cycle, "SELECT * { x:d x:p* x:d }", "()"},
      {cycle, "SELECT * { x:e x:p+ x:c }", "()"},
      {cycle, "SELECT * { x:c x:p* x:e }", ""},
      // Sequences, alternatives, optional steps, negated sets and closures inside a closure.
      {cycle, "SELECT * { ?s (x:p/x:p)+ ?o }",
       "a c, a b, a d, a a, b a, b c, b b, b d, c b, c d, c a, c c, e b, e d, e a, e c"},
      {cycle, "SELECT * { x:a (x:p/x:p)* ?o }", "a, c, b, d"},
      {cycle, "SELECT * { ?s (x:p|x:q)+ ?o }",
       "a b, a d, a f, a c, a a, b c, b a, b b, b d, b f, d f, c a, c b, c d, c f, c c, e a, e b, e d, e f, e c"},
      {cycle, "SELECT * { ?s (x:p|x:q)* ?o }",
       "a a, a b, a d, a f, a c, b b, b c, b a, b d, b f, d d, d f, c c, c a, c b, c d, c f, f f, e e, e a, e b, e d, "
       "e f, e c, 'lit' 'lit'"},
      {cycle, "SELECT * { x:e (x:p/x:q|x:p)+ ?o }", "a, f, b, d, c"},
      {cycle, "SELECT * { ?s (x:q|^x:p)+ x:b }", "c, a, b, d"},
      {cycle, "SELECT * { x:a (x:p?)+ ?o }", "a, b, d, c"},
      {cycle, "SELECT * { ?s (!x:q)+ ?o }",
       "a b, a d, a c, a a, b c, b a, b b, b d, c a, c b, c d, c c, f 'lit', e a, e b, e d, e c"},
      {cycle, "SELECT * { x:e (!(x:p|^x:q))* ?o }", "e"},
      {cycle, "SELECT * { ?s (x:p+)+ ?o }",
       "a b, a d, a c, a a, b c, b a, b b, b d, c a, c b, c d, c c, e a, e b, e d, e c"},
      {cycle, "SELECT * { x:c (x:p+/x:q)* ?o }", "c, f"},
      {cycle, "SELECT * { ?s x:p/x:p+ ?o }",
       "c b, c d, c c, c a, e b, e d, e c, e a, a c, a a, a b, a d, b a, b b, b d, b c"},
      // A term the graph lacks, as an end or as the link.
      {cycle, "SELECT * { x:zz x:p* ?o }", "zz"},
      {cycle, "SELECT * { x:zz x:p+ ?o }", ""},
      {cycle, "SELECT * { ?s x:p* x:zz }", "zz"},
      {cycle, "SELECT * { x:zz x:p* x:zz }", "()"},
      {cycle, "SELECT * { x:zz (x:p?)+ ?o }", "zz"},
      {cycle, "SELECT * { x:zz (^x:p)* ?o }", "zz"},
      {cycle, "SELECT * { ?s x:none+ ?o }", ""},
      {cycle, "SELECT * { ?s x:none* ?o }", "a a, b b, d d, c c, f f, e e, 'lit' 'lit'"},
      {cycle, "SELECT * { x:a x:none* ?o }", "a"},
      // Ends bound by the patterns around the path.
      {cycle, "SELECT * { VALUES ?s { x:zz x:c x:d } ?s x:p+ ?o }", "c a, c b, c d, c c"},
      {cycle, "SELECT * { x:d x:q ?m . ?m ^x:p* ?o }", "f f"},
      {cycle, "SELECT * { ?s x:q ?m . ?o x:p+ ?s }", "d f a, d f c, d f e, d f b"},
      {cycle, "SELECT * { ?s x:p+ ?o } LIMIT 4", "c a, c b, c d, c c"},
      {cycle, "SELECT ?s ?m ?o { ?s x:q ?m OPTIONAL { ?m x:p+ ?o } }", "d f -"},
      // Bound from outside to a term the graph lacks, the start joins none of the graph's zero-length pairs.
      {cycle, "SELECT * { BIND(x:zz AS ?s) ?s x:p* ?o }", ""},
      // A node linked to itself is its own first step, and under ? its zero steps and its one step are one pair.
      {self_loop, "SELECT * { ?s x:p+ ?o }", "a a, a b, a c, b c"},
      {self_loop, "SELECT * { ?s x:p* ?o }", "a a, a b, a c, b b, b c, c c"},
      {self_loop, "SELECT * { ?x x:p+ ?x }", "a"},
      {self_loop, "SELECT * { ?s ^x:p+ ?o }", "a a, b a, c a, c b"},
      {self_loop, "SELECT * { ?s x:p? ?o }", "a a, b b, c c, a b, b c"},
      {self_loop, "SELECT * { x:a x:p? ?o }", "a, b"},
      {self_loop, "SELECT * { ?s ^x:p? x:a }", "a, b"},
      {self_loop, "SELECT * { x:a x:p? x:a }", "()"},
      // A node reached two ways comes once per start.
      {diamond, "SELECT * { ?s x:p+ ?o }", "a b, a c, a d, a e, b d, b e, c d, c e, d e"},
      {diamond, "SELECT * { x:e (^x:p)+ ?o }", "d, b, c, a"},
      {diamond, "SELECT * { ?s x:p/x:p ?o }", "a d, a d, b e, c e"},
      {diamond, "SELECT * { ?s (x:p/x:p)+ ?o }", "a d, b e, c e"},
      {diamond, "SELECT * { ?s (x:p/x:p)? ?o }", "a a, b b, c c, d d, e e, a d, b e, c e"},
      {diamond, "SELECT * { x:a x:p* ?o }", "a, b, c, d, e"},
      // Starts in the order the link's triples give them, not in the order of the terms.
      {out_of_order, "SELECT * { ?s x:p+ ?o }", "a c, a a, c a, c c, b a, b c, d b, d a, d c"},
      {out_of_order, "SELECT * { ?s x:p* ?o }", "a a, a c, c c, c a, b b, b a, b c, d d, d b, d a, d c"},
      {out_of_order, "SELECT * { ?s (^x:p)+ ?o }", "c a, c c, c b, c d, a c, a b, a d, a a, b d"},
      {out_of_order, "SELECT * { ?s x:p+ x:c }", "a, c, b, d"},
  };
  for (const auto& c : cases) {
    auto store = make_store(c.graph);
    EXPECT_EQ(rows(*store, c.query), c.rows) << c.graph << "\n" << c.query;
  }
}

// The next nodes a closure keeps for its later walks are bounded like a table; past the bound each node's next nodes
// are worked out again whenever it is expanded, and the rows stay the same.
TEST(SparqlPaths, StepsPastTheBoundOnCellsGiveTheSameRows) {
  auto store = make_store(cycle);
  sparql::EvalOptions small;
  small.max_table_cells = 4;
  struct {
    const char* query;
    const char* rows;
  } cases[] = {
      {"SELECT * { x:e (x:p|x:q)+ ?o }", "a, b, d, f, c"},
      {"SELECT * { ?s (^x:p|x:name)* x:c }", "c, a, b, d"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rows(*store, c.query), c.rows) << c.query;
    EXPECT_EQ(rows(*store, c.query, small), c.rows) << c.query;
  }
}

}  // namespace
