/*
 * Reads N-Triples text in one pass and writes terms and triples back out. Reader walks the bytes
 * with pos_ as cursor and line_/line_start_ for error positions. Each triple is built in the
 * reused member t_ and passed to the sink only once fully checked. The first failure is recorded
 * and ends the walk, so at most one error is reported, while triples already given to the sink
 * stay delivered. The writers escape quotes, backslashes, control characters and the bytes IRIs
 * refuse.
 */
#include "rdf/ntriples.hpp"

#include <fmt/format.h>

#include <optional>

#include "rdf/iri.hpp"
#include "unicode/utf8.hpp"

namespace rdf {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

class Reader {
 public:
  Reader(std::string_view text, const TripleSink& sink, const NTriplesOptions& options)
      : s_(text), sink_(sink), prefix_(options.blank_node_prefix) {}

  // Each pass starts at a line: blanks, then a comment, an empty line or a triple. triple() stops
  // before the line break, which the next pass consumes through next_line.
  std::expected<void, ParseError> run() {
    while (pos_ < s_.size() && !error_) {
      skip_ws();
      if (pos_ >= s_.size()) break;
      char c = s_[pos_];
      if (c == '#') {
        skip_comment();
      } else if (c == '\n' || c == '\r') {
        next_line();
      } else {
        triple();
      }
    }
    if (error_) return std::unexpected(std::move(*error_));
    return {};
  }

 private:
  // Only the first error is kept. Columns count bytes and start at 1: pos_ four bytes past
  // line_start_ is column 5.
  void fail(std::string message) {
    if (error_) return;
    error_ = ParseError{std::move(message), line_, pos_ - line_start_ + 1};
  }

