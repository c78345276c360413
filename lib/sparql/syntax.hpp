// The syntax tree the parser builds: the query as written, before translation to the algebra. Its nodes keep what
// only the text has (groups, aggregate calls where they stand, property paths in triple patterns).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sparql/query_form.hpp"
#include "sparql/vocabulary.hpp"

namespace sparql::detail {

struct GroupPattern;
using GroupPtr = std::shared_ptr<GroupPattern>;
struct ExprSyntax;
using ExprSyntaxPtr = std::shared_ptr<ExprSyntax>;

// COUNT, SUM and the other set functions, where the query calls them.
struct AggregateSyntax {
  AggKind kind = AggKind::Count;
  bool distinct = false;
  ExprSyntaxPtr arg;            // null for COUNT(*)
  std::string separator = " ";  // GROUP_CONCAT
};

// An expression as written: an operation, or an aggregate call (then only `aggregate` is read).
struct ExprSyntax {
  ExprKind kind = ExprKind::Const;
  VarId var = -1;      // Var
  RdfTerm value;       // Const
  Fn fn = Fn::Str;     // Call
  std::string iri;     // Function
  std::vector<ExprSyntaxPtr> args;
  GroupPtr group;      // Exists, NotExists
  std::optional<AggregateSyntax> aggregate;
};

// A triple pattern as written; its predicate is a property path when `path` is set.
struct TripleSyntax {
  Node s, p, o;
  std::shared_ptr<const Path> path;
};

// A VALUES block: the variables and one row of values or UNDEF per solution.
struct DataBlock {
  std::vector<VarId> vars;
  std::vector<std::vector<std::optional<RdfTerm>>> rows;
};

struct SelectItem {
  VarId var = -1;
  ExprSyntaxPtr expr;  // null for a plain variable
};

struct OrderSyntax {
  ExprSyntaxPtr expr;
  bool descending = false;
};

// A SELECT query or subquery, and the WHERE part and modifiers of the other query forms.
struct SelectSyntax {
  bool distinct = false;
  bool reduced = false;
  bool star = false;
  std::vector<SelectItem> items;
  GroupPtr where;
  bool has_group_by = false;
  std::vector<std::pair<VarId, ExprSyntaxPtr>> group_by;  // (variable or -1, expression or null for a variable)
  std::vector<ExprSyntaxPtr> having;
  std::vector<OrderSyntax> order_by;
  long long limit = -1;
  long long offset = 0;
  std::shared_ptr<DataBlock> values;  // trailing VALUES block
};

struct GroupElem {
  enum class Kind { Triples, Filter, Optional, Minus, Union, Graph, Service, Bind, Values, SubSelect, Group };
  Kind kind = Kind::Triples;
  std::vector<TripleSyntax> triples;     // Triples
  ExprSyntaxPtr expr;                    // Filter, Bind
  VarId var = -1;                        // Bind
  std::vector<GroupPtr> groups;          // Union: the alternatives; Optional, Minus, Graph, Service, Group: one
  Node graph;                            // Graph, Service
  bool silent = false;                   // Service
  std::shared_ptr<DataBlock> table;      // Values
  std::shared_ptr<SelectSyntax> select;  // SubSelect
};

struct GroupPattern {
  std::vector<GroupElem> elems;
};

struct QuerySyntax {
  QueryForm form = QueryForm::Select;
  SelectSyntax select;
  std::vector<TripleSyntax> construct_template;
  std::vector<Node> describe;
  bool describe_all = false;
  bool has_dataset = false;
  std::string base_iri;
  std::vector<std::string> var_names;
};

}  // namespace sparql::detail
