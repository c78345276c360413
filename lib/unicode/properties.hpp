// Character properties from the Unicode Character Database (on ICU).
#pragma once

#include <string_view>

namespace unicode {

bool is_white_space(char32_t c);   // White_Space property
bool is_uppercase(char32_t c);     // Uppercase property
bool is_lowercase(char32_t c);     // Lowercase property
bool is_alphabetic(char32_t c);    // Alphabetic property
bool is_numeric(char32_t c);       // general category Nd, Nl or No
bool is_alphanumeric(char32_t c);  // is_alphabetic || is_numeric
bool is_combining_mark(char32_t c);  // general category Mn, Mc or Me
// The two-letter short name of the general category ("Lu", "Nd", "Zs", ...); "Cn" beyond U+10FFFF.
std::string_view general_category(char32_t c);

// What debug quoting may show as itself: false for controls, format characters, unassigned code points,
// surrogates, private use, line and paragraph separators, space separators other than U+0020, and combining marks
// (which would otherwise join the character before them).
bool is_printable(char32_t c);

}  // namespace unicode
