// Operations on RDF terms as values: numbers with XPath type promotion, effective boolean value, comparison and the
// order of ORDER BY.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "rdf/term.hpp"
#include "sparql/xsd_decimal.hpp"
#include "sparql/xsd_integer.hpp"

namespace sparql::detail {

using rdf::RdfTerm;

// The numeric types in promotion order.
enum class NumType : unsigned char { Integer, Decimal, Float, Double };

// A numeric value; the member of its type holds it.
struct Number {
  NumType type = NumType::Integer;
  Integer i;     // Integer
  Decimal dec;   // Decimal
  double d = 0;  // Float and Double (a Float holds a value that a float represents)

  static Number integer(Integer v) { return Number{NumType::Integer, v, {}, 0}; }
  static Number decimal(Decimal v) { return Number{NumType::Decimal, {}, v, 0}; }
  static Number floating(NumType t, double v) {
    return Number{t, {}, {}, t == NumType::Float ? static_cast<float>(v) : v};
  }
  double as_double() const;
  bool is_zero_or_nan() const;
};

// `n` as a value of the wider type `to` (integer -> decimal -> float -> double); nothing when an integer lies
// beyond the decimal range.
std::optional<Number> promote(const Number& n, NumType to);
// Numeric order and equality across the types, exact between integers and decimals.
std::partial_ordering compare_numbers(const Number& a, const Number& b);

bool is_numeric_datatype(std::string_view datatype);
// The value of a numeric literal; nothing for other terms and for ill-formed lexical forms.
std::optional<Number> numeric_value(const RdfTerm& term);
RdfTerm number_term(const Number& n);

std::string xsd_iri(std::string_view local);
RdfTerm boolean_term(bool b);
RdfTerm integer_term(long long v);
RdfTerm integer_term(Integer v);
RdfTerm string_term(std::string s);

// Literals whose value is a string: simple literals, xsd:string and language-tagged strings.
bool is_string_literal(const RdfTerm& t);
bool is_simple_or_xsd_string(const RdfTerm& t);

// Effective boolean value; nothing is a type error.
std::optional<bool> effective_boolean(const RdfTerm& t);

// The '=' operator: true, false, or nothing for a type error (two literals whose equality cannot be decided).
std::optional<bool> values_equal(const RdfTerm& a, const RdfTerm& b);
// The '<' family: an ordering, or nothing when the operands cannot be compared.
std::optional<std::partial_ordering> values_compare(const RdfTerm& a, const RdfTerm& b);

// The total order of ORDER BY for bound terms (unbound ones sort first; the caller handles them).
std::weak_ordering order_terms(const RdfTerm& a, const RdfTerm& b);

// Canonical lexical forms of XSD 1.1. format_decimal writes a double in decimal notation (for casts to string).
std::string format_decimal(double d);
std::string format_double(double d);
std::string format_float(float f);

// Date and time values: the parts of an xsd:dateTime (or xsd:date) lexical form.
struct DateTime {
  long long year = 0;
  int month = 1, day = 1, hour = 0, minute = 0;
  double second = 0;
  bool has_tz = false;
  int tz_minutes = 0;
  std::string seconds_text;  // as written, for SECONDS()
  std::string tz_text;       // "Z", "+05:00", or empty
};
std::optional<DateTime> parse_datetime(std::string_view lexical);

}  // namespace sparql::detail
