/*
 * Lowercases and uppercases UTF-8 text. Pure ASCII input takes a byte loop that changes only A–Z
 * or a–z. Any other input goes to ICU's root-locale case mapping, whose full mapping can change
 * lengths and looks at context.
 */
#include "unicode/case.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>

namespace unicode {

namespace {

bool is_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// ICU's UTF-8 case mapping into a std::string; the root locale ("") applies no language's special rules.
std::string icu_case_map(std::string_view s, bool upper) {
  std::string out;
  out.reserve(s.size());
  icu::StringByteSink<std::string> sink(&out);
  UErrorCode status = U_ZERO_ERROR;
  const icu::StringPiece in(s.data(), static_cast<int32_t>(s.size()));
  if (upper)
    icu::CaseMap::utf8ToUpper("", 0, in, sink, nullptr, status);
  else
    icu::CaseMap::utf8ToLower("", 0, in, sink, nullptr, status);
  // On failure the input comes back unchanged rather than half mapped.
  if (U_FAILURE(status)) return std::string(s);  // only an allocation failure gets here
  return out;
}

}  // namespace

std::string to_lower(std::string_view utf8) {
  // The root-locale mapping of ASCII is exactly this letter shift, so the shortcut gives the same
  // result as ICU.
  if (is_ascii(utf8)) {
    std::string out(utf8);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  return icu_case_map(utf8, false);
}

std::string to_upper(std::string_view utf8) {
  if (is_ascii(utf8)) {
    std::string out(utf8);
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
  }
  return icu_case_map(utf8, true);
}

}  // namespace unicode
