#include "sparql/xsd_integer.hpp"

#include <cmath>

namespace sparql::detail {

namespace {

std::optional<Integer> in_range(int128 v, bool overflow) {
  if (overflow || v > Integer::kMax || v < -Integer::kMax) return std::nullopt;
  return Integer::from_raw(v);
}

}  // namespace

std::string unsigned_digits(unsigned __int128 v) {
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
  int128 v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    if (v > (kMax - (c - '0')) / 10) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return from_raw(negative ? -v : v);
}

std::optional<Integer> Integer::from_double_truncated(double d) {
  // 2^127 is exactly representable; everything below it in magnitude converts without overflow.
  constexpr double limit = 170141183460469231731687303715884105728.0;
  if (!std::isfinite(d) || std::fabs(d) >= limit) return std::nullopt;
  return from_raw(static_cast<int128>(std::trunc(d)));
}

std::string Integer::to_string() const {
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
