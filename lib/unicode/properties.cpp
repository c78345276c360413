/*
 * Answers Unicode property questions through ICU. Values beyond U+10FFFF are checked first and
 * read as unassigned (Cn) with no binary property. White space and printability take an ASCII
 * shortcut before any ICU call.
 */
#include "unicode/properties.hpp"

#include <unicode/uchar.h>

#include <cstdint>

namespace unicode {

namespace {

// Code points beyond U+10FFFF (kInvalid among them) have no properties; ICU takes a signed 32-bit value.
bool in_range(char32_t c) { return c <= 0x10FFFF; }

bool has(char32_t c, UProperty p) { return in_range(c) && u_hasBinaryProperty(static_cast<UChar32>(c), p); }

std::uint32_t category_mask(char32_t c) {
  return in_range(c) ? U_GET_GC_MASK(static_cast<UChar32>(c)) : U_GC_CN_MASK;
}

}  // namespace

bool is_white_space(char32_t c) {
  // ASCII white space is the space and the controls from tab to carriage return (0x09–0x0D).
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return has(c, UCHAR_WHITE_SPACE);
}

bool is_uppercase(char32_t c) { return has(c, UCHAR_UPPERCASE); }
bool is_lowercase(char32_t c) { return has(c, UCHAR_LOWERCASE); }
bool is_alphabetic(char32_t c) { return has(c, UCHAR_ALPHABETIC); }
// Numeric means the categories Nd, Nl or No.
bool is_numeric(char32_t c) { return (category_mask(c) & (U_GC_ND_MASK | U_GC_NL_MASK | U_GC_NO_MASK)) != 0; }
bool is_alphanumeric(char32_t c) { return is_alphabetic(c) || is_numeric(c); }
bool is_combining_mark(char32_t c) { return (category_mask(c) & U_GC_M_MASK) != 0; }

std::string_view general_category(char32_t c) {
  if (!in_range(c)) return "Cn";
  const char* name = u_getPropertyValueName(UCHAR_GENERAL_CATEGORY, u_charType(static_cast<UChar32>(c)),
                                            U_SHORT_PROPERTY_NAME);
  // Falls back to "Cn" when ICU has no short name for the category.
  return name ? std::string_view(name) : std::string_view("Cn");
}

bool is_printable(char32_t c) {
  // Space counts as printable here, while the Zs separators above ASCII, such as U+00A0, are
  // hidden by the mask below.
  if (c < 0x80) return c >= 0x20 && c < 0x7F;
  // The hidden categories are controls, format characters, unassigned code points, surrogates,
  // private use, the line, paragraph and space separators, and every mark.
  constexpr std::uint32_t hidden = U_GC_CC_MASK | U_GC_CF_MASK | U_GC_CN_MASK | U_GC_CS_MASK | U_GC_CO_MASK |
                                   U_GC_ZL_MASK | U_GC_ZP_MASK | U_GC_ZS_MASK | U_GC_M_MASK;
  return (category_mask(c) & hidden) == 0;
}

}  // namespace unicode
