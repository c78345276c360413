// xsd:decimal values for expression evaluation: a 128-bit integer scaled by 10^18, so 18 fractional digits and
// about 20 integer digits. Addition, subtraction and multiplication are exact (a product's digits beyond the 18th
// are cut off); division keeps 18 fractional digits, truncated. Every operation gives nothing when the result does
// not fit, which the evaluator reports as an expression error.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "sparql/xsd_integer.hpp"

namespace sparql::detail {

class Decimal {
 public:
  static constexpr int kFractionDigits = 18;
  static constexpr int128 kScale = 1'000'000'000'000'000'000;  // 10^kFractionDigits

  constexpr Decimal() = default;
  // `scaled` is the value times kScale, within [-Integer::kMax, Integer::kMax].
  static constexpr Decimal from_scaled(int128 scaled) {
    Decimal d;
    d.v_ = scaled;
    return d;
  }

  // [+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+); fractional digits beyond the 18th are cut off. Nothing for other text and
  // for values out of range.
  static std::optional<Decimal> from_lexical(std::string_view s);
  static std::optional<Decimal> from_integer(Integer i);
  // The decimal the shortest round-trip form of a finite double denotes (0.1 gives 0.1, not the binary value's
  // expansion); nothing for NaN, the infinities and values out of range.
  static std::optional<Decimal> from_double(double d);

  constexpr int128 scaled() const { return v_; }
  constexpr int sign() const { return v_ < 0 ? -1 : v_ > 0 ? 1 : 0; }
  double to_double() const;
  Integer truncated() const { return Integer::from_raw(v_ / kScale); }
  // The XSD 1.1 canonical form: no '+', no leading or trailing zeros, and no decimal point for an integral value.
  std::string to_string() const;

  std::optional<Decimal> checked_add(Decimal b) const;
  std::optional<Decimal> checked_sub(Decimal b) const;
  std::optional<Decimal> checked_mul(Decimal b) const;
  std::optional<Decimal> checked_div(Decimal b) const;  // nothing for a zero divisor too
  constexpr Decimal negated() const { return from_scaled(-v_); }
  constexpr Decimal abs() const { return from_scaled(v_ < 0 ? -v_ : v_); }
  std::optional<Decimal> floor() const;
  std::optional<Decimal> ceil() const;
  std::optional<Decimal> round() const;  // half way rounds up (towards positive infinity), as fn:round does

  friend constexpr bool operator==(Decimal a, Decimal b) = default;
  friend constexpr std::strong_ordering operator<=>(Decimal a, Decimal b) { return a.v_ <=> b.v_; }

 private:
  int128 v_ = 0;
};

// Orders an integer against a decimal exactly, also when the integer lies beyond the decimal range.
std::strong_ordering compare(Integer a, Decimal b);

}  // namespace sparql::detail
