/*
 * Implements Decimal's parsing, conversion, arithmetic and rounding on its value scaled by 10^18.
 * Parsing hands the whole part to Integer::from_lexical and adds the fractional digits itself.
 * Sums and differences reuse Integer's checked operations, since scaled values share Integer's
 * range. Products and quotients run mul_div on the magnitudes and apply the sign afterwards. Floor
 * and ceil cut towards zero and then step by one unit of kScale, and each result outside
 * [-Integer::kMax, Integer::kMax] comes back as nothing.
 */
#include "sparql/xsd_decimal.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace sparql::detail {

namespace {

using uint128 = unsigned __int128;

std::optional<Decimal> in_range(int128 v, bool overflow) {
  if (overflow || v > Integer::kMax || v < -Integer::kMax) return std::nullopt;
  return Decimal::from_scaled(v);
}

// The decimal whose scaled value is `scaled`, when there is one.
std::optional<Decimal> with_scaled_value(std::optional<Integer> scaled) {
  // An overflow reported by Integer passes through as nothing.
  if (!scaled) return std::nullopt;
  return Decimal::from_scaled(scaled->raw());
}

// The symmetric range keeps -v from overflowing for any held value.
uint128 magnitude(int128 v) { return v < 0 ? static_cast<uint128>(-v) : static_cast<uint128>(v); }

// floor(x * y / z) for z > 0, or nothing when it does not fit in 127 bits. The product is formed in 256 bits
// when it does not fit in 128, and then divided bit by bit.
std::optional<uint128> mul_div(uint128 x, uint128 y, uint128 z) {
  // Fast path: the 128-bit product fits, so a single division gives the floor.
  uint128 p;
  if (!__builtin_mul_overflow(x, y, &p)) {
    uint128 q = p / z;
    // The quotient must also fit in 127 bits to become a non-negative int128 within kMax.
    if (q > static_cast<uint128>(Integer::kMax)) return std::nullopt;
    return q;
  }
  // Schoolbook product on 64-bit halves; each partial product of two halves below 2^64 fits in 128
  // bits.
  constexpr uint128 low64 = ~static_cast<std::uint64_t>(0);
  const uint128 x0 = x & low64, x1 = x >> 64, y0 = y & low64, y1 = y >> 64;
  const uint128 p00 = x0 * y0, p01 = x0 * y1, p10 = x1 * y0, p11 = x1 * y1;
  // At most three values below 2^64 are summed here, so the sum cannot overflow, and its high part
  // is the carry into hi.
  const uint128 middle = (p00 >> 64) + (p01 & low64) + (p10 & low64);
  uint128 lo = (p00 & low64) | (middle << 64);
  uint128 hi = p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64);
  // With hi below z, the quotient of the 256-bit value by z stays below 2^128.
  if (hi >= z) return std::nullopt;  // the quotient would need more than 128 bits
  uint128 r = hi, q = 0;
  // Restoring long division, one bit of lo per step. A set top bit before the shift means the
  // remainder passed 2^128 and is surely at least z; the subtraction then wraps back to the true
  // remainder.
  for (int bit = 0; bit < 128; ++bit) {
    const bool carry = (r >> 127) != 0;
    r = (r << 1) | (lo >> 127);
    lo <<= 1;
    q <<= 1;
    if (carry || r >= z) {
      r -= z;
      q |= 1;
    }
  }
  if (q > static_cast<uint128>(Integer::kMax)) return std::nullopt;
  return q;
}

// The magnitude is at most kMax, so the cast and the negation cannot overflow.
std::optional<Decimal> signed_result(std::optional<uint128> m, bool negative) {
  if (!m) return std::nullopt;
  const auto v = static_cast<int128>(*m);
  return Decimal::from_scaled(negative ? -v : v);
}

}  // namespace

// For example "-1.25": whole "1" gives 1, and fraction "25" gives 2·10^17 + 5·10^16; scaled, that
// is 1.25·10^18, which is then negated.
std::optional<Decimal> Decimal::from_lexical(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  const std::size_t dot = s.find('.');
  const std::string_view whole = s.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
  // Rejects "", "." and a bare sign; "5." and ".5" are accepted.
  if (whole.empty() && fraction.empty()) return std::nullopt;
  int128 v = 0;
  if (!whole.empty()) {
    auto w = Integer::from_lexical(whole);
    // Integer::from_lexical accepts a sign, so a second sign such as "+-5" is rejected here.
    if (!w || whole[0] == '+' || whole[0] == '-') return std::nullopt;
    v = w->raw();
  }
  std::int64_t frac = 0, unit = static_cast<std::int64_t>(kScale);
  for (char c : fraction) {
    if (c < '0' || c > '9') return std::nullopt;
    unit /= 10;  // 0 past the 18th digit: the rest is checked but cut off
    frac += unit * (c - '0');
  }
  if (__builtin_mul_overflow(v, kScale, &v) || __builtin_add_overflow(v, int128{frac}, &v)) return std::nullopt;
  auto d = in_range(v, false);
  if (!d) return std::nullopt;
  return negative ? d->negated() : *d;
}

