// Expressions: operators, built-in calls, XSD casts and aggregates.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <random>

#include <boost/unordered/unordered_flat_set.hpp>
#include <fmt/format.h>
#include <re2/re2.h>

#include "rdf/iri.hpp"
#include "sparql/digest.hpp"
#include "sparql/eval.hpp"
#include "sparql/values.hpp"
#include "unicode/case.hpp"

namespace sparql::detail {
namespace {

using rdf::vocab::xsd_ns;

// + - * / with XPath's type promotion. Integers and decimals are exact: an overflow, like a decimal division by
// zero, is an expression error (nothing). Float and double follow IEEE 754.
std::optional<Number> arith(ExprKind op, const Number& a, const Number& b) {
  // The result type is the later of the two operands in NumType order, so an integer plus a double
  // is computed as doubles.
  NumType t = std::max(a.type, b.type);
  // Example: 7 / 2 with two integers is done as decimals and gives 3.5 rather than 3.
  if (op == ExprKind::Div && t == NumType::Integer) t = NumType::Decimal;  // integer division gives a decimal
  // Both operands are converted to the common type; if either conversion fails, the operation is
  // an error.
  auto x = promote(a, t), y = promote(b, t);
  if (!x || !y) return std::nullopt;
  // Integer division never reaches this branch, because it was moved to Decimal above, so anything
  // that is not Add or Sub here is Mul.
  if (t == NumType::Integer) {
    auto r = op == ExprKind::Add   ? x->i.checked_add(y->i)
             : op == ExprKind::Sub ? x->i.checked_sub(y->i)
                                   : x->i.checked_mul(y->i);
    if (!r) return std::nullopt;
    return Number::integer(*r);
  }
  if (t == NumType::Decimal) {
    auto r = op == ExprKind::Add   ? x->dec.checked_add(y->dec)
             : op == ExprKind::Sub ? x->dec.checked_sub(y->dec)
             : op == ExprKind::Mul ? x->dec.checked_mul(y->dec)
                                   : x->dec.checked_div(y->dec);
    if (!r) return std::nullopt;
    return Number::decimal(*r);
  }
  // Float and double share one path in double precision; the result keeps its type t through
  // Number::floating.
  const double p = x->d, q = y->d;
  switch (op) {
    case ExprKind::Add: return Number::floating(t, p + q);
    case ExprKind::Sub: return Number::floating(t, p - q);
    case ExprKind::Mul: return Number::floating(t, p * q);
    default: return Number::floating(t, p / q);
  }
}

// Code points of a UTF-8 text, as byte offsets of each character start.
std::vector<std::size_t> char_starts(std::string_view s) {
  std::vector<std::size_t> out;
  // A byte is a character start unless it has the form 10xxxxxx, which is a UTF-8 continuation
  // byte; "é" takes two bytes but adds one offset.
  for (std::size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) out.push_back(i);
  return out;
}

// The string literal that carries the same language tag or datatype as `like`.
RdfTerm string_like(const RdfTerm& like, std::string s) {
  // A language tag takes precedence, so "abc"@en gives back an @en literal whatever datatype field
  // it carries.
  if (!like.language.empty()) return RdfTerm::lang_literal(std::move(s), like.language);
  return RdfTerm::literal(std::move(s), like.datatype);
}

// Argument compatibility of the two-argument string functions.
bool compatible_args(const RdfTerm& a, const RdfTerm& b) {
  if (!is_string_literal(a) || !is_string_literal(b)) return false;
  // A second argument without a tag fits any first argument, while a tagged one needs the same
  // tag: ("abc"@en, "b") fits, but ("abc", "b"@en) does not.
  if (b.language.empty()) return true;
  return a.language == b.language;
}

std::string uuid_text() {
  // One generator per thread, seeded once, so threads never share generator state.
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  std::uint64_t a = rng(), b = rng();
  // Clears the top four bits of the third group and sets them to 4, which marks a version 4 random
  // UUID.
  a = (a & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL;
  // Sets the top two bits of the second word to 10, the RFC 4122 variant, so the fourth group
  // starts with 8, 9, a or b.
  b = (b & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;
  return fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", a >> 32, (a >> 16) & 0xFFFF, a & 0xFFFF, b >> 48,
                     b & 0xFFFFFFFFFFFFULL);
}

std::string now_text() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  // The time is broken down in UTC, which is why the text always ends in Z.
  gmtime_r(&t, &tm);
  // Only the milliseconds part of the current second is kept, which gives the three digits after
  // the seconds.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
}

// Translates XPath regular-expression flags into RE2 options; false for an unknown flag.
bool regex_options(std::string pattern, const std::string& flags, std::string& out_pattern, RE2::Options& opts) {
  std::string prefix;
  // 'x' and 'q' only mark a step to take after every flag is read, so the order of flags does not
  // matter.
  bool quote = false, extended = false;
  for (char f : flags) {
    switch (f) {
      case 'i': opts.set_case_sensitive(false); break;
      case 's': opts.set_dot_nl(true); break;
      // Multi-line mode goes into the pattern as an inline flag, because it is added before the
      // pattern text here.
      case 'm': prefix += "(?m)"; break;
      case 'x': extended = true; break;
      case 'q': quote = true; break;
      default: return false;
    }
  }
  // With 'q' the whole pattern matches literally, and 'x' is then ignored because the else branch
  // is skipped.
  if (quote) {
    pattern = RE2::QuoteMeta(pattern);
  } else if (extended) {
    std::string stripped;
    // Tracks whether the scan is inside brackets, so that white space in a character class such as
    // "[ a]" is kept while "a b" outside brackets becomes "ab".
    int depth = 0;
    for (char c : pattern) {
      if (c == '[') ++depth;
      if (c == ']' && depth > 0) --depth;
      if (depth == 0 && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) continue;
      stripped += c;
    }
    pattern = stripped;
  }
  // The inline flags come first, so they also hold for a quoted pattern.
  out_pattern = prefix + pattern;
  return true;
}

}  // namespace

const re2::RE2* Evaluator::regex_for(const std::string& pattern, const std::string& flags) {
  // The 0x01 byte separates flags from pattern, so flags "i" with pattern "x" and flags "ix" with
  // an empty pattern get different keys.
  std::string key = flags + '\x01' + pattern;
  auto it = regex_cache_.find(key);
  // A pattern that failed before is cached as nullptr, so the lookup returns null without
  // compiling again.
  if (it != regex_cache_.end()) return it->second.get();
  RE2::Options opts;
  opts.set_log_errors(false);
  std::string translated;
  std::unique_ptr<RE2> re;
  // An unknown flag or a pattern that RE2 rejects both leave `re` empty, and callers treat a null
  // result as an expression error.
  if (regex_options(pattern, flags, translated, opts)) {
    re = std::make_unique<RE2>(translated, opts);
    if (!re->ok()) re.reset();
  }
  auto* raw = re.get();
  // The cache owns the compiled RE2, so the raw pointer given back stays valid as long as the
  // cache entry does.
  regex_cache_.emplace(std::move(key), std::move(re));
  return raw;
}

std::optional<bool> Evaluator::eval_condition(const Expr& e, const TermId* row) {
  // An error in the expression gives nullopt, which is different from false, so AND, OR and IF can
  // handle errors themselves.
  Value v = eval_expr(e, row);
  if (!v.ok()) return std::nullopt;
  return effective_boolean(v.term());
}

Value Evaluator::eval_expr(const Expr& e, const TermId* row) {
  // Evaluates argument k of this expression against the same row, on demand, so that short-circuit
  // cases can skip arguments.
  auto arg = [&](std::size_t k) { return eval_expr(*e.args[k], row); };
  switch (e.kind) {
    case ExprKind::Var: {
      // An unbound variable has no_term in its row slot, and using it is an expression error.
      TermId id = row[e.var];
      if (id == no_term) return Value::error();
      return Value::of(term(id), id);
    }
    case ExprKind::Const: return Value::of(e.value);
    case ExprKind::Or:
    case ExprKind::And: {
      bool is_or = e.kind == ExprKind::Or;
      auto a = eval_condition(*e.args[0], row);
      // A deciding operand wins even when the other one is an error: true || error is true and
      // false && error is false.
      if (a && *a == is_or) return Value::make(boolean_term(is_or));
      auto b = eval_condition(*e.args[1], row);
      if (b && *b == is_or) return Value::make(boolean_term(is_or));
      // Neither side decided the result, so any error makes the whole expression an error: error
      // || false is an error.
      if (!a || !b) return Value::error();
      return Value::make(boolean_term(!is_or));
    }
    case ExprKind::Not: {
      auto a = eval_condition(*e.args[0], row);
      if (!a) return Value::error();
      return Value::make(boolean_term(!*a));
    }
    case ExprKind::Eq:
    case ExprKind::Ne: {
      Value a = arg(0), b = arg(1);
      if (!a.ok() || !b.ok()) return Value::error();
      auto eq = values_equal(a.term(), b.term());
      if (!eq) return Value::error();
      return Value::make(boolean_term(e.kind == ExprKind::Eq ? *eq : !*eq));
    }
    case ExprKind::Lt:
    case ExprKind::Gt:
    case ExprKind::Le:
    case ExprKind::Ge: {
      Value a = arg(0), b = arg(1);
      if (!a.ok() || !b.ok()) return Value::error();
      auto c = values_compare(a.term(), b.term());
      if (!c) return Value::error();
      bool r = e.kind == ExprKind::Lt   ? *c < 0
               : e.kind == ExprKind::Gt ? *c > 0
               : e.kind == ExprKind::Le ? *c <= 0
                                        : *c >= 0;
      return Value::make(boolean_term(r));
    }
    case ExprKind::In:
    case ExprKind::NotIn: {
      Value a = arg(0);
      if (!a.ok()) return Value::error();
      // A match returns at once, even after earlier errors; errors only matter when no operand
      // compared equal.
      bool error = false;
      for (std::size_t k = 1; k < e.args.size(); ++k) {
        Value b = arg(k);
        if (!b.ok()) {
          error = true;
          continue;
        }
        auto eq = values_equal(a.term(), b.term());
        if (!eq) error = true;
        else if (*eq) return Value::make(boolean_term(e.kind == ExprKind::In));
      }
      // Example: 1 IN (2, error) is an error rather than false, because the error operand might
      // have matched.
      if (error) return Value::error();
      return Value::make(boolean_term(e.kind == ExprKind::NotIn));
    }
    case ExprKind::Add:
    case ExprKind::Sub:
    case ExprKind::Mul:
    case ExprKind::Div: {
      Value a = arg(0), b = arg(1);
      if (!a.ok() || !b.ok()) return Value::error();
      // Both operands must be numeric literals; anything else, such as a string, makes the
      // arithmetic an error.
      auto x = numeric_value(a.term()), y = numeric_value(b.term());
      if (!x || !y) return Value::error();
      auto r = arith(e.kind, *x, *y);
      if (!r) return Value::error();
      return Value::make(number_term(*r));
    }
    case ExprKind::Neg:
    case ExprKind::Plus: {
      Value a = arg(0);
      if (!a.ok()) return Value::error();
      auto x = numeric_value(a.term());
      if (!x) return Value::error();
      if (e.kind == ExprKind::Neg) {
        // Integers and decimals are negated exactly, while float and double just flip their sign.
        if (x->type == NumType::Integer) x->i = x->i.negated();
        else if (x->type == NumType::Decimal) x->dec = x->dec.negated();
        else x->d = -x->d;
      }
      return Value::make(number_term(*x));
    }
    case ExprKind::Call: return call(e, row);
    case ExprKind::Function: return cast(e, row);
    case ExprKind::Exists:
    case ExprKind::NotExists: {
      // The pattern is evaluated with the current row as its input bindings, and only whether it
      // gives any rows is used.
      Table t = eval(*e.pattern, row);
      bool found = t.size() > 0;
      return Value::make(boolean_term(e.kind == ExprKind::Exists ? found : !found));
    }
  }
  return Value::error();
}

Value Evaluator::cast(const Expr& e, const TermId* row) {
  std::string_view iri = e.iri;
  // Only single-argument calls to XSD datatype IRIs are treated as casts; any other function IRI
  // is an error.
  if (!iri.starts_with(xsd_ns) || e.args.size() != 1) return Value::error();
  std::string_view type = iri.substr(xsd_ns.size());
  Value v = eval_expr(*e.args[0], row);
  if (!v.ok()) return Value::error();
  const RdfTerm& t = v.term();
  // A blank node cannot be cast to any type, while an IRI can only be cast to xsd:string.
  if (t.is_blank()) return Value::error();
  if (t.is_iri()) {
    if (type == "string") return Value::make(string_term(t.value));
    return Value::error();
  }
  // These three facts about the source value choose the branch below for each target type.
  bool from_string = is_simple_or_xsd_string(t);
  auto num = numeric_value(t);
  // Only a literal typed xsd:boolean whose lexical form is one of the four valid forms counts as a
  // boolean.
  bool is_bool = t.datatype == xsd_iri("boolean") && (t.value == "true" || t.value == "false" || t.value == "1" || t.value == "0");
  if (type == "string") {
    // Booleans and numbers are written as XPath casts them to strings; other literals keep their lexical form.
    if (is_bool) return Value::make(string_term(t.value == "true" || t.value == "1" ? "true" : "false"));
    if (num) {
      if (num->type == NumType::Integer) return Value::make(string_term(num->i.to_string()));
      if (num->type == NumType::Decimal) return Value::make(string_term(num->dec.to_string()));
      // The magnitude picks the notation: 0.5 or 12345.0 are written as decimals, while 1.0e7 or
      // 1.0e-7 use the float or double form.
      double d = std::fabs(num->d);
      if (d == 0 || (d >= 1e-6 && d < 1e6)) return Value::make(string_term(format_decimal(num->d)));
      if (num->type == NumType::Float) return Value::make(string_term(format_float(static_cast<float>(num->d))));
      return Value::make(string_term(format_double(num->d)));
    }
    return Value::make(string_term(t.value));
  }
  // Past this point the source must be a string, a number, a boolean or an xsd:dateTime literal;
  // any other datatype cannot be cast.
  if (!from_string && !num && !is_bool && t.datatype != xsd_iri("dateTime")) return Value::error();
  auto trimmed = [&] {
    std::string_view s = t.value;
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
  };
  if (type == "boolean") {
    if (is_bool) return Value::make(boolean_term(t.value == "true" || t.value == "1"));
    // A number is false when it is zero or NaN, and true otherwise.
    if (num) return Value::make(boolean_term(!num->is_zero_or_nan()));
    if (from_string) {
      std::string s = trimmed();
      if (s == "true" || s == "1") return Value::make(boolean_term(true));
      if (s == "false" || s == "0") return Value::make(boolean_term(false));
    }
    return Value::error();
  }
  // Any other numeric XSD type, such as xsd:int or xsd:byte, is treated as an integer type whose
  // range is checked after conversion.
  bool derived_integer = type != "integer" && type != "decimal" && type != "float" && type != "double" &&
                         is_numeric_datatype(iri);
  if (type == "integer" || type == "decimal" || type == "float" || type == "double" || derived_integer) {
    Number n;
    if (is_bool) {
      // Example: "true"^^xsd:boolean cast to xsd:double becomes the integer 1 here and is then
      // converted to 1.0.
      n = Number::integer(t.value == "true" || t.value == "1" ? 1 : 0);
    } else if (num) {
      n = *num;
    } else if (from_string) {
      // A string is parsed as the target type's own lexical form, or as an integer when the target
      // is a derived integer type; text that does not parse is an error.
      auto parsed = numeric_value(RdfTerm::literal(trimmed(), derived_integer ? xsd_iri("integer") : std::string(iri)));
      if (!parsed) return Value::error();
      n = *parsed;
    } else {
      return Value::error();
    }
    Number out;
    if (type == "integer" || derived_integer) {
      // Decimals are truncated toward zero, for example 2.9 becomes 2; a double that cannot be
      // held as an integer, such as NaN or an infinity, gives nullopt.
      std::optional<Integer> i = n.type == NumType::Integer   ? std::optional(n.i)
                                 : n.type == NumType::Decimal ? std::optional(n.dec.truncated())
                                                              : Integer::from_double_truncated(n.d);
      if (!i) return Value::error();
      out = Number::integer(*i);
      if (derived_integer) {
        // xsd:int, xsd:nonNegativeInteger and the like: an integer within the type's range, typed as asked.
        RdfTerm typed = RdfTerm::literal(i->to_string(), std::string(iri));
        // Parsing the result with the requested datatype checks its range: 300 cast to xsd:byte
        // fails here and the cast is an error.
        if (!numeric_value(typed)) return Value::error();
        return Value::make(std::move(typed));
      }
    } else if (type == "decimal") {
      // Any of these conversions can fail, for example a NaN or infinite double given to
      // from_double, and then the cast is an error.
      std::optional<Decimal> d = n.type == NumType::Integer   ? Decimal::from_integer(n.i)
                                 : n.type == NumType::Decimal ? std::optional(n.dec)
                                                              : Decimal::from_double(n.d);
      if (!d) return Value::error();
      out = Number::decimal(*d);
    } else {
      // Every source is widened or narrowed through a double, so a large integer can lose
      // precision here.
      out = Number::floating(type == "float" ? NumType::Float : NumType::Double, n.as_double());
    }
    return Value::make(number_term(out));
  }
  if (type == "dateTime") {
    // The lexical form is only checked by parsing it, and the original text is kept as the new
    // dateTime literal.
    if (!parse_datetime(t.value)) return Value::error();
    return Value::make(RdfTerm::literal(t.value, std::string(iri)));
  }
  return Value::error();
}

Value Evaluator::call(const Expr& e, const TermId* row) {
  auto arg = [&](std::size_t k) { return eval_expr(*e.args[k], row); };
  auto ok_string = [](const Value& v) { return v.ok() && is_string_literal(v.term()); };
  switch (e.fn) {
    // BOUND reads the row slot directly instead of evaluating the variable, so an unbound variable
    // gives false rather than an error.
    case Fn::Bound: return Value::make(boolean_term(row[e.args[0]->var] != no_term));
    case Fn::Coalesce:
      // Arguments are evaluated left to right and stop at the first one that is not an error.
      for (std::size_t k = 0; k < e.args.size(); ++k) {
        Value v = arg(k);
        if (v.ok()) return v;
      }
      return Value::error();
    case Fn::If: {
      auto c = eval_condition(*e.args[0], row);
      if (!c) return Value::error();
      // Only the branch chosen by the condition is evaluated, so an error in the other branch does
      // not matter.
      return arg(*c ? 1 : 2);
    }
    case Fn::Rand: {
      // This generator is separate from the one used for UUIDs, and each thread seeds its own.
      static thread_local std::mt19937_64 rng{std::random_device{}()};
      return Value::make(number_term(Number::floating(NumType::Double, std::uniform_real_distribution<double>(0, 1)(rng))));
    }
    case Fn::Now:
      // The time is taken on the first call and kept in now_, so every NOW() evaluated by this
      // evaluator gives the same value.
      if (now_.empty()) now_ = now_text();
      return Value::make(RdfTerm::literal(now_, xsd_iri("dateTime")));
    case Fn::Uuid: return Value::make(RdfTerm::iri("urn:uuid:" + uuid_text()));
    case Fn::StrUuid: return Value::make(string_term(uuid_text()));
    case Fn::Bnode: {
      // Each call without an argument makes a new label by bumping bnode_counter_.
      if (e.args.empty()) return Value::make(RdfTerm::blank(fmt::format("q{}", ++bnode_counter_)));
      Value v = arg(0);
      if (!v.ok() || !is_simple_or_xsd_string(v.term())) return Value::error();
      // The label is built from row_serial_ and a hash of the string, so BNODE("x") gives the same
      // node within one row and different nodes in different rows.
      return Value::make(RdfTerm::blank(fmt::format("q{}_{}", row_serial_, sha1_hex(v.term().value).substr(0, 16))));
    }
    case Fn::Concat: {
      std::string out;
      // The result keeps a language tag only when every argument has that same tag.
      std::optional<std::string> lang;
      bool first = true;
      for (std::size_t k = 0; k < e.args.size(); ++k) {
        Value v = arg(k);
        if (!ok_string(v)) return Value::error();
        const RdfTerm& t = v.term();
        out += t.value;
        // The first argument sets the candidate tag, which may be empty; any later argument with a
        // different tag drops it for good.
        if (first) lang = t.language;
        else if (lang && *lang != t.language) lang.reset();
        first = false;
      }
      if (lang && !lang->empty()) return Value::make(RdfTerm::lang_literal(std::move(out), *lang));
      return Value::make(string_term(std::move(out)));
    }
    case Fn::SameTerm: {
      Value a = arg(0), b = arg(1);
      if (!a.ok() || !b.ok()) return Value::error();
      // This compares the terms themselves, so "1"^^xsd:integer and "01"^^xsd:integer are
      // different here even though = finds them equal.
      return Value::make(boolean_term(a.term() == b.term()));
    }
    default: break;
  }

  // The remaining calls are strict: an error in any argument is an error.
  std::vector<Value> v;
  // Arguments are evaluated in order, and evaluation stops at the first error.
  v.reserve(e.args.size());
  for (std::size_t k = 0; k < e.args.size(); ++k) {
    v.push_back(arg(k));
    if (!v.back().ok()) return Value::error();
  }
  // A call with no arguments falls back to the expression's own constant, so `a` always refers to
  // a valid term.
  const RdfTerm& a = v.empty() ? e.value : v[0].term();
  switch (e.fn) {
    case Fn::Str:
      if (a.is_blank()) return Value::error();
      return Value::make(string_term(a.value));
    case Fn::Lang:
      if (!a.is_literal()) return Value::error();
      return Value::make(string_term(a.language));
    case Fn::LangMatches: {
      const RdfTerm& b = v[1].term();
      if (!is_simple_or_xsd_string(a) || !is_simple_or_xsd_string(b)) return Value::error();
      std::string tag = unicode::to_lower(a.value), range = unicode::to_lower(b.value);
      // The comparison ignores case, and a range matches its own tag or any longer tag after a
      // hyphen: "en" matches "EN-us" but not "eng"; "*" matches any tag that is not empty.
      bool m = range == "*" ? !tag.empty() : (tag == range || tag.starts_with(range + "-"));
      return Value::make(boolean_term(m));
    }
    case Fn::Datatype:
      if (!a.is_literal()) return Value::error();
      // A literal with no datatype recorded reports xsd:string.
      return Value::make(RdfTerm::iri(a.datatype.empty() ? std::string(rdf::vocab::xsd_string) : a.datatype));
    case Fn::Iri: {
      if (a.is_iri()) return v[0];
      if (!is_simple_or_xsd_string(a)) return Value::error();
      // A string with a scheme, or any string when there is no base IRI, becomes an IRI as it is;
      // otherwise it is resolved against the query's base.
      if (rdf::has_scheme(a.value) || query_.base_iri.empty()) return Value::make(RdfTerm::iri(a.value));
      return Value::make(RdfTerm::iri(rdf::resolve_iri(query_.base_iri, a.value)));
    }
    case Fn::IsIri: return Value::make(boolean_term(a.is_iri()));
    case Fn::IsBlank: return Value::make(boolean_term(a.is_blank()));
    case Fn::IsLiteral: return Value::make(boolean_term(a.is_literal()));
    case Fn::IsNumeric: return Value::make(boolean_term(numeric_value(a).has_value()));
    case Fn::Abs:
    case Fn::Ceil:
    case Fn::Floor:
    case Fn::Round: {
      auto n = numeric_value(a);
      if (!n) return Value::error();
      // Rounding an integer leaves it unchanged, so only ABS changes it.
      if (n->type == NumType::Integer) {
        if (e.fn == Fn::Abs) n->i = n->i.abs();
      } else if (n->type == NumType::Decimal) {
        const Decimal x = n->dec;
        auto r = e.fn == Fn::Abs ? std::optional(x.abs()) : e.fn == Fn::Ceil ? x.ceil() : e.fn == Fn::Floor ? x.floor() : x.round();
        if (!r) return Value::error();
        n->dec = *r;
      } else {
        double d = n->d;
        // Rounding adds 0.5 and takes the floor, so halves round up: 2.5 becomes 3 and -2.5
        // becomes -2.
        n->d = e.fn == Fn::Abs ? std::fabs(d) : e.fn == Fn::Ceil ? std::ceil(d) : e.fn == Fn::Floor ? std::floor(d) : std::floor(d + 0.5);
      }
      return Value::make(number_term(*n));
    }
    case Fn::StrLen:
      if (!is_string_literal(a)) return Value::error();
      // The length counts code points, not bytes, so "né" has length 2.
      return Value::make(integer_term(static_cast<long long>(char_starts(a.value).size())));
    case Fn::Ucase:
    case Fn::Lcase:
      if (!is_string_literal(a)) return Value::error();
      return Value::make(string_like(a, e.fn == Fn::Ucase ? unicode::to_upper(a.value) : unicode::to_lower(a.value)));
    case Fn::EncodeForUri: {
      if (!is_string_literal(a)) return Value::error();
      std::string out;
      // The string is encoded byte by byte, so each byte of a multibyte UTF-8 character is escaped
      // on its own: "é" becomes "%C3%A9".
      for (unsigned char c : a.value) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += static_cast<char>(c);
        else out += fmt::format("%{:02X}", c);
      }
      return Value::make(string_term(std::move(out)));
    }
    case Fn::Contains:
    case Fn::StrStarts:
    case Fn::StrEnds:
    case Fn::StrBefore:
    case Fn::StrAfter: {
      const RdfTerm& b = v[1].term();
      // Byte-wise search works on UTF-8 text because a whole encoded character can only match at a
      // character start.
      if (!compatible_args(a, b)) return Value::error();
      const std::string& s = a.value;
      const std::string& t = b.value;
      if (e.fn == Fn::Contains) return Value::make(boolean_term(s.find(t) != std::string::npos));
      if (e.fn == Fn::StrStarts) return Value::make(boolean_term(s.starts_with(t)));
      if (e.fn == Fn::StrEnds) return Value::make(boolean_term(s.ends_with(t)));
      auto pos = s.find(t);
      // When there is no match, the result is a plain empty string without the input's tag or
      // datatype.
      if (pos == std::string::npos) return Value::make(string_term(""));
      std::string part = e.fn == Fn::StrBefore ? s.substr(0, pos) : s.substr(pos + t.size());
      return Value::make(string_like(a, std::move(part)));
    }
    case Fn::Substr: {
      if (!is_string_literal(a)) return Value::error();
      auto start = numeric_value(v[1].term());
      if (!start) return Value::error();
      auto starts = char_starts(a.value);
      // Start and length are rounded half up and positions count from 1: SUBSTR("hello", 2, 3)
      // gives from 2 and to 5, and takes positions 2, 3 and 4, which is "ell".
      double from = std::floor(start->as_double() + 0.5);
      double to = HUGE_VAL;
      if (v.size() > 2) {
        auto len = numeric_value(v[2].term());
        if (!len) return Value::error();
        // A start of 0 still counts: SUBSTR("hello", 0, 2) covers positions up to but not
        // including 2, which is just "h".
        to = from + std::floor(len->as_double() + 0.5);
      }
      // A NaN start or length selects nothing, but the empty result keeps the input's tag or
      // datatype.
      if (std::isnan(from) || std::isnan(to)) return Value::make(string_like(a, ""));
      std::string out;
      for (std::size_t k = 0; k < starts.size(); ++k) {
        double pos = static_cast<double>(k + 1);
        // Each character is copied whole, using the byte range up to the next start, so multibyte
        // characters are never split.
        if (pos >= from && pos < to) {
          std::size_t end = k + 1 < starts.size() ? starts[k + 1] : a.value.size();
          out.append(a.value, starts[k], end - starts[k]);
        }
      }
      return Value::make(string_like(a, std::move(out)));
    }
    case Fn::Regex:
    case Fn::Replace: {
      // Both functions take the pattern second, but REPLACE has its replacement third, which moves
      // its optional flags to fourth.
      std::size_t pat = 1, flag_arg = e.fn == Fn::Regex ? 2 : 3;
      if (!is_string_literal(a)) return Value::error();
      if (!is_simple_or_xsd_string(v[pat].term())) return Value::error();
      std::string flags;
      if (v.size() > flag_arg) {
        if (!is_simple_or_xsd_string(v[flag_arg].term())) return Value::error();
        flags = v[flag_arg].term().value;
      }
      // Compiled patterns are shared across rows through regex_for; a bad pattern or an unknown
      // flag comes back as null.
      const RE2* re = regex_for(v[pat].term().value, flags);
      if (!re) return Value::error();
      if (e.fn == Fn::Regex) return Value::make(boolean_term(RE2::PartialMatch(a.value, *re)));
      // REGEX has returned already, so the replacement argument is checked only for REPLACE.
      if (!is_simple_or_xsd_string(v[2].term())) return Value::error();
      // XPath replacement text: $n is a group, \$ and \\ are literal; RE2 writes groups as \n.
      std::string rewrite;
      const std::string& r = v[2].term().value;
      for (std::size_t k = 0; k < r.size(); ++k) {
        // A backslash passes the next character through literally; "\\" is doubled again because
        // RE2 also treats a backslash as an escape.
        if (r[k] == '\\' && k + 1 < r.size()) {
          if (r[k + 1] == '\\') rewrite += "\\\\";
          else rewrite += r[k + 1];
          ++k;
        } else if (r[k] == '$' && k + 1 < r.size() && std::isdigit(static_cast<unsigned char>(r[k + 1]))) {
          rewrite += '\\';
          rewrite += r[k + 1];
          ++k;
        } else {
          rewrite += r[k];
        }
      }
      std::string out = a.value;
      // Every match that does not overlap another is replaced, left to right.
      RE2::GlobalReplace(&out, *re, rewrite);
      return Value::make(string_like(a, std::move(out)));
    }
    case Fn::Year:
    case Fn::Month:
    case Fn::Day:
    case Fn::Hours:
    case Fn::Minutes:
    case Fn::Seconds:
    case Fn::Timezone:
    case Fn::Tz: {
      // The function accepts xsd:date as well as xsd:dateTime literals, and any other type is an
      // error.
      if (!a.is_literal() || (a.datatype != xsd_iri("dateTime") && a.datatype != xsd_iri("date"))) return Value::error();
      auto d = parse_datetime(a.value);
      if (!d) return Value::error();
      switch (e.fn) {
        case Fn::Year: return Value::make(integer_term(d->year));
        case Fn::Month: return Value::make(integer_term(d->month));
        case Fn::Day: return Value::make(integer_term(d->day));
        case Fn::Hours: return Value::make(integer_term(d->hour));
        case Fn::Minutes: return Value::make(integer_term(d->minute));
        case Fn::Seconds: {
          // The seconds are kept as text and parsed as a decimal, so fractional digits such as
          // "05.123" survive without rounding through a double.
          auto seconds = Decimal::from_lexical(d->seconds_text.empty() ? "0" : d->seconds_text);
          if (!seconds) return Value::error();
          return Value::make(number_term(Number::decimal(*seconds)));
        }
        case Fn::Tz: return Value::make(string_term(d->tz_text));
        default: {
          // TIMEZONE needs an explicit zone, while TZ gives tz_text, which can be empty.
          if (!d->has_tz) return Value::error();
          int m = d->tz_minutes;
          std::string s = m < 0 ? "-PT" : "PT";
          m = std::abs(m);
          // Example: -330 minutes gives "-PT5H30M", and a zero offset gives "PT0S".
          if (m == 0) s += "0S";
          if (m / 60) s += fmt::format("{}H", m / 60);
          if (m % 60) s += fmt::format("{}M", m % 60);
          return Value::make(RdfTerm::literal(s, xsd_iri("dayTimeDuration")));
        }
      }
    }
    case Fn::Md5:
    case Fn::Sha1:
    case Fn::Sha256:
    case Fn::Sha384:
    case Fn::Sha512: {
      if (!is_simple_or_xsd_string(a)) return Value::error();
      std::string h = e.fn == Fn::Md5      ? md5_hex(a.value)
                      : e.fn == Fn::Sha1   ? sha1_hex(a.value)
                      : e.fn == Fn::Sha256 ? sha256_hex(a.value)
                      : e.fn == Fn::Sha384 ? sha384_hex(a.value)
                                           : sha512_hex(a.value);
      return Value::make(string_term(std::move(h)));
    }
    case Fn::StrLang: {
      const RdfTerm& b = v[1].term();
      if (!is_simple_or_xsd_string(a) || !is_simple_or_xsd_string(b) || b.value.empty()) return Value::error();
      return Value::make(RdfTerm::lang_literal(a.value, b.value));
    }
    case Fn::StrDt: {
      const RdfTerm& b = v[1].term();
      if (!is_simple_or_xsd_string(a) || !b.is_iri()) return Value::error();
      return Value::make(RdfTerm::literal(a.value, b.value));
    }
    default: return Value::error();
  }
}

