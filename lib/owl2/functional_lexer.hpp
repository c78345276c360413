// The tokens of functional-syntax text: a hand-written scanner over the whole document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace owl2::functional {

enum class TokenKind : std::uint8_t {
  End,      // end of the text
  Open,     // (
  Close,    // )
  FullIri,  // <...>; `text` is what lies between the brackets
  Name,     // prefix:local; `text` is the whole name, `colon` the offset of its first colon
  Blank,    // _:label; `text` is the whole label including "_:"
  Word,     // a run without a colon: a keyword or a number
  String,   // "..."; `text` is the raw content between the quotes, `escaped` when it holds a backslash
  Bad,      // a character that starts no token, or an unterminated IRI or string (`text` says which)
};

struct Token {
  TokenKind kind = TokenKind::End;
  std::string_view text;
  const char* at = nullptr;  // where the token starts
  std::uint32_t colon = 0;
  bool escaped = false;
};

// True for the bytes that end a prefixed name, a blank node label or a word.
inline bool ends_name(unsigned char c) {
  switch (c) {
    case ' ': case '\t': case '\n': case '\r': case '\f': case '\v':
    case '(': case ')': case '<': case '>': case '"':
      return true;
    default:
      return false;
  }
}

inline bool is_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

class Lexer {
 public:
  // A byte-order mark at the start is skipped.
  explicit Lexer(std::string_view text) : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {
    if (text.starts_with("\xEF\xBB\xBF")) p_ += 3;
  }

  // Skips white space and comments ('#' to the end of the line).
  void skip_space() {
    while (p_ != end_) {
      unsigned char c = static_cast<unsigned char>(*p_);
      if (is_space(c)) {
        ++p_;
      } else if (c == '#') {
        while (p_ != end_ && *p_ != '\n') ++p_;
      } else {
        break;
      }
    }
  }

  Token next() {
    skip_space();
    Token t;
    t.at = p_;
    if (p_ == end_) return t;
    char c = *p_;
    if (c == '(') {
      ++p_;
      t.kind = TokenKind::Open;
      return t;
    }
    if (c == ')') {
      ++p_;
      t.kind = TokenKind::Close;
      return t;
    }
    if (c == '<') return full_iri(t);
    if (c == '"') return string(t);
    if (c == '>') {
      ++p_;
      t.kind = TokenKind::Bad;
      t.text = ">";
      return t;
    }
    const char* start = p_;
    const char* colon = nullptr;
    while (p_ != end_ && !ends_name(static_cast<unsigned char>(*p_))) {
      if (*p_ == ':' && colon == nullptr) colon = p_;
      ++p_;
    }
    t.text = std::string_view(start, static_cast<std::size_t>(p_ - start));
    if (colon == nullptr) {
      t.kind = TokenKind::Word;
    } else {
      t.colon = static_cast<std::uint32_t>(colon - start);
      t.kind = (t.colon == 1 && start[0] == '_') ? TokenKind::Blank : TokenKind::Name;
      if (t.kind == TokenKind::Blank && t.text.size() == 2) {
        t.kind = TokenKind::Bad;
        t.text = "a blank node without a label";
      }
    }
    return t;
  }

  // Reads the run of language-tag characters right at the cursor.
  std::string_view language_tag() {
    const char* start = p_;
    while (p_ != end_) {
      char c = *p_;
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-') {
        ++p_;
      } else {
        break;
      }
    }
    return std::string_view(start, static_cast<std::size_t>(p_ - start));
  }

  // Reads a prefix name up to its colon, for a Prefix declaration ("name:" followed by '=').
  // Returns false when no colon ends the run.
  bool prefix_name(std::string_view& name) {
    skip_space();
    const char* start = p_;
    while (p_ != end_ && *p_ != ':' && *p_ != '=' && !ends_name(static_cast<unsigned char>(*p_))) ++p_;
    if (p_ == end_ || *p_ != ':') {
      p_ = start;
      return false;
    }
    name = std::string_view(start, static_cast<std::size_t>(p_ - start));
    ++p_;
    return true;
  }

  // Consumes `c` when it is the next character after white space.
  bool eat(char c) {
    skip_space();
    if (p_ != end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }

  // Consumes `c` when it is the character right at the cursor.
  bool eat_here(char c) {
    if (p_ != end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }

  const char* position() const { return p_; }
  void reset(const char* p) { p_ = p; }
  const char* begin() const { return begin_; }
  const char* end() const { return end_; }

 private:
  Token full_iri(Token& t) {
    const char* start = ++p_;
    while (p_ != end_ && *p_ != '>') {
      unsigned char c = static_cast<unsigned char>(*p_);
      if (is_space(c) || c == '<' || c == '"') {
        t.kind = TokenKind::Bad;
        t.text = "an IRI not closed by '>'";
        return t;
      }
      ++p_;
    }
    if (p_ == end_) {
      t.kind = TokenKind::Bad;
      t.text = "an IRI not closed by '>'";
      return t;
    }
    t.kind = TokenKind::FullIri;
    t.text = std::string_view(start, static_cast<std::size_t>(p_ - start));
    ++p_;
    return t;
  }

  Token string(Token& t) {
    const char* start = ++p_;
    while (p_ != end_) {
      char c = *p_;
      if (c == '"') {
        t.kind = TokenKind::String;
        t.text = std::string_view(start, static_cast<std::size_t>(p_ - start));
        ++p_;
        return t;
      }
      if (c == '\\') {
        t.escaped = true;
        if (++p_ == end_) break;
      }
      ++p_;
    }
    t.kind = TokenKind::Bad;
    t.text = "a string not closed by '\"'";
    return t;
  }

  const char* begin_;
  const char* p_;
  const char* end_;
};

// The text of a quoted string: \" and \\ stand for " and \; any other backslash is kept as it is.
inline std::string unescape_string(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size() && (raw[i + 1] == '"' || raw[i + 1] == '\\')) ++i;
    out.push_back(raw[i]);
  }
  return out;
}

}  // namespace owl2::functional
