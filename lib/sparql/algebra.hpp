// The query algebra: expressions, graph patterns and solution modifiers after translation from the syntax tree.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rdf/term.hpp"
#include "sparql/sparql.hpp"

namespace sparql::detail {

using VarId = int;  // index into Query::var_names; -1 when absent

struct Pattern;
struct GroupPattern;  // syntax of an EXISTS pattern, until translation
using PatternPtr = std::shared_ptr<Pattern>;
struct Expr;
using ExprPtr = std::shared_ptr<Expr>;

// Built-in calls, by the keyword that names them.
enum class Fn : std::uint8_t {
  Str, Lang, LangMatches, Datatype, Bound, Iri, Bnode, Rand, Abs, Ceil, Floor, Round, Concat, StrLen, Ucase,
  Lcase, EncodeForUri, Contains, StrStarts, StrEnds, StrBefore, StrAfter, Year, Month, Day, Hours, Minutes,
  Seconds, Timezone, Tz, Now, Uuid, StrUuid, Md5, Sha1, Sha256, Sha384, Sha512, Coalesce, If, StrLang, StrDt,
  SameTerm, IsIri, IsBlank, IsLiteral, IsNumeric, Regex, Substr, Replace,
};

enum class ExprKind : std::uint8_t {
  Var, Const, Or, And, Not, Eq, Ne, Lt, Gt, Le, Ge, In, NotIn, Add, Sub, Mul, Div, Neg, Plus,
  Call,       // built-in `fn`
  Function,   // IRI call: an XSD cast when `iri` names one, otherwise unknown
  Exists, NotExists,
  Aggregate,  // only before translation; the algebra refers to aggregates through their result variables
};

enum class AggKind : std::uint8_t { Count, Sum, Min, Max, Avg, Sample, GroupConcat };

struct Expr {
  ExprKind kind = ExprKind::Const;
  VarId var = -1;
  RdfTerm value;  // Const
  Fn fn = Fn::Str;
  std::string iri;  // Function
  std::vector<ExprPtr> args;
  PatternPtr pattern;  // Exists, NotExists
  std::shared_ptr<GroupPattern> pattern_syntax;
  AggKind agg = AggKind::Count;
  bool distinct = false;
  bool star = false;  // COUNT(*)
  std::string separator = " ";
};

// A subject, predicate or object: a variable or a constant term.
struct Node {
  VarId var = -1;
  RdfTerm term;
  bool is_var() const { return var >= 0; }
};

struct Path {
  enum class Kind : std::uint8_t { Link, Inverse, Sequence, Alternative, ZeroOrMore, OneOrMore, ZeroOrOne, Negated };
  Kind kind = Kind::Link;
  RdfTerm iri;                                   // Link
  std::vector<Path> parts;                       // Inverse (one), Sequence, Alternative, the repeats (one)
  std::vector<std::pair<bool, RdfTerm>> negated;  // Negated: (inverse?, IRI) for each member of the set
};

struct TriplePattern {
  Node s, p, o;
  std::shared_ptr<Path> path;  // set when the predicate is a property path that is not a plain IRI or variable
};

enum class PatternKind : std::uint8_t {
  Bgp, PathStep, Join, LeftJoin, Filter, Union, Minus, Graph, Service, Extend, Table, Group, OrderBy, Project,
  Distinct, Reduced, Slice,
};

struct Pattern {
  PatternKind kind = PatternKind::Bgp;
  std::vector<TriplePattern> triples;  // Bgp; PathStep: exactly one, with a path
  PatternPtr a, b;                     // operands: a alone for unary operators
  std::vector<ExprPtr> exprs;          // Filter, LeftJoin: conjunction; Extend: one expression; Group: keys
  VarId var = -1;                      // Extend: the bound variable
  Node graph;                          // Graph, Service
  bool silent = false;                 // Service
  std::vector<VarId> vars;             // Table: columns; Project: kept variables; Group: key variables
  std::vector<std::vector<std::optional<RdfTerm>>> rows;       // Table
  std::vector<std::pair<VarId, ExprPtr>> aggregates;           // Group: aggregate expression and its variable
  std::vector<std::pair<ExprPtr, bool>> order;                 // OrderBy: key and descending?
  long long offset = 0, limit = -1;                            // Slice
};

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
