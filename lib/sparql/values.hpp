// Operations on RDF terms as values: numbers with XPath type promotion, effective boolean value, comparison and the
// order of ORDER BY.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "rdf/term.hpp"

namespace sparql::detail {

using rdf::RdfTerm;

// The numeric types in promotion order.
enum class NumType : unsigned char { Integer, Decimal, Float, Double };

struct Number {
  NumType type = NumType::Integer;
  long long i = 0;  // Integer
  double d = 0;     // the others
  double as_double() const { return type == NumType::Integer ? static_cast<double>(i) : d; }
};

bool is_numeric_datatype(std::string_view datatype);
// The value of a numeric literal; nothing for other terms and for ill-formed lexical forms.
std::optional<Number> numeric_value(const RdfTerm& term);
RdfTerm number_term(const Number& n);

std::string xsd_iri(std::string_view local);
RdfTerm boolean_term(bool b);
RdfTerm integer_term(long long v);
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

// Canonical lexical forms.
std::string format_decimal(double d);
std::string format_double(double d);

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