Value Evaluator::aggregate(const Aggregate& agg, const std::vector<const TermId*>& rows) {
  if (!agg.arg) {  // COUNT(*)
    // Without DISTINCT, COUNT(*) is just the number of rows in the group.
    if (!agg.distinct) return Value::make(integer_term(static_cast<long long>(rows.size())));
    // DISTINCT compares whole rows across all width_ slots, unbound slots included.
    boost::unordered_flat_set<std::vector<TermId>, boost::hash<std::vector<TermId>>> seen;
    for (const TermId* r : rows) seen.insert(std::vector<TermId>(r, r + width_));
    return Value::make(integer_term(static_cast<long long>(seen.size())));
  }
  // The values of the argument over the group; errors are left out by COUNT and SAMPLE, and make the others fail.
  std::vector<TermId> values;
  bool error = false;
  // Values are interned to term ids, so DISTINCT compares ids instead of terms.
  boost::unordered_flat_set<TermId> seen;
  for (const TermId* r : rows) {
    Value v = eval_expr(*agg.arg, r);
    if (!v.ok()) {
      error = true;
      continue;
    }
    TermId id = intern(v);
    // A repeated value is skipped, so only its first occurrence is kept, in row order.
    if (agg.distinct && !seen.insert(id).second) continue;
    values.push_back(id);
  }
  switch (agg.kind) {
    case AggKind::Count: return Value::make(integer_term(static_cast<long long>(values.size())));
    case AggKind::Sample:
      if (values.empty()) return Value::error();
      return Value::of(term(values[0]), values[0]);
    case AggKind::Sum:
    case AggKind::Avg: {
      if (error) return Value::error();
      // The sum starts as integer 0, so SUM over an empty group is 0 and the result type follows
      // the arguments' promotion.
      Number sum = Number::integer(0);
      for (TermId id : values) {
        auto n = numeric_value(term(id));
        if (!n) return Value::error();
        auto s = arith(ExprKind::Add, sum, *n);
        if (!s) return Value::error();
        sum = *s;
      }
      if (agg.kind == AggKind::Sum) return Value::make(number_term(sum));
      // AVG of an empty group is 0, to avoid a decimal division by zero.
      if (values.empty()) return Value::make(integer_term(0));
      const Number count = Number::integer(static_cast<long long>(values.size()));
      // An integer sum divided by the integer count goes through decimal division, so AVG(1, 2)
      // gives 1.5.
      auto avg = arith(ExprKind::Div, sum, count);
      if (!avg) return Value::error();
      return Value::make(number_term(*avg));
    }
    case AggKind::Min:
    case AggKind::Max: {
      if (error || values.empty()) return Value::error();
      TermId best = values[0];
      for (TermId id : values) {
        // Only a strictly smaller or larger term replaces the best one, so on ties the first value
        // wins.
        auto c = order_terms(term(id), term(best));
        if (agg.kind == AggKind::Min ? c < 0 : c > 0) best = id;
      }
      return Value::of(term(best), best);
    }
    case AggKind::GroupConcat: {
      if (error) return Value::error();
      std::string out;
      for (std::size_t k = 0; k < values.size(); ++k) {
        const RdfTerm& t = term(values[k]);
        if (t.is_blank()) return Value::error();
        // The separator goes only between values, so a single value gives no separator and an
        // empty group gives an empty string.
        if (k) out += agg.separator;
        out += t.value;
      }
      return Value::make(string_term(std::move(out)));
    }
  }
  return Value::error();
}

}  // namespace sparql::detail
