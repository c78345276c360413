#include "sparql/lexer.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "unicode/utf8.hpp"

namespace sparql::detail {
namespace {

// Gives the value of a hex digit in either case, or -1 for any other character, which callers use
// to reject the input.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool in(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }

// Code-point ranges of letters allowed at the start of prefixed names; digits, '_' and '-' are
// left out here and added by the functions below.
bool pn_chars_base(char32_t c) {
  return in(c, 'A', 'Z') || in(c, 'a', 'z') || in(c, 0xC0, 0xD6) || in(c, 0xD8, 0xF6) || in(c, 0xF8, 0x2FF) ||
         in(c, 0x370, 0x37D) || in(c, 0x37F, 0x1FFF) || in(c, 0x200C, 0x200D) || in(c, 0x2070, 0x218F) ||
         in(c, 0x2C00, 0x2FEF) || in(c, 0x3001, 0xD7FF) || in(c, 0xF900, 0xFDCF) || in(c, 0xFDF0, 0xFFFD) ||
         in(c, 0x10000, 0xEFFFF);
}
bool pn_chars_u(char32_t c) { return pn_chars_base(c) || c == '_'; }
bool pn_chars(char32_t c) {
  return pn_chars_u(c) || c == '-' || in(c, '0', '9') || c == 0xB7 || in(c, 0x300, 0x36F) || in(c, 0x203F, 0x2040);
}
// Variable names allow digits and '_' anywhere, but never '-', which is why this is not pn_chars.
bool varname_char(char32_t c) {
  return pn_chars_u(c) || in(c, '0', '9') || c == 0xB7 || in(c, 0x300, 0x36F) || in(c, 0x203F, 0x2040);
}

class Lexer {
 public:
  explicit Lexer(std::string_view text) : s_(text) {}

  // Each token records its position before it is scanned, so errors and tokens point at their
  // first character.
  std::expected<std::vector<Token>, Error> run() {
    std::vector<Token> out;
    for (;;) {
      bool space = skip_space();
      Token t;
      t.line = line_;
      t.column = pos_ - line_start_ + 1;
      t.space_before = space;
      // End of text gives a final token with default fields, which callers can use to detect the
      // end of input.
      if (pos_ >= s_.size()) {
        out.push_back(std::move(t));
        return out;
      }
      if (auto r = next(t); !r) return std::unexpected(r.error());
      out.push_back(std::move(t));
    }
  }

 private:
  Error error(std::string_view what) const {
    // The column counts bytes from the start of the line, plus one.
    return Error{fmt::format("{} at line {}, column {}", what, line_, pos_ - line_start_ + 1)};
  }

  // Returns '\0' past the end, so lookahead needs no bounds checks, but a real NUL byte in the
  // text looks the same.
  char peek(std::size_t k = 0) const { return pos_ + k < s_.size() ? s_[pos_ + k] : '\0'; }

  // Decodes the UTF-8 character at `at`; returns it and sets `len` (0 at the end of the text). The text was
  // checked to be valid UTF-8 before tokenising.
  char32_t decode(std::size_t at, std::size_t& len) const {
    // The end of the text is shown by len 0, which stops scanning loops that use this.
    if (at >= s_.size()) {
      len = 0;
      return 0;
    }
    std::size_t next = at;
    const char32_t c = unicode::decode_utf8(s_, next);
    len = next - at;
    return c;
  }

  bool skip_space() {
    bool any = false;
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      // A newline moves the line counter and resets the column base, so later tokens report
      // positions correctly.
      if (c == '\n') {
        ++pos_;
        ++line_;
        line_start_ = pos_;
        any = true;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
        any = true;
      } else if (c == '#') {
        while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
        any = true;
      } else {
        break;
      }
    }
    return any;
  }

  // Skips white space without consuming anything else; returns the position after it.
  std::size_t after_space(std::size_t at) const {
    while (at < s_.size()) {
      char c = s_[at];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++at;
      } else if (c == '#') {
        while (at < s_.size() && s_[at] != '\n') ++at;
      } else {
        break;
      }
    }
    return at;
  }

  // Moves `pos_` while counting newlines, for tokens found through after_space, which does not
  // update positions itself.
  void advance_to(std::size_t to) {
    while (pos_ < to) {
      if (s_[pos_] == '\n') {
        line_ = line_ + 1;
        line_start_ = pos_ + 1;
      }
      ++pos_;
    }
  }

