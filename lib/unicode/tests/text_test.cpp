/*
 * Table-driven tests of the case mappings, the character property queries and the white-space
 * trims. Each test loops over a case array and tags every failure with the row's label, input or
 * code point, so the failing row can be found. The case rows check mappings that change length,
 * that depend on context, and that pass an ill-formed byte through unchanged. The trim rows check
 * how ill-formed bytes stop the trims, since they decode to kInvalid.
 */
#include <gtest/gtest.h>

#include "unicode/case.hpp"
#include "unicode/properties.hpp"
#include "unicode/trim.hpp"

namespace unicode {
namespace {

TEST(Case, FullMappingsWithLengthChangesAndContext) {
  struct Case {
    const char* what;
    std::string_view in, lower, upper;
  };
  const Case cases[] = {
      {"ascii", "Hello, World 1", "hello, world 1", "HELLO, WORLD 1"},
      {"sharp s", "straße", "straße", "STRASSE"},
      {"dotted capital I", "\u0130", "i\u0307", "\u0130"},
      {"final sigma", "\u039F\u0394\u039F\u03A3 \u03A3", "\u03BF\u03B4\u03BF\u03C2 \u03C3",
       "\u039F\u0394\u039F\u03A3 \u03A3"},
      {"cherokee", "\u13A0\uAB70", "\uAB70\uAB70", "\u13A0\u13A0"},
      {"ligature", "\uFB03", "\uFB03", "FFI"},
      {"ill-formed bytes are kept", "A\xFF" "B", "a\xFF" "b", "A\xFF" "B"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_lower(c.in), c.lower) << c.what;
    EXPECT_EQ(to_upper(c.in), c.upper) << c.what;
  }
}

TEST(Properties, AgreeWithTheCharacterDatabase) {
  struct Case {
    char32_t c;
    bool white, upper, lower, alpha, numeric, printable;
  };
  // Columns follow the Case fields: White_Space, Uppercase, Lowercase, Alphabetic, numeric,
  // printable. The unassigned, surrogate, private-use and U+110000 rows must be false in every
  // column.
  const Case cases[] = {
      {U' ', true, false, false, false, false, true},
      {U'\t', true, false, false, false, false, false},
      {0x85, true, false, false, false, false, false},     // NEL
      {0xA0, true, false, false, false, false, false},     // no-break space
      {0x3000, true, false, false, false, false, false},   // ideographic space
      {0x2028, true, false, false, false, false, false},   // line separator
      {0x200B, false, false, false, false, false, false},  // zero-width space: format, not White_Space
      {U'A', false, true, false, true, false, true},
      {0xDF, false, false, true, true, false, true},       // sharp s
      {0x2160, false, true, false, true, true, true},      // Roman numeral one: Nl, Uppercase
      {0x00BD, false, false, false, false, true, true},    // one half: No
      {0x0663, false, false, false, false, true, true},    // Arabic-Indic three: Nd
      {0x4E00, false, false, false, true, false, true},    // CJK ideograph
      {0x0378, false, false, false, false, false, false},  // unassigned
      {0x093C, false, false, false, false, false, false},  // nukta: a combining mark
      {0x0301, false, false, false, false, false, false},  // combining acute
      {0xE000, false, false, false, false, false, false},  // private use
      {0xD800, false, false, false, false, false, false},  // surrogate
      {0x1F600, false, false, false, false, false, true},  // emoji
      {0x110000, false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    // The EXPECTs below carry no message, so this trace adds the code point in hex to each failure
    // in this iteration.
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c.c));
    EXPECT_EQ(is_white_space(c.c), c.white);
    EXPECT_EQ(is_uppercase(c.c), c.upper);
    EXPECT_EQ(is_lowercase(c.c), c.lower);
    EXPECT_EQ(is_alphabetic(c.c), c.alpha);
    EXPECT_EQ(is_numeric(c.c), c.numeric);
    // No column of its own: is_alphanumeric must stay the plain OR of the two columns it is built
    // from.
    EXPECT_EQ(is_alphanumeric(c.c), c.alpha || c.numeric);
    EXPECT_EQ(is_printable(c.c), c.printable);
  }
}

TEST(Properties, GeneralCategoryShortNames) {
  const std::pair<char32_t, std::string_view> cases[] = {
      {U'A', "Lu"}, {0x01C5, "Lt"}, {0x0663, "Nd"}, {0x3000, "Zs"}, {0x093C, "Mn"},
      {0x0378, "Cn"}, {U'-', "Pd"}, {0x20AC, "Sc"}, {0x110000, "Cn"},
  };
  for (const auto& [c, name] : cases) EXPECT_EQ(general_category(c), name) << std::hex << static_cast<unsigned>(c);
}

TEST(Trim, StopsAtTheFirstCharacterThatIsNotWhiteSpace) {
  struct Case {
    std::string_view in, both, start;
  };
  // Columns: input, trim of both ends, trim of the start only. A lone 0x85 byte is ill-formed
  // rather than U+0085, so nothing is trimmed. In the last row the end trim steps back over three
  // continuation bytes to the lead of U+2003. That sequence ends one byte short of the end, so the
  // stray 0x80 keeps the space.
  const Case cases[] = {
      {"", "", ""},
      {" \t\n", "", ""},
      {"  a b  ", "a b", "a b  "},
      {"\u3000\u00A0x\u2003\u0085", "x", "x\u2003\u0085"},
      {"\u200Bx\u200B", "\u200Bx\u200B", "\u200Bx\u200B"},  // zero-width space stays
      {"\xE2\x80", "\xE2\x80", "\xE2\x80"},                 // truncated sequence
      {" \xFF ", "\xFF", "\xFF "},                          // stray byte between blanks
      {"\x85", "\x85", "\x85"},                             // lone continuation byte, not U+0085
      {"x\xC2\x85", "x", "x\xC2\x85"},                      // U+0085 proper
      {"x\xE2\x80\x83\x80", "x\xE2\x80\x83\x80", "x\xE2\x80\x83\x80"},  // stray continuation after U+2003
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim_white_space(c.in), c.both) << c.in;
    EXPECT_EQ(trim_start_white_space(c.in), c.start) << c.in;
  }
}

}  // namespace
}  // namespace unicode
