// The tokenizer reads the document in one pass. Text and attribute values are first scanned as views; only a
// reference or a character that normalisation changes makes a run be copied into a buffer, from that point on.
// Bytes beyond ASCII are checked with the library's one UTF-8 decoder.
#include "rdf/xml_tokenizer.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "unicode/utf8.hpp"

namespace rdf {

namespace {

using Table = std::array<bool, 256>;

// Bytes that stand for themselves in character data: printable ASCII but for '<', '&' and ']' (which may start
// "]]>"), and tab and line feed. A carriage return is a line end to normalise.
constexpr Table kTextPlain = [] {
  Table t{};
  for (int c = 0x20; c < 0x80; ++c) t[c] = true;
  t['<'] = t['&'] = t[']'] = false;
  t['\t'] = t['\n'] = true;
  return t;
}();

// Bytes that stand for themselves in an attribute value: printable ASCII but for '<', '&' and the quotes.
// Tab, line feed and carriage return become spaces.
constexpr Table kValuePlain = [] {
  Table t{};
  for (int c = 0x20; c < 0x80; ++c) t[c] = true;
  t['<'] = t['&'] = t['"'] = t['\''] = false;
  return t;
}();

// ASCII bytes that may start a name, and those that may follow.
constexpr Table kNameStart = [] {
  Table t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = true;
  t['_'] = t[':'] = true;
  return t;
}();

constexpr Table kNameChar = [] {
  Table t = kNameStart;
  for (int c = '0'; c <= '9'; ++c) t[c] = true;
  t['-'] = t['.'] = true;
  return t;
}();

inline unsigned char byte(const char* p) { return static_cast<unsigned char>(*p); }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A code point that XML 1.0 allows in a document (the decoder already refuses surrogates and values above
// U+10FFFF).
bool is_xml_char(char32_t c) {
  if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
  return c != unicode::kInvalid && c != 0xFFFE && c != 0xFFFF && (c < 0xD800 || c > 0xDFFF) && c <= 0x10FFFF;
}

// Past the well-formed XML character beyond ASCII at p, or nullptr.
const char* skip_wide_char(const char* p, const char* end) {
  std::string_view rest(p, static_cast<std::size_t>(end - p));
  std::size_t i = 0;
  if (!is_xml_char(unicode::decode_utf8(rest, i))) return nullptr;
  return p + i;
}

bool starts_with(const char* p, const char* end, std::string_view s) {
  return static_cast<std::size_t>(end - p) >= s.size() && std::memcmp(p, s.data(), s.size()) == 0;
}

bool equals_ascii_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Checks the content of a comment or CDATA section: XML characters only.
bool plain_chars(const char* p, const char* end) {
  while (p < end) {
    if (kTextPlain[byte(p)] || *p == '<' || *p == '&' || *p == ']' || *p == '\r') {
      ++p;
    } else if (byte(p) >= 0x80) {
      p = skip_wide_char(p, end);
      if (p == nullptr) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

XmlTokenizer::XmlTokenizer(std::string_view document)
    : begin_(document.data()),
      p_(document.data()),
      end_(document.data() + document.size()),
      end_of_document_(end_),
      expansion_left_(document.size()) {
  if (starts_with(p_, end_, "\xEF\xBB\xBF")) p_ += 3;
  if (starts_with(p_, end_, "<?xml") && !read_declaration()) gave_up_ = true;
}

bool XmlTokenizer::resume_at(std::size_t begin, std::size_t end) {
  if (gave_up_ || pending_end_ || open_.size() != 1 || place_ != Place::Content || begin < offset() || begin > end ||
      begin_ + end > end_of_document_)
    return false;
  p_ = begin_ + begin;
  end_ = begin_ + end;
  cut_ = end_ != end_of_document_;
  return true;
}

XmlToken XmlTokenizer::give_up() {
  gave_up_ = true;
  return XmlToken::GiveUp;
}

XmlToken XmlTokenizer::next() {
  if (gave_up_) return XmlToken::GiveUp;
  if (pending_end_) {
    pending_end_ = false;
    name_ = open_.back();
    open_.pop_back();
    if (open_.empty()) place_ = Place::Epilog;
    return XmlToken::EndElement;
  }
  if (place_ != Place::Content) return read_markup_outside();
  if (p_ == end_) return at_cut() ? XmlToken::End : give_up();  // else the root element is not closed
  if (*p_ != '<') return read_text();
  if (end_ - p_ < 2) return give_up();
  switch (p_[1]) {
    case '/': return read_end_tag();
    case '!':
      if (starts_with(p_, end_, "<!--")) return read_comment();
      if (starts_with(p_, end_, "<![CDATA[")) return read_cdata();
      return give_up();
    case '?': return give_up();  // processing instructions are left to the full parser
    default: return read_start_tag();
  }
}

// The XML declaration at the very start: version 1.0, encoding UTF-8 if any, standalone if any.
bool XmlTokenizer::read_declaration() {
  p_ += 5;  // "<?xml"
  if (!skip_space()) return false;
  auto keyword = [&](std::string_view k) {
    if (!starts_with(p_, end_, k)) return false;
    p_ += k.size();
    return true;
  };
  auto value = [&](std::string_view& out) {
    skip_space();
    if (p_ == end_ || *p_ != '=') return false;
    ++p_;
    skip_space();
    if (p_ == end_ || (*p_ != '"' && *p_ != '\'')) return false;
    const char quote = *p_++;
    const char* start = p_;
    while (p_ < end_ && *p_ != quote) ++p_;
    if (p_ == end_) return false;
    out = std::string_view(start, static_cast<std::size_t>(p_ - start));
    ++p_;
    return true;
  };
  std::string_view v;
  if (!keyword("version") || !value(v) || v != "1.0") return false;
  bool space = skip_space();
  if (space && keyword("encoding")) {
    if (!value(v) || !equals_ascii_ci(v, "UTF-8")) return false;
    space = skip_space();
  }
  if (space && keyword("standalone")) {
    if (!value(v) || (v != "yes" && v != "no")) return false;
    skip_space();
  }
  return keyword("?>");
}

// Before and after the root element: white space, comments, and in the prolog a DOCTYPE and the root's start tag.
XmlToken XmlTokenizer::read_markup_outside() {
  for (;;) {
    skip_space();
    if (p_ == end_) return place_ == Place::Epilog && !cut_ ? XmlToken::End : give_up();
    if (starts_with(p_, end_, "<!--")) return read_comment();
    if (place_ != Place::Prolog) return give_up();
    if (!seen_doctype_ && starts_with(p_, end_, "<!DOCTYPE")) {
      if (!read_doctype()) return give_up();
      seen_doctype_ = true;
      continue;
    }
    if (end_ - p_ < 2 || *p_ != '<' || !kNameStart[byte(p_ + 1)]) return give_up();
    place_ = Place::Content;
    return read_start_tag();
  }
}

// A DOCTYPE whose internal subset declares only internal entities whose values are plain text (as editors declare
// namespace abbreviations). An external subset, any other declaration, a comment or a processing instruction in
// it, is left to the full parser.
bool XmlTokenizer::read_doctype() {
  p_ += 9;  // "<!DOCTYPE"
  std::string_view name;
  if (!skip_space() || !read_name(name)) return false;
  skip_space();
  if (p_ < end_ && *p_ == '[') {
    ++p_;
    for (;;) {
      skip_space();
      if (p_ == end_) return false;
      if (*p_ == ']') break;
      if (!starts_with(p_, end_, "<!ENTITY") || !read_entity_declaration()) return false;
    }
    ++p_;
    skip_space();
  }
  if (p_ == end_ || *p_ != '>') return false;
  ++p_;
  return true;
}

// <!ENTITY name "value">: a general entity whose value holds no reference, no markup and no carriage return, and
// whose name is neither predefined nor declared before.
bool XmlTokenizer::read_entity_declaration() {
  p_ += 8;  // "<!ENTITY"
  std::string_view name;
  if (!skip_space() || !read_name(name) || !skip_space()) return false;
  if (p_ == end_ || (*p_ != '"' && *p_ != '\'')) return false;  // a parameter entity or an external one
  const char quote = *p_++;
  const char* start = p_;
  while (p_ < end_ && *p_ != quote) {
    if (byte(p_) >= 0x80) {
      const char* after = skip_wide_char(p_, end_);
      if (after == nullptr) return false;
      p_ = after;
    } else if ((kValuePlain[byte(p_)] && *p_ != '%') || *p_ == '"' || *p_ == '\'' || *p_ == '\t' || *p_ == '\n') {
      ++p_;
    } else {
      return false;
    }
  }
  if (p_ == end_) return false;
  const std::string_view value(start, static_cast<std::size_t>(p_ - start));
  ++p_;
  skip_space();
  if (p_ == end_ || *p_ != '>') return false;
  ++p_;
  if (name == "lt" || name == "gt" || name == "amp" || name == "apos" || name == "quot") return false;
  return entities_.emplace(name, value).second;
}

bool XmlTokenizer::skip_space() {
  const char* start = p_;
  while (p_ < end_ && is_space(*p_)) ++p_;
  return p_ != start;
}

bool XmlTokenizer::read_name(std::string_view& out) {
  const char* start = p_;
  if (p_ == end_ || !kNameStart[byte(p_)]) return false;
  ++p_;
  while (p_ < end_ && kNameChar[byte(p_)]) ++p_;
  // A name that goes on beyond ASCII is left to the full parser.
  if (p_ < end_ && byte(p_) >= 0x80) return false;
  out = std::string_view(start, static_cast<std::size_t>(p_ - start));
  return true;
}

XmlToken XmlTokenizer::read_start_tag() {
  ++p_;  // '<'
  if (!read_name(name_)) return give_up();
  attributes_.clear();
  value_buf_.clear();
  decoded_.clear();
  bool empty = false;
  for (;;) {
    const bool space = skip_space();
    if (p_ == end_) return give_up();
    if (*p_ == '>') {
      ++p_;
      break;
    }
    if (*p_ == '/') {
      if (end_ - p_ < 2 || p_[1] != '>') return give_up();
      p_ += 2;
      empty = true;
      break;
    }
    XmlAttribute a;
    if (!space || !read_name(a.name)) return give_up();
    skip_space();
    if (p_ == end_ || *p_ != '=') return give_up();
    ++p_;
    skip_space();
    if (p_ == end_ || (*p_ != '"' && *p_ != '\'')) return give_up();
    const char quote = *p_++;
    if (!read_attribute_value(quote, a.value)) return give_up();
    if (repeated(a.name)) return give_up();
    attributes_.push_back(a);
  }
  for (const Decoded& d : decoded_) {
    attributes_[d.attribute].value = std::string_view(value_buf_).substr(d.offset, d.size);
  }
  open_.push_back(name_);
  pending_end_ = empty;
  return XmlToken::StartElement;
}

// Whether an attribute of the current tag already has this name: compared one by one while there are few, through a
// set once there are many, so that a tag with thousands of attributes takes linear time.
bool XmlTokenizer::repeated(std::string_view name) {
  constexpr std::size_t kFew = 16;
  if (attributes_.size() < kFew) {
    for (const XmlAttribute& other : attributes_) {
      if (other.name == name) return true;
    }
    return false;
  }
  if (attributes_.size() == kFew) {
    names_.clear();
    for (const XmlAttribute& other : attributes_) names_.insert(other.name);
  }
  return !names_.insert(name).second;
}

// The value after its opening quote, up to and past the closing one. A value that needs decoding is written to
// value_buf_ and noted in decoded_; `out` is set once the tag is complete.
bool XmlTokenizer::read_attribute_value(char quote, std::string_view& out) {
  const char* start = p_;
  const char* copied = nullptr;  // set once the value is being written to value_buf_: the next byte to copy
  std::size_t offset = value_buf_.size();
  auto begin_copy = [&] {
    if (copied == nullptr) copied = start;
    value_buf_.append(copied, p_);
  };
  for (;;) {
    while (p_ < end_ && kValuePlain[byte(p_)]) ++p_;
    if (p_ == end_) return false;
    const char c = *p_;
    if (c == quote) break;
    switch (c) {
      case '"': case '\'':
        ++p_;
        continue;
      case '&':
        begin_copy();
        ++p_;
        if (!read_reference(value_buf_, true)) return false;
        copied = p_;
        continue;
      case '\t': case '\n': case '\r':
        begin_copy();
        value_buf_.push_back(' ');
        if (c == '\r' && end_ - p_ >= 2 && p_[1] == '\n') ++p_;
        ++p_;
        copied = p_;
        continue;
      default:
        if (byte(p_) < 0x80) return false;  // '<' or a control character
        if (const char* after = skip_wide_char(p_, end_)) {
          p_ = after;
          continue;
        }
        return false;
    }
  }
  if (copied == nullptr) {
    out = std::string_view(start, static_cast<std::size_t>(p_ - start));
  } else {
    value_buf_.append(copied, p_);
    decoded_.push_back({attributes_.size(), offset, value_buf_.size() - offset});
  }
  ++p_;  // the closing quote
  return true;
}

// A reference after its '&': one of the five predefined entities, a character reference to an XML character or an
// entity the DOCTYPE declares, appended to `out` (in an attribute value, with white space made spaces). An undefined
// entity is left to the full parser, which reports the error.
bool XmlTokenizer::read_reference(std::string& out, bool in_value) {
  // No reference handled here is longer than this; longer ones are left over too.
  constexpr std::ptrdiff_t kLongest = 64;
  const auto* semi = static_cast<const char*>(std::memchr(p_, ';', static_cast<std::size_t>(std::min(end_ - p_, kLongest))));
  if (semi == nullptr) return false;
  const std::string_view ref(p_, static_cast<std::size_t>(semi - p_));
  p_ = semi + 1;
  if (ref == "lt") {
    out.push_back('<');
  } else if (ref == "gt") {
    out.push_back('>');
  } else if (ref == "amp") {
    out.push_back('&');
  } else if (ref == "quot") {
    out.push_back('"');
  } else if (ref == "apos") {
    out.push_back('\'');
  } else if (auto it = entities_.find(ref); it != entities_.end()) {
    // Documents that expand entities into more text than they hold themselves are left to the full parser, which
    // guards against runaway expansion.
    if (it->second.size() > expansion_left_) return false;
    expansion_left_ -= it->second.size();
    for (char c : it->second) out.push_back(in_value && (c == '\t' || c == '\n') ? ' ' : c);
  } else {
    if (ref.size() < 2 || ref[0] != '#') return false;
    const bool hex = ref[1] == 'x';
    std::string_view digits = ref.substr(hex ? 2 : 1);
    if (digits.empty()) return false;
    char32_t c = 0;
    for (char d : digits) {
      unsigned v;
      if (d >= '0' && d <= '9') {
        v = static_cast<unsigned>(d - '0');
      } else if (hex && d >= 'a' && d <= 'f') {
        v = static_cast<unsigned>(d - 'a' + 10);
      } else if (hex && d >= 'A' && d <= 'F') {
        v = static_cast<unsigned>(d - 'A' + 10);
      } else {
        return false;
      }
      c = c * (hex ? 16 : 10) + v;
      if (c > 0x10FFFF) return false;
    }
    if (!is_xml_char(c)) return false;
    unicode::append_utf8(out, c);
  }
  return true;
}

XmlToken XmlTokenizer::read_end_tag() {
  p_ += 2;  // "</"
  if (!read_name(name_)) return give_up();
  skip_space();
  if (p_ == end_ || *p_ != '>' || name_ != open_.back()) return give_up();
  ++p_;
  open_.pop_back();
  if (open_.empty()) place_ = Place::Epilog;
  return XmlToken::EndElement;
}

// text_ = `content` with its line ends normalised.
void XmlTokenizer::set_text_lines(std::string_view content) {
  if (content.find('\r') == std::string_view::npos) {
    text_ = content;
    return;
  }
  text_buf_.clear();
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (content[i] != '\r') {
      text_buf_.push_back(content[i]);
      continue;
    }
    text_buf_.push_back('\n');
    if (i + 1 < content.size() && content[i + 1] == '\n') ++i;
  }
  text_ = text_buf_;
}

XmlToken XmlTokenizer::read_comment() {
  p_ += 4;  // "<!--"
  const std::string_view rest(p_, static_cast<std::size_t>(end_ - p_));
  const std::size_t dashes = rest.find("--");
  if (dashes == std::string_view::npos || dashes + 2 >= rest.size() || rest[dashes + 2] != '>') return give_up();
  if (!plain_chars(p_, p_ + dashes)) return give_up();
  set_text_lines(rest.substr(0, dashes));
  p_ += dashes + 3;
  return XmlToken::Comment;
}

XmlToken XmlTokenizer::read_cdata() {
  p_ += 9;  // "<![CDATA["
  const std::string_view rest(p_, static_cast<std::size_t>(end_ - p_));
  const std::size_t close = rest.find("]]>");
  if (close == std::string_view::npos || !plain_chars(p_, p_ + close)) return give_up();
  set_text_lines(rest.substr(0, close));
  p_ += close + 3;
  return XmlToken::Text;
}

// Character data up to the next '<'.
XmlToken XmlTokenizer::read_text() {
  const char* start = p_;
  const char* copied = nullptr;  // as in read_attribute_value
  auto begin_copy = [&] {
    if (copied == nullptr) {
      copied = start;
      text_buf_.clear();
    }
    text_buf_.append(copied, p_);
  };
  for (;;) {
    while (p_ < end_ && kTextPlain[byte(p_)]) ++p_;
    if (p_ == end_) {
      if (!at_cut()) return give_up();
      break;
    }
    const char c = *p_;
    if (c == '<') break;
    switch (c) {
      case ']':
        if (starts_with(p_, end_, "]]>")) return give_up();
        ++p_;
        continue;
      case '&':
        begin_copy();
        ++p_;
        if (!read_reference(text_buf_, false)) return give_up();
        copied = p_;
        continue;
      case '\r':
        begin_copy();
        text_buf_.push_back('\n');
        if (end_ - p_ >= 2 && p_[1] == '\n') ++p_;
        ++p_;
        copied = p_;
        continue;
      default:
        if (byte(p_) < 0x80) return give_up();  // a control character
        if (const char* after = skip_wide_char(p_, end_)) {
          p_ = after;
          continue;
        }
        return give_up();
    }
  }
  if (copied == nullptr) {
    text_ = std::string_view(start, static_cast<std::size_t>(p_ - start));
  } else {
    text_buf_.append(copied, p_);
    text_ = text_buf_;
  }
  return XmlToken::Text;
}

}  // namespace rdf