  std::expected<void, Error> next(Token& t) {
    char c = peek();
    if (c == '<') {
      // An IRI reference when a closing '>' follows with only IRI characters in between; otherwise '<' or '<='.
      std::size_t i = pos_ + 1;
      while (i < s_.size()) {
        unsigned char d = s_[i];
        // These characters cannot appear in an IRI reference, so reaching one means '<' is an
        // operator.
        if (d == '>' || d <= 0x20 || d == '<' || d == '"' || d == '{' || d == '}' || d == '|' || d == '^' ||
            d == '`' || d == '\\')
          break;
        ++i;
      }
      // The longest token wins: "?a<?b&&?c>?d" holds the IRI reference "<?b&&?c>".
      if (i < s_.size() && s_[i] == '>') {
        t.kind = Tok::IriRef;
        t.text = std::string(s_.substr(pos_ + 1, i - pos_ - 1));
        pos_ = i + 1;
        return {};
      }
      // With no closing '>' the text is a comparison such as "?a < 3" or "?a <= 3".
      return punct(t);
    }
    if (c == '"' || c == '\'') return string(t);
    if (c == '?' || c == '$') {
      std::size_t len = 0;
      char32_t d = decode(pos_ + 1, len);
      // A '?' without a name character after it is the punctuation mark, for example a
      // property-path modifier.
      if (len > 0 && varname_char(d)) {
        std::size_t i = pos_ + 1;
        while (i < s_.size()) {
          char32_t e = decode(i, len);
          if (!varname_char(e)) break;
          i += len;
        }
        t.kind = Tok::Var;
        t.text = std::string(s_.substr(pos_ + 1, i - pos_ - 1));
        pos_ = i;
        return {};
      }
      // Unlike '?', a lone '$' has no meaning as punctuation, so it is an error.
      if (c == '$') return std::unexpected(error("variable name expected after '$'"));
      return punct(t);
    }
    if (c == '@') {
      std::size_t i = pos_ + 1;
      while (i < s_.size() && std::isalpha(static_cast<unsigned char>(s_[i]))) ++i;
      if (i == pos_ + 1) return std::unexpected(error("language tag expected after '@'"));
      while (i < s_.size() && s_[i] == '-') {
        std::size_t j = i + 1;
        while (j < s_.size() && std::isalnum(static_cast<unsigned char>(s_[j]))) ++j;
        if (j == i + 1) return std::unexpected(error("malformed language tag"));
        i = j;
      }
      t.kind = Tok::LangTag;
      t.text = std::string(s_.substr(pos_ + 1, i - pos_ - 1));
      pos_ = i;
      return {};
    }
    // A number can start with a dot, as in ".5", but a dot followed by anything else is
    // punctuation.
    if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && std::isdigit(static_cast<unsigned char>(peek(1)))))
      return number(t);
    if (c == '_' && peek(1) == ':') return blank_label(t);
    if (c == '(') {
      // "( )" with only white space or comments inside is a single NIL token, and "[ ]" likewise
      // becomes ANON.
      std::size_t j = after_space(pos_ + 1);
      if (j < s_.size() && s_[j] == ')') {
        t.kind = Tok::Nil;
        advance_to(j + 1);
        return {};
      }
    }
    if (c == '[') {
      std::size_t j = after_space(pos_ + 1);
      if (j < s_.size() && s_[j] == ']') {
        t.kind = Tok::Anon;
        advance_to(j + 1);
        return {};
      }
    }
    std::size_t len = 0;
    char32_t u = decode(pos_, len);
    // A ':' or a letter starts a prefixed name or a keyword; anything else must be punctuation or
    // an error.
    if (c == ':' || pn_chars_base(u)) return name(t);
    return punct(t);
  }

  std::expected<void, Error> punct(Token& t) {
    static constexpr std::string_view two[] = {"^^", "||", "&&", "!=", "<=", ">="};
    // Two-character operators are checked first, so "<=" is never split into '<' and '='.
    for (auto p : two) {
      if (s_.substr(pos_, 2) == p) {
        t.kind = Tok::Punct;
        t.text = std::string(p);
        pos_ += 2;
        return {};
      }
    }
    static constexpr std::string_view one = "{}()[].,;*+-/!?^|=<>";
    char c = peek();
    if (one.find(c) == std::string_view::npos) return std::unexpected(error(fmt::format("unexpected character '{}'", c)));
    t.kind = Tok::Punct;
    t.text = std::string(1, c);
    ++pos_;
    return {};
  }

  std::expected<void, Error> string(Token& t) {
    char q = peek();
    // Three quotes in a row open the long form, which allows line breaks; "" followed by any other
    // character is an empty short string.
    bool long_form = peek(1) == q && peek(2) == q;
    pos_ += long_form ? 3 : 1;
    std::string out;
    for (;;) {
      if (pos_ >= s_.size()) return std::unexpected(error("unterminated string"));
      char c = s_[pos_];
      if (long_form) {
        if (c == q && peek(1) == q && peek(2) == q) {
          // A run of more than three quotes ends with the last three.
          if (peek(3) == q) {
            out += c;
            ++pos_;
            continue;
          }
          pos_ += 3;
          break;
        }
      } else {
        if (c == q) {
          ++pos_;
          break;
        }
        if (c == '\n' || c == '\r') return std::unexpected(error("line break in a short string"));
      }
      if (c == '\\') {
        char e = peek(1);
        switch (e) {
          case 't': out += '\t'; break;
          case 'b': out += '\b'; break;
          case 'n': out += '\n'; break;
          case 'r': out += '\r'; break;
          case 'f': out += '\f'; break;
          case '"': out += '"'; break;
          case '\'': out += '\''; break;
          case '\\': out += '\\'; break;
          default: return std::unexpected(error("invalid escape in string"));
        }
        pos_ += 2;
        continue;
      }
      // Line breaks inside a long string advance the line counter, so tokens after it keep correct
      // positions.
      if (c == '\n') {
        ++line_;
        line_start_ = pos_ + 1;
      }
      out += c;
      ++pos_;
    }
    t.kind = Tok::String;
    t.text = std::move(out);
    return {};
  }

  std::expected<void, Error> number(Token& t) {
    std::size_t i = pos_;
    auto digits = [&] {
      std::size_t start = i;
      while (i < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i]))) ++i;
      return i - start;
    };
    std::size_t int_digits = digits();
    Tok kind = Tok::Integer;
    if (i < s_.size() && s_[i] == '.') {
      std::size_t save = i;
      ++i;
      std::size_t frac = digits();
      // "1.e5" is a double, so a dot with no fraction digits stays in the number only when an
      // exponent follows and there are integer digits.
      bool exp = i < s_.size() && (s_[i] == 'e' || s_[i] == 'E');
      if (frac > 0) {
        kind = Tok::Decimal;
      } else if (!(exp && int_digits > 0)) {
        i = save;  // "1." : the dot ends a triple
      }
    }
    // An 'e' without digits after it, as in "1e", is not an exponent, so the token stays an
    // integer and the 'e' begins the next token.
    if (i < s_.size() && (s_[i] == 'e' || s_[i] == 'E')) {
      std::size_t j = i + 1;
      if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
      if (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) {
        i = j;
        digits();
        kind = Tok::Double;
      }
    }
    t.kind = kind;
    t.text = std::string(s_.substr(pos_, i - pos_));
    pos_ = i;
    return {};
  }

  // Scans PN_CHARS / '.' from `i` so that the name never ends with '.'; returns the end.
  std::size_t scan_name_chars(std::size_t i, bool local) const {
    // Positions are recorded only after characters other than '.', so trailing dots are left out:
    // "ex:a." gives "a" and leaves the dot as punctuation.
    std::size_t last_good = i;
    while (i < s_.size()) {
      std::size_t len = 0;
      char32_t c = decode(i, len);
      if (c == '.') {
        i += 1;
        continue;
      }
      if (local && c == ':') {
        i += 1;
        last_good = i;
        continue;
      }
      if (local && c == '%') {
        if (i + 2 < s_.size() + 0 && hex_value(s_[i + 1]) >= 0 && hex_value(s_[i + 2]) >= 0) {
          i += 3;
          last_good = i;
          continue;
        }
        break;
      }
      if (local && c == '\\') {
        // These are the characters that a backslash escape may carry in a local name.
        static constexpr std::string_view esc = "_~.-!$&'()*+,;=/?#@%";
        if (i + 1 < s_.size() && esc.find(s_[i + 1]) != std::string_view::npos) {
          i += 2;
          last_good = i;
          continue;
        }
        break;
      }
      if (len == 0 || !pn_chars(c)) break;
      i += len;
      last_good = i;
    }
    return last_good;
  }

  std::expected<void, Error> name(Token& t) {
    std::size_t start = pos_;
    std::size_t i = pos_;
    // A name that starts with ':' has an empty prefix, so scanning the prefix is skipped.
    if (s_[i] != ':') i = scan_name_chars(i, false);
    std::string_view prefix = s_.substr(start, i - start);
    if (i >= s_.size() || s_[i] != ':') {
      // A keyword (or 'a', 'true', 'false'): letters, digits and underscores only.
      for (char c : prefix)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return std::unexpected(error("malformed name"));
      if (prefix.empty()) return std::unexpected(error("unexpected character"));
      t.kind = Tok::Word;
      t.text = std::string(prefix);
      // Keywords are upper-cased so that matching ignores case; "a" stays lower-case because it
      // stands for rdf:type.
      if (t.text != "a")
        for (auto& c : t.text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      pos_ = i;
      return {};
    }
    if (!prefix.empty() && prefix.back() == '.') return std::unexpected(error("prefix ends with '.'"));
    ++i;  // ':'
    std::size_t local_start = i;
    std::size_t len = 0;
    char32_t first = decode(i, len);
    std::size_t end = i;
    bool starts = len > 0 && (pn_chars_u(first) || first == ':' || (first >= '0' && first <= '9') || first == '%' ||
                              first == '\\');
    if (starts) end = scan_name_chars(i, true);
    std::string local;
    // Escape backslashes are dropped, so "ex:a\,b" gives the local name "a,b"; percent escapes are
    // kept as they are.
    for (std::size_t k = local_start; k < end; ++k) {
      if (s_[k] == '\\') {
        local += s_[k + 1];
        ++k;
      } else {
        local += s_[k];
      }
    }
    if (starts && end == local_start) return std::unexpected(error("malformed local name"));
    // A bare "ex:" with no local name is a namespace token, and "ex:x" is a full prefixed name.
    t.kind = local_start == end ? Tok::PNameNs : Tok::PNameLn;
    t.prefix = std::string(prefix);
    t.text = std::move(local);
    pos_ = end;
    return {};
  }

  std::expected<void, Error> blank_label(Token& t) {
    std::size_t i = pos_ + 2;
    std::size_t len = 0;
    char32_t c = decode(i, len);
    // A blank node label may start with a digit or '_', unlike a prefix, which needs a letter.
    if (len == 0 || !(pn_chars_u(c) || (c >= '0' && c <= '9'))) return std::unexpected(error("malformed blank node label"));
    i += len;
    std::size_t end = i;
    while (i < s_.size()) {
      char32_t d = decode(i, len);
      if (d == '.') {
        i += 1;
        continue;
      }
      if (len == 0 || !pn_chars(d)) break;
      i += len;
      // As with names, trailing dots are not part of the label.
      end = i;
    }
    t.kind = Tok::BlankLabel;
    t.text = std::string(s_.substr(pos_ + 2, end - pos_ - 2));
    pos_ = end;
    return {};
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t line_start_ = 0;
};

}  // namespace

