/*
 * Validates the four lexical forms declared in names.hpp. The two name checks share pn_name, which
 * decodes the text as UTF-8 one code point at a time; they differ only in the test for the first
 * code point. The language-tag check folds ASCII case and accepts a fixed list of irregular tags
 * as whole strings. Otherwise it splits the tag on '-', consumes subtags in grammar order, and
 * fails if any subtag is left over. The IRI check is left to the rdf helpers.
 */
#include "owl2/names.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "rdf/iri.hpp"
#include "unicode/utf8.hpp"

namespace owl2 {

namespace {

// ASCII only, so the result never depends on the locale or on the bytes of a multi-byte UTF-8
// character.
bool ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Takes a decoded code point, not a byte: ASCII letters plus a set of non-ASCII ranges; '_',
// digits, '-' and '.' are not in it.
bool pn_chars_base(std::uint32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) ||
         (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
         (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) ||
         (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0xEFFFF);
}
bool pn_chars_u(std::uint32_t c) { return pn_chars_base(c) || c == '_'; }
// The set for every position after the first: the first-position set with '_', plus '-', ASCII
// digits and a few combining and joining code points.
bool pn_chars(std::uint32_t c) {
  return pn_chars_u(c) || c == '-' || (c >= '0' && c <= '9') || c == 0xB7 || (c >= 0x300 && c <= 0x36F) ||
         (c >= 0x203F && c <= 0x2040);
}

// A name whose first character passes `first` and whose others are PN_CHARS or '.', the last not '.'.
template <class First>
bool pn_name(std::string_view text, First first) {
  if (text.empty()) return false;
  std::size_t i = 0;
  // decode_utf8 reads the code point at i and moves i past it; a malformed sequence rejects the
  // whole name.
  std::uint32_t c = unicode::decode_utf8(text, i);
  if (c == unicode::kInvalid || !first(c)) return false;
  std::uint32_t last = c;
  bool first_only = true;
  while (i < text.size()) {
    c = unicode::decode_utf8(text, i);
    if (c == unicode::kInvalid || !(pn_chars(c) || c == '.')) return false;
    last = c;
    first_only = false;
  }
  // A one-character name has already passed `first`, which never admits '.'; a longer name fails
  // only on a final '.', so "a.b" passes and "a." does not.
  return first_only || last != '.';
}

// The tags of RFC 5646 that predate its grammar; the regular ones fit the grammar except for these few.
constexpr std::array<std::string_view, 26> grandfathered = {
    "en-gb-oed", "i-ami",     "i-bnn",     "i-default", "i-enochian", "i-hak",       "i-klingon",
    "i-lux",     "i-mingo",   "i-navajo",  "i-pwn",     "i-tao",      "i-tay",       "i-tsu",
    "sgn-be-fr", "sgn-be-nl", "sgn-ch-de", "art-lojban", "cel-gaulish", "no-bok",    "no-nyn",
    "zh-guoyu",  "zh-hakka",  "zh-min",    "zh-min-nan", "zh-xiang"};

bool all_of(std::string_view s, bool (*pred)(char)) {
  for (char c : s)
    if (!pred(c)) return false;
  return true;
}
bool alnum(char c) { return ascii_alpha(c) || ascii_digit(c); }

}  // namespace

// Only a PN_CHARS_BASE code point may start a prefix name, so "_x" and "1x" fail here though both
// are valid local names.
bool is_prefix_name(std::string_view name) { return pn_name(name, pn_chars_base); }

bool is_local_name(std::string_view local) {
  return pn_name(local, [](std::uint32_t c) { return pn_chars_u(c) || (c >= '0' && c <= '9'); });
}

bool is_language_tag(std::string_view tag) {
  // Only ASCII letters are folded, so the grandfathered match and every later test ignore case; a
  // non-ASCII byte stays and fails the alphanumeric test.
  std::string lower(tag);
  for (auto& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Whole-tag match before the grammar, since "i-klingon" would fail it: a one-letter first subtag
  // other than "x" is no language.
  for (auto g : grandfathered)
    if (lower == g) return true;

  std::vector<std::string_view> sub;
  std::string_view rest = lower;
  for (;;) {
    auto dash = rest.find('-');
    std::string_view s = rest.substr(0, dash);
    // Rejects empty text, a leading, trailing or doubled '-', and any subtag over 8 characters or
    // with a non-alphanumeric, so sub is never empty below.
    if (s.empty() || s.size() > 8 || !all_of(s, alnum)) return false;
    sub.push_back(s);
    if (dash == std::string_view::npos) break;
    rest.remove_prefix(dash + 1);
  }
  std::size_t i = 0;
  auto private_use = [&] {  // "x" and at least one subtag, to the end
    if (sub[i] != "x" || i + 1 == sub.size()) return false;
    return true;  // every subtag is already 1 to 8 alphanumerics
  };
  if (private_use()) return true;
  // language: 2-3 letters with up to three 3-letter extensions, or 4 to 8 letters
  if (sub[i].size() < 2 || !all_of(sub[i], ascii_alpha)) return false;
  // Only a 2- or 3-letter language may take extended-language subtags, as "zh-yue" does; a longer
  // language goes straight on to the script.
  const bool short_language = sub[i].size() <= 3;
  ++i;
  if (short_language)
    for (int n = 0; n < 3 && i < sub.size() && sub[i].size() == 3 && all_of(sub[i], ascii_alpha); ++n) ++i;
  if (i < sub.size() && sub[i].size() == 4 && all_of(sub[i], ascii_alpha)) ++i;  // script
  if (i < sub.size() && ((sub[i].size() == 2 && all_of(sub[i], ascii_alpha)) ||
                         (sub[i].size() == 3 && all_of(sub[i], [](char c) { return ascii_digit(c); }))))
    ++i;  // region
  while (i < sub.size() && (sub[i].size() >= 5 || (sub[i].size() == 4 && ascii_digit(sub[i][0])))) ++i;  // variants
  // Each singleton other than "x" needs at least one following subtag of 2 or more characters, so
  // "en-a" and "en-a-x-y" fail at the check below.
  while (i < sub.size() && sub[i].size() == 1 && sub[i] != "x") {  // extensions
    std::size_t start = ++i;
    while (i < sub.size() && sub[i].size() >= 2) ++i;
    if (i == start) return false;
  }
  // Whatever is left must be a private-use section: "de-ch-1996" ends with i == 3 == size and
  // passes, while "en-12" stops at "12" and fails here.
  if (i < sub.size()) return private_use();
  return true;
}

// An IRI without a scheme, such as a relative one, fails here even when its characters are
// allowed.
bool is_prefix_iri(std::string_view iri) { return rdf::is_valid_iri_text(iri) && rdf::has_scheme(iri); }

}  // namespace owl2
