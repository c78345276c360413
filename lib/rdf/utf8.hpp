// UTF-8 decoding and encoding of single characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rdf {

inline constexpr std::uint32_t kBadUtf8 = 0xFFFFFFFF;

// Decodes the sequence starting at s[i] and advances i past it. Returns kBadUtf8 (advancing one byte) for a
// truncated, overlong or surrogate sequence or one beyond U+10FFFF.
std::uint32_t decode_utf8(std::string_view s, std::size_t& i);

// Appends code point c (at most U+10FFFF) as UTF-8.
void append_utf8(std::string& out, std::uint32_t c);

}  // namespace rdf
