// JSON strings as every JSON text of this library writes them: the short escapes \" \\ \b \f \n \r \t, other
// control characters as \u00xx, everything else (non-ASCII too) as it is, and each maximal ill-formed UTF-8
// subsequence as one U+FFFD, which are the bytes of nlohmann's dump with invalid UTF-8 replaced. The one scanner of
// string bytes, eight at a time: the message writer uses it, and so may a program that writes JSON text of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mcp {

// The length of the string's JSON text, quotes included.
std::size_t json_string_size(std::string_view s);

// Appends the string's JSON text, quotes included.
void append_json_string(std::string_view s, std::string& out);

// Appends the string's JSON text without its quotes.
void append_json_escaped(std::string_view s, std::string& out);

// Writing a string's escaped bytes (without the quotes) in steps, for a writer whose room is bounded or whose
// string comes in pieces: where the reading stopped, and where the writing.
struct EscapeStep {
  std::size_t read;
  char* written;
};

// The room one step of escaping may need: a word stored whole.
inline constexpr std::size_t escape_step_room = 8;

// Escapes s from `from` into `at`, step by step while at least escape_step_room bytes are left before `limit`.
// Stops at the end of s, or, when `more` (the string goes on after s), before a UTF-8 sequence that s cuts short:
// how such bytes are written depends on the bytes that follow.
EscapeStep escape_json_bytes(std::string_view s, std::size_t from, char* at, const char* limit, bool more);

}  // namespace mcp
