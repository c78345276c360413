// Message digests for the hash functions of the query language, as lower-case hexadecimal text.
#pragma once

#include <string>
#include <string_view>

namespace sparql::detail {

std::string md5_hex(std::string_view data);
std::string sha1_hex(std::string_view data);
std::string sha256_hex(std::string_view data);
std::string sha384_hex(std::string_view data);
std::string sha512_hex(std::string_view data);

}  // namespace sparql::detail
