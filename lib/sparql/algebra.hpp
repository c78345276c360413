// The query algebra: expressions, graph patterns and solution modifiers after translation from the syntax tree.
// Each operator is its own node type; a pattern is one of them. Aggregates appear only inside a Group, which binds
// each one's value to a variable that the expressions above it read.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "sparql/query_form.hpp"
#include "sparql/vocabulary.hpp"

namespace sparql::detail {

struct Pattern;
using PatternPtr = std::shared_ptr<Pattern>;
struct Expr;
using ExprPtr = std::shared_ptr<Expr>;

struct Expr {
  ExprKind kind = ExprKind::Const;
  VarId var = -1;                // Var
  RdfTerm value;                 // Const
  Fn fn = Fn::Str;               // Call
  std::string iri;               // Function
  std::vector<ExprPtr> args;
  PatternPtr pattern;            // Exists, NotExists
};

// One aggregate of a group: its set function over the values of `arg` (none for COUNT(*)) in each group.
struct Aggregate {
  AggKind kind = AggKind::Count;
  bool distinct = false;
  ExprPtr arg;                   // null for COUNT(*)
  std::string separator = " ";   // GroupConcat
};

struct TriplePattern {
  Node s, p, o;
};

// ---- graph patterns ----------------------------------------------------------------------------------------------

struct Bgp {
  std::vector<TriplePattern> triples;  // none: the pattern of one empty solution
};
// A triple pattern whose predicate is a property path other than an IRI, a sequence or an inverse of those.
struct PathStep {
  Node s;
  Path path;
  Node o;
};
struct Join {
  PatternPtr left, right;
};
struct LeftJoin {
  PatternPtr left, right;
  std::vector<ExprPtr> conditions;  // a conjunction; the OPTIONAL group's own filters
};
struct Filter {
  PatternPtr input;
  std::vector<ExprPtr> conditions;  // a conjunction
};
struct Union {
  PatternPtr left, right;
};
struct Minus {
  PatternPtr left, right;
};
struct Graph {
  Node graph;
  PatternPtr input;
};
struct Service {
  Node endpoint;
  bool silent = false;
  PatternPtr input;
};
struct Extend {
  PatternPtr input;
  VarId var = -1;
  ExprPtr expr;
};
// Solutions written in the query (VALUES): one row per solution, one value or nothing (UNDEF) per variable.
struct InlineData {
  std::vector<VarId> vars;
  std::vector<std::vector<std::optional<RdfTerm>>> rows;
};
struct Group {
  PatternPtr input;
  std::vector<VarId> key_vars;                          // the variable each key binds, in key order
  std::vector<ExprPtr> keys;                            // none: the whole input is one group
  std::vector<std::pair<VarId, Aggregate>> aggregates;  // each aggregate and the variable of its value
};
struct OrderKey {
  ExprPtr expr;
  bool descending = false;
};
struct OrderBy {
  PatternPtr input;
  std::vector<OrderKey> keys;
};
struct Project {
  PatternPtr input;
  std::vector<VarId> vars;  // the variables kept
};
struct Distinct {
  PatternPtr input;
};
struct Reduced {
  PatternPtr input;
};
struct Slice {
  PatternPtr input;
  long long offset = 0, limit = -1;  // limit -1: no limit
};

struct Pattern {
  std::variant<Bgp, PathStep, Join, LeftJoin, Filter, Union, Minus, Graph, Service, Extend, InlineData, Group,
               OrderBy, Project, Distinct, Reduced, Slice>
      node;

  template <class T>
  const T* as() const { return std::get_if<T>(&node); }
  template <class T>
  bool is() const { return std::holds_alternative<T>(node); }
};

template <class T>
PatternPtr make_pattern(T node) {
  return std::make_shared<Pattern>(Pattern{std::move(node)});
}

struct Query {
  QueryForm form = QueryForm::Select;
  std::vector<std::string> var_names;  // by VarId; hidden variables start with a space
  PatternPtr pattern;
  std::vector<VarId> projection;             // SELECT: output columns in order
  std::vector<TriplePattern> construct_template;
  std::vector<Node> describe;                // DESCRIBE: resources (variables or IRIs)
  bool describe_all = false;                 // DESCRIBE *
  bool has_dataset = false;                  // FROM / FROM NAMED present
  std::string base_iri;                      // for IRI() on relative text
};

}  // namespace sparql::detail
