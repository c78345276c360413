// The syntax tree the parser builds, before translation to the algebra.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sparql/algebra.hpp"

namespace sparql::detail {

struct GroupPattern;
using GroupPtr = std::shared_ptr<GroupPattern>;

struct SelectItem {
  VarId var = -1;
  ExprPtr expr;  // null for a plain variable
};

// A SELECT query or subquery, and the WHERE part and modifiers of the other query forms.
struct SelectSyntax {
  bool distinct = false;
  bool reduced = false;
  bool star = false;
  std::vector<SelectItem> items;
  GroupPtr where;
  bool has_group_by = false;
  std::vector<std::pair<VarId, ExprPtr>> group_by;  // (variable or -1, expression or null for a plain variable)
  std::vector<ExprPtr> having;
  std::vector<std::pair<ExprPtr, bool>> order_by;
  long long limit = -1;
  long long offset = 0;
  PatternPtr values;  // trailing VALUES block as a Table
};

struct GroupElem {
  enum class Kind { Triples, Filter, Optional, Minus, Union, Graph, Service, Bind, Values, SubSelect, Group };
  Kind kind = Kind::Triples;
  std::vector<TriplePattern> triples;  // Triples
  ExprPtr expr;                        // Filter, Bind
  VarId var = -1;                      // Bind
  std::vector<GroupPtr> groups;        // Union: the alternatives; Optional, Minus, Graph, Service, Group: one
  Node graph;                          // Graph, Service
  bool silent = false;
  PatternPtr table;                    // Values
  std::shared_ptr<SelectSyntax> select;  // SubSelect
};

struct GroupPattern {
  std::vector<GroupElem> elems;
};

struct QuerySyntax {
  QueryForm form = QueryForm::Select;
  SelectSyntax select;
  std::vector<TriplePattern> construct_template;
  std::vector<Node> describe;
  bool describe_all = false;
  bool has_dataset = false;
  std::string base_iri;
  std::vector<std::string> var_names;
};

// Parsing and translation, the two halves of parse_sparql_query.
std::expected<QuerySyntax, Error> parse_query_syntax(std::string_view text, const ParseOptions& options);
std::expected<Query, Error> translate_query(QuerySyntax syntax);

}  // namespace sparql::detail