std::expected<std::string, Error> unescape_codepoints(std::string_view text) {
  // Stops at the first invalid byte and reports its line and its byte column within that line.
  if (const std::size_t bad = unicode::find_invalid_utf8(text); bad != std::string_view::npos) {
    const std::size_t newline = text.rfind('\n', bad);
    const std::size_t line_start = newline == std::string_view::npos ? 0 : newline + 1;
    const auto line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + bad, '\n'));
    return std::unexpected(Error{fmt::format("invalid UTF-8 at line {}, column {}", line, bad - line_start + 1)});
  }
  // Text without any backslash is returned as a copy without scanning.
  if (text.find('\\') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == 'u' || text[i + 1] == 'U')) {
      std::size_t n = text[i + 1] == 'u' ? 4 : 8;
      if (i + 2 + n > text.size()) return std::unexpected(Error{"truncated \\u escape"});
      char32_t cp = 0;
      for (std::size_t k = 0; k < n; ++k) {
        int h = hex_value(text[i + 2 + k]);
        if (h < 0) return std::unexpected(Error{"malformed \\u escape"});
        cp = cp * 16 + static_cast<char32_t>(h);
      }
      // Surrogates and values above 0x10FFFF are not Unicode characters, so their escapes are
      // rejected instead of being encoded.
      if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return std::unexpected(Error{fmt::format("escape \\u{:04X} is not a character", static_cast<unsigned>(cp))});
      unicode::append_utf8(out, cp);
      i += 1 + n;
      continue;
    }
    if (c == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      out += "\\\\";
      ++i;
      continue;
    }
    out += c;
  }
  return out;
}

// A fresh Lexer is used for each call, so line and position state is never shared between texts.
std::expected<std::vector<Token>, Error> tokenize(std::string_view text) { return Lexer(text).run(); }

}  // namespace sparql::detail
