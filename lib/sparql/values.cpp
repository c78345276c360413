/*
 * Gives RDF literals their value semantics for the query operators. It validates and reads XSD
 * numeric, boolean and date-time lexical forms, promotes and compares numbers, and writes
 * canonical lexical forms for results. literal_kind sorts each literal into a kind, and a literal
 * whose form does not parse for its known datatype becomes Other. values_equal and values_compare
 * work within a single kind and return no value where no answer can be given. order_terms builds a
 * sort order on values_compare, falling back to ordering by term kind and text where values cannot
 * be ordered.
 */
#include "sparql/values.hpp"

#include <charconv>
#include <cstdint>
#include <limits>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

namespace sparql::detail {
namespace {

using namespace std::string_view_literals;
constexpr std::string_view xsd_ns = rdf::vocab::xsd_ns;

// Returns the local name of an XSD datatype IRI, or empty for any other IRI, so a non-XSD datatype
// matches none of the local-name checks.
std::string_view xsd_local(std::string_view datatype) {
  if (!datatype.starts_with(xsd_ns)) return {};
  return datatype.substr(xsd_ns.size());
}

// These are xsd:integer and the types derived from it; numeric_value checks each derived type's
// range or sign.
constexpr std::string_view integer_types[] = {
    "integer"sv, "nonPositiveInteger"sv, "negativeInteger"sv, "long"sv, "int"sv, "short"sv, "byte"sv,
    "nonNegativeInteger"sv, "unsignedLong"sv, "unsignedInt"sv, "unsignedShort"sv, "unsignedByte"sv,
    "positiveInteger"sv};

bool is_integer_type(std::string_view local) {
  for (auto t : integer_types)
    if (local == t) return true;
  return false;
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Accepts an optional sign followed by at least one digit: "+12" passes, while "+" and "1.0" fail.
bool valid_integer(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  return all_digits(s);
}

// Digits may be missing on one side of the point but not on both: "1.", ".5" and "-3" pass, while
// "." fails.
bool valid_decimal(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  auto dot = s.find('.');
  if (dot == std::string_view::npos) return all_digits(s);
  std::string_view a = s.substr(0, dot), b = s.substr(dot + 1);
  if (a.empty() && b.empty()) return false;
  return (a.empty() || all_digits(a)) && (b.empty() || all_digits(b));
}

// Reads the mantissa as a decimal and an optional exponent as an integer. "1.5e-3" passes, while
// "e5" and "1e" fail, and "-NaN" is rejected because only the listed special forms are allowed.
bool valid_double(std::string_view s) {
  if (s == "INF" || s == "-INF" || s == "+INF" || s == "NaN") return true;
  auto e = s.find_first_of("eE");
  if (e == std::string_view::npos) return valid_decimal(s);
  return valid_decimal(s.substr(0, e)) && valid_integer(s.substr(e + 1));
}

// Reached only after valid_double has accepted s. The plus sign is stripped because
// std::from_chars does not accept a leading '+'.
double parse_double(std::string_view s) {
  if (s == "INF" || s == "+INF") return HUGE_VAL;
  if (s == "-INF") return -HUGE_VAL;
  if (s == "NaN") return std::nan("");
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  double d = 0;
  std::from_chars(s.data(), s.data() + s.size(), d);
  return d;
}

// Compares language tags ignoring ASCII case, so "en-GB" equals "EN-gb".
bool same_lang(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool is_boolean(const RdfTerm& t) { return t.is_literal() && xsd_local(t.datatype) == "boolean"; }
bool is_datetime(const RdfTerm& t) { return t.is_literal() && xsd_local(t.datatype) == "dateTime"; }

// Accepts exactly the four lexical forms of xsd:boolean; anything else has no value.
std::optional<bool> boolean_value(const RdfTerm& t) {
  if (t.value == "true" || t.value == "1") return true;
  if (t.value == "false" || t.value == "0") return false;
  return std::nullopt;
}

// Seconds since an arbitrary epoch, with the time zone applied when there is one.
double datetime_seconds(const DateTime& d) {
  // Days from civil (proleptic Gregorian), after H. Hinnant's algorithm.
  long long y = d.year - (d.month <= 2 ? 1 : 0);
  // Shifting January and February into the previous year puts the leap day at the end of the year.
  // era rounds toward minus infinity, so year -1 falls in era -1.
  long long era = (y >= 0 ? y : y - 399) / 400;
  long long yoe = y - era * 400;
  long long mp = (d.month + 9) % 12;
  long long doy = (153 * mp + 2) / 5 + d.day - 1;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Tracing 1970-01-01 gives y 1969, era 4, yoe 369, mp 10, doy 306 and doe 135080, so days is 0.
  long long days = era * 146097 + doe - 719468;
  double s = static_cast<double>(days) * 86400 + d.hour * 3600 + d.minute * 60 + d.second;
  // A zone offset is subtracted to reach UTC: 12:00+02:00 becomes 10:00.
  if (d.has_tz) s -= d.tz_minutes * 60;
  return s;
}

// Kinds of literal that the operators know.
// Kinds of literal that the operators know; an ill-formed literal of a known type is as unknown as any other.
enum class LitKind { String, LangString, Numeric, Boolean, DateTime, Date, Other };
// The language tag is checked first, so a tagged literal is LangString whatever its datatype field
// says. An empty datatype counts as a plain string.
LitKind literal_kind(const RdfTerm& t) {
  if (!t.language.empty()) return LitKind::LangString;
  if (t.datatype == rdf::vocab::xsd_string || t.datatype.empty()) return LitKind::String;
  if (is_numeric_datatype(t.datatype)) return numeric_value(t) ? LitKind::Numeric : LitKind::Other;
  if (is_boolean(t)) return boolean_value(t) ? LitKind::Boolean : LitKind::Other;
  if (is_datetime(t)) return parse_datetime(t.value) ? LitKind::DateTime : LitKind::Other;
  // xsd:date reuses the date-time parser but rejects any value that has a time part.
  if (xsd_local(t.datatype) == "date") {
    auto d = parse_datetime(t.value);
    return d && t.value.find('T') == std::string::npos ? LitKind::Date : LitKind::Other;
  }
  return LitKind::Other;
}

// Yields partial_ordering, so the int, string_view and double cases of values_compare share one
// return type.
template <class T>
std::partial_ordering cmp(T a, T b) {
  return a <=> b;
}

}  // namespace

std::string xsd_iri(std::string_view local) { return std::string(xsd_ns) + std::string(local); }

// Only the datatype is checked here; the lexical form may still be invalid, which numeric_value
// reports.
bool is_numeric_datatype(std::string_view datatype) {
  auto local = xsd_local(datatype);
  return local == "decimal" || local == "float" || local == "double" || is_integer_type(local);
}

std::optional<Number> numeric_value(const RdfTerm& t) {
  if (!t.is_literal()) return std::nullopt;
  auto local = xsd_local(t.datatype);
  if (local.empty()) return std::nullopt;
  std::string_view s = t.value;
  if (is_integer_type(local)) {
    auto v = Integer::from_lexical(s);
    if (!v) return std::nullopt;
    // The derived types' ranges; xsd:integer itself is bounded only by the 128-bit representation.
    auto within = [&](long long lo, std::uint64_t hi) {
      return *v >= Integer(lo) && *v <= Integer::from_raw(static_cast<int128>(hi));
    };
    constexpr long long min64 = std::numeric_limits<long long>::min();
    // Upper bounds are taken as unsigned 64-bit values and widened to 128 bits, so unsignedLong's
    // bound is kept exact.
    constexpr std::uint64_t max64 = std::numeric_limits<std::uint64_t>::max();
    const int sign = v->sign();
    // Sign checks cover the four unbounded derived types. For example, "0" is rejected as
    // positiveInteger but accepted as nonNegativeInteger.
    if (local == "nonNegativeInteger" && sign < 0) return std::nullopt;
    if (local == "positiveInteger" && sign <= 0) return std::nullopt;
    if (local == "negativeInteger" && sign >= 0) return std::nullopt;
    if (local == "nonPositiveInteger" && sign > 0) return std::nullopt;
    if (local == "long" && !within(min64, std::numeric_limits<long long>::max())) return std::nullopt;
    if (local == "int" && !within(-2147483648LL, 2147483647LL)) return std::nullopt;
    if (local == "short" && !within(-32768, 32767)) return std::nullopt;
    if (local == "byte" && !within(-128, 127)) return std::nullopt;
    if (local == "unsignedLong" && !within(0, max64)) return std::nullopt;
    if (local == "unsignedInt" && !within(0, 4294967295ULL)) return std::nullopt;
    if (local == "unsignedShort" && !within(0, 65535)) return std::nullopt;
    if (local == "unsignedByte" && !within(0, 255)) return std::nullopt;
    return Number::integer(*v);
  }
  if (local == "decimal") {
    if (!valid_decimal(s)) return std::nullopt;
    auto v = Decimal::from_lexical(s);
    if (!v) return std::nullopt;
    return Number::decimal(*v);
  }
  if (local == "double" || local == "float") {
    if (!valid_double(s)) return std::nullopt;
    // A float value is held as a double; number_term narrows it back when formatting.
    return Number::floating(local == "double" ? NumType::Double : NumType::Float, parse_double(s));
  }
  return std::nullopt;
}

double Number::as_double() const {
  switch (type) {
    case NumType::Integer: return i.to_double();
    case NumType::Decimal: return dec.to_double();
    default: return d;
  }
}

// Used by effective_boolean, where zero or NaN counts as false.
bool Number::is_zero_or_nan() const {
  switch (type) {
    case NumType::Integer: return i.sign() == 0;
    case NumType::Decimal: return dec.sign() == 0;
    default: return d == 0 || std::isnan(d);
  }
}

// Decimal promotion converts the integer field through Decimal::from_integer, and a failure there
// gives no value. Float and Double targets take as_double.
std::optional<Number> promote(const Number& n, NumType to) {
  if (n.type == to) return n;
  if (to == NumType::Decimal) {
    auto d = Decimal::from_integer(n.i);
    if (!d) return std::nullopt;
    return Number::decimal(*d);
  }
  return Number::floating(to, n.as_double());
}

// Integer and decimal pairs compare exactly. Any pair that involves a float or double compares as
// doubles, so NaN gives unordered.
std::partial_ordering compare_numbers(const Number& a, const Number& b) {
  using enum NumType;
  if (a.type == Integer && b.type == Integer) return a.i <=> b.i;
  if (a.type == Decimal && b.type == Decimal) return a.dec <=> b.dec;
  if (a.type == Integer && b.type == Decimal) return compare(a.i, b.dec);
  // The mixed result is reversed by comparing 0 with it: when compare(b.i, a.dec) is less, a is
  // greater.
  if (a.type == Decimal && b.type == Integer) return 0 <=> compare(b.i, a.dec);
  return a.as_double() <=> b.as_double();
}

// Rounds to 15 significant digits first, then prints in fixed notation with the shortest digits.
// For example, 0.1 + 0.2 prints as "0.3" rather than "0.30000000000000004", and negative zero
// prints as "0".
std::string format_decimal(double d) {
  if (!std::isfinite(d)) return fmt::format("{}", d);
  double rounded = std::strtod(fmt::format("{:.15g}", d).c_str(), nullptr);
  char buf[512];
  auto r = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed);
  std::string s(buf, r.ptr);
  if (s == "-0") s = "0";
  return s;
}

namespace {

// The XSD 1.1 canonical form of a double or float: the shortest digits that read back as the same value, with
// one digit before the point: "1.5E2", "1.0E-1", "-0.0E0", "INF", "NaN".
template <class F>
std::string format_floating(F d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "INF" : "-INF";
  if (d == 0) return std::signbit(d) ? "-0.0E0" : "0.0E0";
  char buf[64];
  // Scientific to_chars gives the shortest digits that read back to the same value, such as
  // "1.5e+02" for 150. Reparsing the exponent drops the plus sign and padding, and ".0" is added
  // after a lone digit, so 0.1 gives "1.0E-1".
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string s(buf, r.ptr);
  auto e = s.find('e');
  std::string mant = s.substr(0, e);
  int exp = std::stoi(s.substr(e + 1));
  if (mant.find('.') == std::string::npos) mant += ".0";
  return fmt::format("{}E{}", mant, exp);
}

}  // namespace

std::string format_double(double d) { return format_floating(d); }
std::string format_float(float f) { return format_floating(f); }

RdfTerm number_term(const Number& n) {
  switch (n.type) {
    case NumType::Integer: return RdfTerm::literal(n.i.to_string(), xsd_iri("integer"));
    case NumType::Decimal: return RdfTerm::literal(n.dec.to_string(), xsd_iri("decimal"));
    // The value is narrowed before formatting, so the shortest digits are those of the float, not
    // of its double widening.
    case NumType::Float: return RdfTerm::literal(format_float(static_cast<float>(n.d)), xsd_iri("float"));
    case NumType::Double: return RdfTerm::literal(format_double(n.d), xsd_iri("double"));
  }
  return {};
}

RdfTerm boolean_term(bool b) { return RdfTerm::literal(b ? "true" : "false", xsd_iri("boolean")); }
RdfTerm integer_term(long long v) { return RdfTerm::literal(std::to_string(v), xsd_iri("integer")); }
RdfTerm integer_term(Integer v) { return RdfTerm::literal(v.to_string(), xsd_iri("integer")); }
RdfTerm string_term(std::string s) { return RdfTerm::literal(std::move(s)); }

// Excludes language-tagged literals, which is_string_literal below includes.
bool is_simple_or_xsd_string(const RdfTerm& t) {
  return t.is_literal() && t.language.empty() && (t.datatype.empty() || t.datatype == rdf::vocab::xsd_string);
}
bool is_string_literal(const RdfTerm& t) {
  return t.is_literal() && (!t.language.empty() || t.datatype.empty() || t.datatype == rdf::vocab::xsd_string);
}

// An ill-formed boolean or numeric is false, and a string is true when it is non-empty. Any other
// literal, and every IRI or blank node, has no value.
std::optional<bool> effective_boolean(const RdfTerm& t) {
  if (!t.is_literal()) return std::nullopt;
  if (is_boolean(t)) {
    auto b = boolean_value(t);
    return b.value_or(false);
  }
  if (is_simple_or_xsd_string(t)) return !t.value.empty();
  if (is_numeric_datatype(t.datatype)) {
    auto n = numeric_value(t);
    return n && !n->is_zero_or_nan();
  }
  return std::nullopt;
}

std::optional<bool> values_equal(const RdfTerm& a, const RdfTerm& b) {
  // IRIs and blank nodes are equal only as the same term, and a literal never equals one of them.
  if (!a.is_literal() || !b.is_literal()) return a == b;
  LitKind ka = literal_kind(a), kb = literal_kind(b);
  // A language-tagged string is never equal to a literal without a tag.
  if ((ka == LitKind::LangString) != (kb == LitKind::LangString)) return false;
  // Two literals of the same known kind compare by value: "1"^^xsd:integer equals
  // "1.0"^^xsd:decimal.
  if (ka == kb && ka != LitKind::Other) {
    switch (ka) {
      case LitKind::String: return a.value == b.value;
      case LitKind::LangString: return a.value == b.value && same_lang(a.language, b.language);
      default: {
        auto c = values_compare(a, b);
        if (!c) return std::nullopt;
        return *c == std::partial_ordering::equivalent;
      }
    }
  }
  // Identical terms are equal even when their kind is Other. Differing literals where either is
  // Other give no answer, and different known kinds are unequal.
  if (a == b) return true;
  if (ka == LitKind::Other || kb == LitKind::Other) return std::nullopt;
  return false;
}

std::optional<std::partial_ordering> values_compare(const RdfTerm& a, const RdfTerm& b) {
  if (!a.is_literal() || !b.is_literal()) return std::nullopt;
  LitKind ka = literal_kind(a), kb = literal_kind(b);
  if (ka != kb) return std::nullopt;
  switch (ka) {
    case LitKind::Numeric: {
      auto na = numeric_value(a), nb = numeric_value(b);
      if (!na || !nb) return std::nullopt;
      return compare_numbers(*na, *nb);
    }
    // Plain strings compare by their text, byte by byte.
    case LitKind::String: return cmp(std::string_view(a.value), std::string_view(b.value));
    case LitKind::Boolean: {
      auto x = boolean_value(a), y = boolean_value(b);
      if (!x || !y) return std::nullopt;
      // False orders before true.
      return cmp(int(*x), int(*y));
    }
    case LitKind::Date:
    case LitKind::DateTime: {
      auto x = parse_datetime(a.value), y = parse_datetime(b.value);
      if (!x || !y) return std::nullopt;
      double sx = datetime_seconds(*x), sy = datetime_seconds(*y);
      // A time without a zone against one with a zone: 10 hours apart falls within the 14-hour
      // window and gives no value, while 20 hours apart orders normally.
      if (x->has_tz != y->has_tz) {
        // Without a time zone a value may lie anywhere within 14 hours of its UTC reading.
        if (std::abs(sx - sy) <= 14 * 3600) return std::nullopt;
      }
      return cmp(sx, sy);
    }
    default: return std::nullopt;
  }
}

std::weak_ordering order_terms(const RdfTerm& a, const RdfTerm& b) {
  // Blank nodes sort before IRIs, which sort before literals; blank nodes and IRIs sort by their
  // text.
  auto rank = [](const RdfTerm& t) { return t.is_blank() ? 0 : t.is_iri() ? 1 : 2; };
  if (rank(a) != rank(b)) return rank(a) <=> rank(b);
  if (!a.is_literal()) return a.value <=> b.value;
  // Values that compare equal or unordered fall through to the tie-breaks below, so the integers
  // "1" and "01" still get a fixed order, by lexical form.
  if (auto c = values_compare(a, b); c && *c != std::partial_ordering::unordered) {
    if (*c == std::partial_ordering::less) return std::weak_ordering::less;
    if (*c == std::partial_ordering::greater) return std::weak_ordering::greater;
  }
  // Terms the operators cannot order: simple literals first, then by datatype, lexical form and language.
  bool sa = is_simple_or_xsd_string(a), sb = is_simple_or_xsd_string(b);
  if (sa != sb) return sa ? std::weak_ordering::less : std::weak_ordering::greater;
  if (auto c = a.datatype <=> b.datatype; c != 0) return c;
  if (auto c = a.value <=> b.value; c != 0) return c;
  return a.language <=> b.language;
}

// Reads [-]YYYY-MM-DD, an optional THH:MM:SS with a fraction, and an optional Z or ±HH:MM zone,
// and rejects trailing text. The year takes 4 to 9 digits, the month must be 1 to 12 and the day 1
// to 31.
std::optional<DateTime> parse_datetime(std::string_view s) {
  DateTime d;
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && s[i] == '-') {
    neg = true;
    ++i;
  }
  // Reads min_digits to max_digits digits starting at i and advances i past them. It fails when
  // too few digits are found.
  auto num = [&](std::size_t min_digits, std::size_t max_digits, long long& out) {
    std::size_t start = i;
    while (i < s.size() && i - start < max_digits && s[i] >= '0' && s[i] <= '9') ++i;
    if (i - start < min_digits) return false;
    out = 0;
    for (std::size_t k = start; k < i; ++k) out = out * 10 + (s[k] - '0');
    return true;
  };
  long long v = 0;
  if (!num(4, 9, v)) return std::nullopt;
  d.year = neg ? -v : v;
  if (i >= s.size() || s[i++] != '-' || !num(2, 2, v)) return std::nullopt;
  d.month = static_cast<int>(v);
  if (i >= s.size() || s[i++] != '-' || !num(2, 2, v)) return std::nullopt;
  d.day = static_cast<int>(v);
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) return std::nullopt;
  if (i < s.size() && s[i] == 'T') {
    ++i;
    if (!num(2, 2, v)) return std::nullopt;
    d.hour = static_cast<int>(v);
    if (i >= s.size() || s[i++] != ':' || !num(2, 2, v)) return std::nullopt;
    d.minute = static_cast<int>(v);
    if (i >= s.size() || s[i++] != ':') return std::nullopt;
    std::size_t start = i;
    if (!num(2, 2, v)) return std::nullopt;
    if (i < s.size() && s[i] == '.') {
      ++i;
      std::size_t f = i;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
      if (i == f) return std::nullopt;
    }
    // Keeps the seconds text, fraction included, exactly as written, and reads the number from
    // that text.
    d.seconds_text = std::string(s.substr(start, i - start));
    d.second = std::strtod(d.seconds_text.c_str(), nullptr);
  }
  if (i < s.size()) {
    std::size_t tz_start = i;
    if (s[i] == 'Z') {
      ++i;
      d.has_tz = true;
    } else if (s[i] == '+' || s[i] == '-') {
      int sign = s[i] == '-' ? -1 : 1;
      ++i;
      long long h = 0, m = 0;
      if (!num(2, 2, h) || i >= s.size() || s[i++] != ':' || !num(2, 2, m)) return std::nullopt;
      d.has_tz = true;
      // For example, "-05:30" gives -330 minutes.
      d.tz_minutes = sign * static_cast<int>(h * 60 + m);
    } else {
      return std::nullopt;
    }
    d.tz_text = std::string(s.substr(tz_start, i - tz_start));
  }
  // Any character left after the zone, or after the date or time when there is no zone, makes the
  // whole value invalid.
  if (i != s.size()) return std::nullopt;
  return d;
}

}  // namespace sparql::detail
