// Trimming White_Space characters off UTF-8 text. An ill-formed byte is not white space: the trim stops there.
#pragma once

#include <string_view>

namespace unicode {

std::string_view trim_white_space(std::string_view s);        // both ends
std::string_view trim_start_white_space(std::string_view s);  // the start only

}  // namespace unicode
