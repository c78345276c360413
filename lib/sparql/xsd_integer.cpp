/*
 * Implements Integer's parsing, printing and overflow-checked arithmetic. Each operation computes
 * in int128 with the compiler's overflow built-ins, and in_range then drops both an overflow and
 * -2^127, the one int128 value outside the symmetric range. unsigned_digits also serves Decimal's
 * printing.
 */
#include "sparql/xsd_integer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace sparql::detail {

namespace {

// No int128 exceeds kMax, so the bound check catches only -2^127.
std::optional<Integer> in_range(int128 v, bool overflow) {
  if (overflow || v > Integer::kMax || v < -Integer::kMax) return std::nullopt;
  return Integer::from_raw(v);
}

}  // namespace

std::string unsigned_digits(unsigned __int128 v) {
  // Values that fit in 64 bits go through std::to_string.
  if (v <= std::numeric_limits<std::uint64_t>::max()) return std::to_string(static_cast<std::uint64_t>(v));
  // The largest 128-bit value has 39 digits, so 40 bytes suffice.
  char buf[40];
  char* p = buf + sizeof buf;
  do {
    *--p = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  } while (v != 0);
  return std::string(p, buf + sizeof buf);
}

std::optional<Integer> Integer::from_lexical(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // Eighteen digits fit in 64 bits unchecked; only longer numbers need 128-bit arithmetic.
  const std::size_t head = std::min<std::size_t>(s.size(), 18);
  std::uint64_t first = 0;
  for (std::size_t k = 0; k < head; ++k) {
    // The unsigned subtraction wraps for characters below '0', so the one test against 9 rejects
    // every character that is not a digit.
    const unsigned digit = static_cast<unsigned char>(s[k]) - unsigned{'0'};
    if (digit > 9) return std::nullopt;
    first = first * 10 + digit;
  }
  unsigned __int128 v = first;
  for (std::size_t k = head; k < s.size(); ++k) {
    const unsigned digit = static_cast<unsigned char>(s[k]) - unsigned{'0'};
    if (digit > 9 || __builtin_mul_overflow(v, 10u, &v) || __builtin_add_overflow(v, digit, &v)) return std::nullopt;
  }
  // This also rejects "-170141183460469231731687303715884105728", since its magnitude is 2^127,
  // one more than kMax.
  if (v > static_cast<unsigned __int128>(kMax)) return std::nullopt;
  const auto value = static_cast<int128>(v);
  return from_raw(negative ? -value : value);
}

std::optional<Integer> Integer::from_double_truncated(double d) {
  // 2^127 is exactly representable; everything below it in magnitude converts without overflow.
  constexpr double limit = 170141183460469231731687303715884105728.0;
  if (!std::isfinite(d) || std::fabs(d) >= limit) return std::nullopt;
  return from_raw(static_cast<int128>(std::trunc(d)));
}

std::string Integer::to_string() const {
  // The symmetric range keeps -v_ from overflowing.
  if (v_ < 0) return "-" + unsigned_digits(static_cast<unsigned __int128>(-v_));
  return unsigned_digits(static_cast<unsigned __int128>(v_));
}

std::optional<Integer> Integer::checked_add(Integer b) const {
  int128 r;
  bool o = __builtin_add_overflow(v_, b.v_, &r);
  return in_range(r, o);
}

std::optional<Integer> Integer::checked_sub(Integer b) const {
  int128 r;
  bool o = __builtin_sub_overflow(v_, b.v_, &r);
  return in_range(r, o);
}

std::optional<Integer> Integer::checked_mul(Integer b) const {
  int128 r;
  bool o = __builtin_mul_overflow(v_, b.v_, &r);
  return in_range(r, o);
}

}  // namespace sparql::detail
