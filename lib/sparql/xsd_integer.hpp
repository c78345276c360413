// xsd:integer values for expression evaluation: a signed 128-bit integer whose operations give nothing when the
// exact result does not fit, so that an overflow is an expression error and never a silent change of type.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace sparql::detail {

using int128 = __int128;

class Integer {
 public:
  // The values run from -kMax to kMax (the range is symmetric, so negation never overflows).
  static constexpr int128 kMax = static_cast<int128>((static_cast<unsigned __int128>(1) << 127) - 1);

  constexpr Integer() = default;
  constexpr Integer(long long v) : v_(v) {}
  // v must lie within [-kMax, kMax].
  static constexpr Integer from_raw(int128 v) {
    Integer i;
    i.v_ = v;
    return i;
  }

  // [+-]?[0-9]+; nothing for other text and for values out of range.
  static std::optional<Integer> from_lexical(std::string_view s);
  // The integer part of a finite double, or nothing when it is out of range.
  static std::optional<Integer> from_double_truncated(double d);

  constexpr int128 raw() const { return v_; }
  constexpr int sign() const { return v_ < 0 ? -1 : v_ > 0 ? 1 : 0; }
  double to_double() const { return static_cast<double>(v_); }
  std::string to_string() const;  // canonical: no '+', no leading zeros

  std::optional<Integer> checked_add(Integer b) const;
  std::optional<Integer> checked_sub(Integer b) const;
  std::optional<Integer> checked_mul(Integer b) const;
  constexpr Integer negated() const { return from_raw(-v_); }
  constexpr Integer abs() const { return from_raw(v_ < 0 ? -v_ : v_); }

  friend constexpr bool operator==(Integer a, Integer b) = default;
  friend constexpr std::strong_ordering operator<=>(Integer a, Integer b) { return a.v_ <=> b.v_; }

 private:
  int128 v_ = 0;
};

// Decimal digits of a non-negative 128-bit value.
std::string unsigned_digits(unsigned __int128 v);

}  // namespace sparql::detail
