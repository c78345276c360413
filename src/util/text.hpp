// Text helpers: UTF-8 validation and Unicode white space.
#pragma once

#include <string_view>

namespace tavoro {

bool is_valid_utf8(std::string_view text);

// True for a code point of the Unicode White_Space property.
bool is_unicode_white_space(char32_t c);

// `text` without Unicode white space at its start / at both ends. Invalid UTF-8 stops the trim where it starts.
std::string_view trim_start_unicode(std::string_view text);
std::string_view trim_unicode(std::string_view text);

}  // namespace tavoro
