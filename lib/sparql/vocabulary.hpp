// What the syntax tree and the algebra both speak of: variables by number, the terms of triple patterns, property
// paths, and the names of the operators, built-in calls and aggregates. Leaf value types only; each stage builds
// its own nodes from them.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "rdf/term.hpp"

namespace sparql::detail {

using rdf::RdfTerm;

using VarId = int;  // index into the query's variable names; -1 when absent

// Built-in calls, by the keyword that names them.
enum class Fn : std::uint8_t {
  Str, Lang, LangMatches, Datatype, Bound, Iri, Bnode, Rand, Abs, Ceil, Floor, Round, Concat, StrLen, Ucase,
  Lcase, EncodeForUri, Contains, StrStarts, StrEnds, StrBefore, StrAfter, Year, Month, Day, Hours, Minutes,
  Seconds, Timezone, Tz, Now, Uuid, StrUuid, Md5, Sha1, Sha256, Sha384, Sha512, Coalesce, If, StrLang, StrDt,
  SameTerm, IsIri, IsBlank, IsLiteral, IsNumeric, Regex, Substr, Replace,
};

// What an expression computes.
enum class ExprKind : std::uint8_t {
  Var, Const, Or, And, Not, Eq, Ne, Lt, Gt, Le, Ge, In, NotIn, Add, Sub, Mul, Div, Neg, Plus,
  Call,      // built-in `fn`
  Function,  // IRI call: an XSD cast when `iri` names one, otherwise unknown
  Exists, NotExists,
};

// The set functions of SELECT, HAVING and ORDER BY.
enum class AggKind : std::uint8_t { Count, Sum, Min, Max, Avg, Sample, GroupConcat };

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

}  // namespace sparql::detail
