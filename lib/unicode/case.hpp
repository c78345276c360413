// Full Unicode case mapping of UTF-8 text (root locale, on ICU): one character may become several, and context
// counts (a capital sigma at the end of a word lowers to a final sigma). Ill-formed bytes are copied unchanged.
#pragma once

#include <string>
#include <string_view>

namespace unicode {

std::string to_lower(std::string_view utf8);  // "İ" -> "i̇", "ΣΑΣ" -> "σας"
std::string to_upper(std::string_view utf8);  // "ß" -> "SS"

}  // namespace unicode
