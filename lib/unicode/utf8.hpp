// UTF-8 decoding, encoding and validation: the one decoder every library uses.
//
// A sequence is ill-formed when it is truncated, overlong, encodes a surrogate or a value above U+10FFFF, or has a
// byte that is not a continuation byte where one is due. Every function here treats such bytes the same way: the
// decoder gives kInvalid for them and advances one byte, so the next call starts at the byte after the lead.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace unicode {

// What decode_utf8 gives for an ill-formed sequence; no code point has this value.
inline constexpr char32_t kInvalid = 0xFFFFFFFF;

// What a byte above 0x7F says as the lead of a sequence, by RFC 3629's table: the sequence's length (2 to 4; 0 for
// a byte that leads none) and the range of its second byte, which excludes overlong forms, surrogates and values
// above U+10FFFF.
struct LeadByte {
  std::size_t length;
  unsigned char second_lo;
  unsigned char second_hi;
};
LeadByte lead_byte(unsigned char b0);

namespace detail {
char32_t decode_utf8_multibyte(std::string_view s, std::size_t& i);
}

// Decodes the sequence at s[i] (i < s.size()) and advances i past it; an ill-formed sequence gives kInvalid and
// advances i by one byte.
inline char32_t decode_utf8(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  return detail::decode_utf8_multibyte(s, i);
}

// Appends code point c (at most U+10FFFF) as UTF-8.
void append_utf8(std::string& out, char32_t c);

// Offset of the first byte of the first ill-formed sequence, or std::string_view::npos when s is valid UTF-8.
std::size_t find_invalid_utf8(std::string_view s);

inline bool is_valid_utf8(std::string_view s) { return find_invalid_utf8(s) == std::string_view::npos; }

// s with every byte the decoder rejects replaced by U+FFFD; well-formed characters are kept as they are.
std::string to_valid_utf8(std::string_view s);

}  // namespace unicode
