#include "unicode/trim.hpp"

#include "unicode/properties.hpp"
#include "unicode/utf8.hpp"

namespace unicode {

std::string_view trim_start_white_space(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t next = i;
    if (!is_white_space(decode_utf8(s, next))) break;  // kInvalid is not white space
    i = next;
  }
  return s.substr(i);
}

std::string_view trim_white_space(std::string_view s) {
  s = trim_start_white_space(s);
  while (!s.empty()) {
    // The last sequence starts at most three continuation bytes back; it must decode to exactly the bytes left.
    std::size_t start = s.size() - 1;
    while (start > 0 && s.size() - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    std::size_t next = start;
    const char32_t c = decode_utf8(s, next);
    if (next != s.size() || !is_white_space(c)) break;
    s.remove_suffix(s.size() - start);
  }
  return s;
}

}  // namespace unicode
