// Tokens of the SPARQL query language.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "sparql/sparql.hpp"

namespace sparql::detail {

enum class Tok : unsigned char {
  End, IriRef, PNameNs, PNameLn, BlankLabel, Var, LangTag, Integer, Decimal, Double, String, Nil, Anon,
  Word,  // keyword or the letter 'a'; `text` is upper-cased except for 'a'
  Punct, // `text` is one of { } ( ) [ ] . , ; * + - / ! ? ^ ^^ | || && = != < > <= >=
};

struct Token {
  Tok kind = Tok::End;
  std::string text;  // decoded: IRI without <>, string content unescaped, prefixed name as written (escapes decoded)
  std::string prefix;  // PNameNs / PNameLn: the prefix; text is then the local part
  std::size_t line = 1, column = 1;
  bool space_before = false;  // white space or a comment separates it from the previous token
};

// Replaces \uXXXX and \UXXXXXXXX escapes by the characters they stand for, before tokenising. Text that is not
// valid UTF-8 fails with "invalid UTF-8 at line L, column C" (the column counts bytes, as the lexer's do).
std::expected<std::string, Error> unescape_codepoints(std::string_view text);

std::expected<std::vector<Token>, Error> tokenize(std::string_view text);

}  // namespace sparql::detail