  void skip_ws() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }
  void skip_comment() {
    while (pos_ < s_.size() && s_[pos_] != '\n' && s_[pos_] != '\r') ++pos_;
  }
  void next_line() {
    if (s_[pos_] == '\r' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++line_;
    line_start_ = pos_;
  }
  bool at(char c) const { return pos_ < s_.size() && s_[pos_] == c; }

  // t_ is overwritten in place, and the sink gets it by reference, so the sink must copy whatever
  // it keeps before the next triple.
  void triple() {
    if (at('<')) {
      if (!iri(t_.subject)) return;
    } else if (at('_')) {
      if (!blank(t_.subject)) return;
    } else {
      fail("expected an IRI or a blank node as subject");
      return;
    }
    skip_ws();
    if (!at('<')) {
      fail("expected an IRI as predicate");
      return;
    }
    if (!iri(t_.predicate)) return;
    skip_ws();
    if (at('<')) {
      if (!iri(t_.object)) return;
    } else if (at('_')) {
      if (!blank(t_.object)) return;
    } else if (at('"')) {
      if (!literal(t_.object)) return;
    } else {
      fail("expected an IRI, a blank node or a literal as object");
      return;
    }
    skip_ws();
    if (!at('.')) {
      fail("expected '.' at the end of the triple");
      return;
    }
    ++pos_;
    skip_ws();
    // After the dot only blanks and an optional comment may follow; the end of the text also ends
    // the line.
    if (at('#')) skip_comment();
    if (pos_ < s_.size() && !at('\n') && !at('\r')) {
      fail("expected the end of the line after '.'");
      return;
    }
    sink_(t_);
  }

  // \uXXXX or \UXXXXXXXX at pos_ (pointing at the backslash); appends the character.
  bool uchar(std::string& out) {
    std::size_t n = s_[pos_ + 1] == 'u' ? 4 : 8;
    if (pos_ + 2 + n > s_.size()) {
      fail("incomplete \\u escape");
      return false;
    }
    std::uint32_t c = 0;
    for (std::size_t k = 0; k < n; ++k) {
      char h = s_[pos_ + 2 + k];
      c <<= 4;
      if (is_digit(h)) {
        c |= static_cast<std::uint32_t>(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        c |= static_cast<std::uint32_t>(h - 'a' + 10);
      } else if (h >= 'A' && h <= 'F') {
        c |= static_cast<std::uint32_t>(h - 'A' + 10);
      } else {
        fail("bad hexadecimal digit in \\u escape");
        return false;
      }
    }
    // Values past the Unicode range and surrogate halves have no UTF-8 form.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      fail("\\u escape names no Unicode character");
      return false;
    }
    unicode::append_utf8(out, c);
    pos_ += 2 + n;
    return true;
  }

  // Copies one non-ASCII character, checking that it is well-formed UTF-8.
  bool utf8_char(std::string& out) {
    std::size_t start = pos_;
    // decode_utf8 advances pos_; on failure pos_ is put back so the column names the sequence's
    // first byte.
    if (unicode::decode_utf8(s_, pos_) == unicode::kInvalid) {
      pos_ = start;
      fail("invalid UTF-8");
      return false;
    }
    out.append(s_.substr(start, pos_ - start));
    return true;
  }

  bool iri(RdfTerm& t) {
    // Cleared because t_ may still hold them from an earlier literal.
    t.kind = TermKind::Iri;
    t.value.clear();
    t.datatype.clear();
    t.language.clear();
    return iri_text(t.value);
  }

  bool iri_text(std::string& out) {
    ++pos_;  // '<'
    out.clear();
    while (true) {
      if (pos_ >= s_.size()) {
        fail("unterminated IRI");
        return false;
      }
      auto c = static_cast<unsigned char>(s_[pos_]);
      if (c == '>') break;
      if (c == '\\') {
        if (pos_ + 1 < s_.size() && (s_[pos_ + 1] == 'u' || s_[pos_ + 1] == 'U')) {
          if (!uchar(out)) return false;
          continue;
        }
        fail("only \\u and \\U escapes are allowed in an IRI");
        return false;
      }
      if (c <= 0x20 || c == '<' || c == '"' || c == '{' || c == '}' || c == '|' || c == '^' || c == '`') {
        fail(fmt::format("character U+{:04X} is not allowed in an IRI", c));
        return false;
      }
      if (c >= 0x80) {
        if (!utf8_char(out)) return false;
      } else {
        out.push_back(static_cast<char>(c));
        ++pos_;
      }
    }
    ++pos_;  // '>'
    // Checked on the decoded text. Datatype IRIs come through here too, so they must be absolute
    // as well.
    if (!has_scheme(out)) {
      fail(fmt::format("IRI <{}> is not absolute", out));
      return false;
    }
    return true;
  }

  bool blank(RdfTerm& t) {
    if (pos_ + 1 >= s_.size() || s_[pos_ + 1] != ':') {
      fail("expected '_:' to start a blank node label");
      return false;
    }
    // start marks where the label begins after the prefix, so the emptiness and trailing-dot rules
    // see the label alone.
    pos_ += 2;
    t.kind = TermKind::BlankNode;
    t.value.assign(prefix_);
    t.datatype.clear();
    t.language.clear();
    const std::size_t start = t.value.size();
    bool first = true;
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      auto u = static_cast<unsigned char>(c);
      // Letters, digits, '_' and well-formed non-ASCII characters may start a label; '-' and '.'
      // may only continue it.
      bool ok = is_alpha(c) || is_digit(c) || c == '_' || u >= 0x80 || (!first && (c == '-' || c == '.'));
      if (!ok) break;
      if (u >= 0x80) {
        if (!utf8_char(t.value)) return false;
      } else {
        t.value.push_back(c);
        ++pos_;
      }
      first = false;
    }
    // A label cannot end with '.': that dot ends the triple.
    while (t.value.size() > start && t.value.back() == '.') {
      t.value.pop_back();
      --pos_;
    }
    if (t.value.size() == start) {
      fail("empty blank node label");
      return false;
    }
    return true;
  }