std::optional<Decimal> Decimal::from_integer(Integer i) {
  int128 v;
  if (__builtin_mul_overflow(i.raw(), kScale, &v)) return std::nullopt;
  return in_range(v, false);
}

// to_chars in fixed form with no precision writes the shortest form that reads back as d; 400
// bytes hold any finite double written that way, and values too large for the decimal range fail
// in from_lexical.
std::optional<Decimal> Decimal::from_double(double d) {
  if (!std::isfinite(d)) return std::nullopt;
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  if (r.ec != std::errc{}) return std::nullopt;
  return from_lexical(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

double Decimal::to_double() const {
  // The integer and fractional parts apart, so that each converts with one rounding at most.
  return static_cast<double>(v_ / kScale) + static_cast<double>(v_ % kScale) / 1e18;
}

// For 1.05: 1 goes to the integer part and 5·10^16 to frac; padded to 18 digits this is
// "050000000000000000", and with its trailing zeros stripped it is "05", giving "1.05".
std::string Decimal::to_string() const {
  const uint128 m = magnitude(v_);
  std::string out = v_ < 0 ? "-" : "";
  out += unsigned_digits(m / static_cast<uint128>(kScale));
  uint128 frac = m % static_cast<uint128>(kScale);
  if (frac != 0) {
    std::string digits = unsigned_digits(frac);
    digits.insert(0, kFractionDigits - digits.size(), '0');
    // frac is non-zero, so at least one digit is not '0' and the find cannot fail.
    digits.erase(digits.find_last_not_of('0') + 1);
    out += '.';
    out += digits;
  }
  return out;
}

// Sums and differences of scaled values are those of integers with the same range.
std::optional<Decimal> Decimal::checked_add(Decimal b) const {
  return with_scaled_value(Integer::from_raw(v_).checked_add(Integer::from_raw(b.v_)));
}

std::optional<Decimal> Decimal::checked_sub(Decimal b) const {
  return with_scaled_value(Integer::from_raw(v_).checked_sub(Integer::from_raw(b.v_)));
}

std::optional<Decimal> Decimal::checked_mul(Decimal b) const {
  // Each operand carries one factor of kScale, so the product is divided by kScale once; flooring
  // the magnitude truncates towards zero. For 0.5 × -0.5: 5·10^17 · 5·10^17 / 10^18 = 2.5·10^17,
  // which is negative, so the result is -0.25.
  return signed_result(mul_div(magnitude(v_), magnitude(b.v_), static_cast<uint128>(kScale)), (v_ < 0) != (b.v_ < 0));
}

std::optional<Decimal> Decimal::checked_div(Decimal b) const {
  if (b.v_ == 0) return std::nullopt;
  // The dividend is scaled once more before dividing: 1 / 3 gives 10^18 · 10^18 / (3·10^18) =
  // 333333333333333333, that is 0.333333333333333333.
  return signed_result(mul_div(magnitude(v_), static_cast<uint128>(kScale), magnitude(b.v_)), (v_ < 0) != (b.v_ < 0));
}

std::optional<Decimal> Decimal::floor() const {
  // A negative value with a fraction steps down one unit: for -1.5, r is -1 and the result is -2.
  int128 r = v_ - v_ % kScale;  // towards zero
  if (v_ < 0 && r != v_) return in_range(r - kScale, false);
  return from_scaled(r);
}

std::optional<Decimal> Decimal::ceil() const {
  // A positive value with a fraction steps up one unit: for 1.5, r is 1 and the result is 2.
  int128 r = v_ - v_ % kScale;
  if (v_ > 0 && r != v_) return in_range(r + kScale, false);
  return from_scaled(r);
}

std::optional<Decimal> Decimal::round() const {
  // Adding one half and then taking the floor gives 2.5 → 3 and -2.5 → -2.
  auto half_up = checked_add(from_scaled(kScale / 2));
  if (!half_up) return std::nullopt;
  return half_up->floor();
}

std::strong_ordering compare(Integer a, Decimal b) {
  // from_integer fails only when the integer lies beyond every decimal, so its sign alone decides
  // the order.
  if (auto d = Decimal::from_integer(a)) return *d <=> b;
  return a.sign() <=> 0;  // beyond every decimal in magnitude
}

}  // namespace sparql::detail