  bool literal(RdfTerm& t) {
    ++pos_;  // '"'
    t.kind = TermKind::Literal;
    t.value.clear();
    t.language.clear();
    while (true) {
      // A raw line break inside the quotes is an error.
      if (pos_ >= s_.size() || s_[pos_] == '\n' || s_[pos_] == '\r') {
        fail("unterminated string");
        return false;
      }
      auto c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') break;
      if (c == '\\') {
        if (pos_ + 1 >= s_.size()) {
          fail("unterminated string");
          return false;
        }
        char e = s_[pos_ + 1];
        char v = 0;
        switch (e) {
          case 't': v = '\t'; break;
          case 'b': v = '\b'; break;
          case 'n': v = '\n'; break;
          case 'r': v = '\r'; break;
          case 'f': v = '\f'; break;
          case '"': v = '"'; break;
          case '\'': v = '\''; break;
          case '\\': v = '\\'; break;
          // uchar moves pos_ itself, skipping the shared pos_ += 2.
          case 'u': case 'U':
            if (!uchar(t.value)) return false;
            continue;
          default:
            fail(fmt::format("unknown escape '\\{}'", e));
            return false;
        }
        t.value.push_back(v);
        pos_ += 2;
        continue;
      }
      if (c >= 0x80) {
        if (!utf8_char(t.value)) return false;
      } else {
        t.value.push_back(static_cast<char>(c));
        ++pos_;
      }
    }
    ++pos_;  // '"'
    // Letters, then '-'-separated letter-or-digit subtags: en and en-GB pass, en- fails. The tag
    // is stored without '@'.
    if (at('@')) {
      ++pos_;
      std::size_t start = pos_;
      while (pos_ < s_.size() && is_alpha(s_[pos_])) ++pos_;
      if (pos_ == start) {
        fail("empty language tag");
        return false;
      }
      while (at('-')) {
        ++pos_;
        std::size_t sub = pos_;
        while (pos_ < s_.size() && (is_alpha(s_[pos_]) || is_digit(s_[pos_]))) ++pos_;
        if (pos_ == sub) {
          fail("empty language subtag");
          return false;
        }
      }
      t.language.assign(s_.substr(start, pos_ - start));
      t.datatype.assign(vocab::rdf_lang_string);
      return true;
    }
    if (at('^')) {
      // pos_ is left on '<', which iri_text skips.
      if (pos_ + 2 >= s_.size() || s_[pos_ + 1] != '^' || s_[pos_ + 2] != '<') {
        fail("expected '^^<' before a datatype IRI");
        return false;
      }
      pos_ += 2;
      return iri_text(t.datatype);
    }
    t.datatype.assign(vocab::xsd_string);
    return true;
  }

  std::string_view s_;
  const TripleSink& sink_;
  std::string_view prefix_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t line_start_ = 0;
  std::optional<ParseError> error_;
  RdfTriple t_;
};

void append_uchar(std::string& out, unsigned char c) { out += fmt::format("\\u{:04X}", c); }

void append_iri(std::string& out, std::string_view iri) {
  out.push_back('<');
  for (char ch : iri) {
    auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == '<' || c == '>' || c == '"' || c == '{' || c == '}' || c == '|' || c == '^' ||
        c == '`' || c == '\\') {
      append_uchar(out, c);
    } else {
      out.push_back(ch);
    }
  }
  out.push_back('>');
}

}  // namespace

std::expected<void, ParseError> parse_ntriples(std::string_view text, const TripleSink& sink,
                                               const NTriplesOptions& options) {
  return Reader(text, sink, options).run();
}

std::expected<std::vector<RdfTriple>, ParseError> parse_ntriples_triples(std::string_view text,
                                                                         const NTriplesOptions& options) {
  std::vector<RdfTriple> out;
  // The sink copies each triple since the reader reuses t_; on error the triples gathered so far
  // are dropped.
  auto r = parse_ntriples(text, [&](const RdfTriple& t) { out.push_back(t); }, options);
  if (!r) return std::unexpected(std::move(r.error()));
  return out;
}

void append_ntriples(std::string& out, const RdfTerm& term) {
  switch (term.kind) {
    case TermKind::Iri:
      append_iri(out, term.value);
      return;
    case TermKind::BlankNode:
      out += "_:";
      // The label is written as stored, any read-time prefix included.
      out += term.value;
      return;
    case TermKind::Literal:
      break;
  }
  out.push_back('"');
  for (char ch : term.value) {
    auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          append_uchar(out, c);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
  // A language tag wins over the datatype, and xsd:string or an empty datatype is left out. So "x"
  // and "x"^^xsd:string print alike and get one id in the isomorphism Interner, which keys terms
  // by this text.
  if (!term.language.empty()) {
    out.push_back('@');
    out += term.language;
  } else if (!term.datatype.empty() && term.datatype != vocab::xsd_string) {
    out += "^^";
    append_iri(out, term.datatype);
  }
}

std::string to_ntriples(const RdfTerm& term) {
  std::string out;
  append_ntriples(out, term);
  return out;
}

void append_ntriples(std::string& out, const RdfTriple& triple) {
  append_ntriples(out, triple.subject);
  out.push_back(' ');
  append_ntriples(out, triple.predicate);
  out.push_back(' ');
  append_ntriples(out, triple.object);
  out += " .";
}

std::string to_ntriples(const RdfTriple& triple) {
  std::string out;
  append_ntriples(out, triple);
  return out;
}

}  // namespace rdf
