// Exact XSD numbers and Unicode text in expressions: each case one expression and the term it must give.
#include <gtest/gtest.h>

#include <string>

#include "sparql/sparql.hpp"
#include "sparql/xsd_decimal.hpp"
#include "sparql/xsd_integer.hpp"

namespace {

using sparql::detail::Decimal;
using sparql::detail::Integer;

std::string shorten(std::string s) {
  const std::string xsd = "^^<http://www.w3.org/2001/XMLSchema#";
  if (auto at = s.find(xsd); at != std::string::npos) s = s.substr(0, at) + "^^xsd:" + s.substr(at + xsd.size(), s.size() - at - xsd.size() - 1);
  return s;
}

// Every query here has an empty or VALUES-only pattern, so the empty store a fresh fixture gets
// for each test never supplies data.
class SparqlExpressions : public testing::Test {
 protected:
  void SetUp() override { store_ = std::move(*sparql::new_memory_store()); }

  // The value of ?v in the one solution of `query`, as N-Triples text with xsd: shortened, or "unbound".
  std::string value(const std::string& query) {
    // The prefix lets cases write xsd: casts. Parse and evaluation failures come back as text, so
    // they show up in the EXPECT_EQ mismatch message instead of stopping the test.
    auto q = sparql::parse_sparql_query("PREFIX xsd: <http://www.w3.org/2001/XMLSchema#>\n" + query);
    if (!q) return "parse error: " + q.error().message;
    auto r = sparql::evaluate_query(*store_, *q);
    if (!r) return "error: " + r.error().message;
    // Any row count other than one is reported, so the [0] below is only read when exactly one
    // solution exists.
    if (r->solutions.size() != 1) return "solutions: " + std::to_string(r->solutions.size());
    // Index 0 is the first projected variable, which is ?v in every query these tests build.
    const auto& v = r->solutions[0]->values[0];
    return v ? shorten(sparql::rdf_term_text(*v)) : "unbound";
  }

  // An empty group pattern yields one solution, and an expression error leaves ?v unbound instead
  // of failing the query. So each "unbound" expectation below marks an error such as overflow,
  // division by zero or a value out of range.
  std::string expression(const std::string& expr) { return value("SELECT (" + expr + " AS ?v) {}"); }

  std::unique_ptr<sparql::MemoryStore> store_;
};

// Integer results stay xsd:integer until they leave the range, and then they are errors, never
// decimals or doubles. Decimal division keeps 18 fractional digits, and operands of different
// numeric types promote to the wider type.
TEST_F(SparqlExpressions, ArithmeticIsExactForIntegersAndDecimals) {
  struct Case {
    const char* expr;
    const char* expected;
  };
  const Case cases[] = {
      // Beyond 2^53, where a double would round.
      {"12345678901234567.5 + 1", R"("12345678901234568.5"^^xsd:decimal)"},
      {"9007199254740993.25 * 2", R"("18014398509481986.5"^^xsd:decimal)"},
      {"123456789.123456789 * 987654321.987654321", R"("121932631356500531.347203169112635269"^^xsd:decimal)"},
      {"0.1 + 0.2", R"("0.3"^^xsd:decimal)"},
      {"0.1 + 0.2 = 0.3", R"("true"^^xsd:boolean)"},
      {"-0.000000001 * 0.000000001", R"("-0.000000000000000001"^^xsd:decimal)"},
      {"99999999999999999999 + 0.5", R"("99999999999999999999.5"^^xsd:decimal)"},
      {"9007199254740993 = 9007199254740992.0", R"("false"^^xsd:boolean)"},
      {"9007199254740993 > 9007199254740992", R"("true"^^xsd:boolean)"},
      // Integers stay integers; an overflow is an error, never a change of type.
      {"9223372036854775807 + 1", R"("9223372036854775808"^^xsd:integer)"},
      {"10000000000000000000 * 10000000000000000000", R"("100000000000000000000000000000000000000"^^xsd:integer)"},
      {"170141183460469231731687303715884105727 + 1", "unbound"},
      {"100000000000000000000 * 10000000000000000000", "unbound"},
      {"-170141183460469231731687303715884105727 - 1", "unbound"},
      {"xsd:integer(\"1000000000000000000000000000000000000000\")", "unbound"},
      {"170141183460469231.0 * 10000", "unbound"},  // beyond the decimal range
      // Division gives a decimal with 18 fractional digits.
      {"1 / 3", R"("0.333333333333333333"^^xsd:decimal)"},
      {"10 / 4", R"("2.5"^^xsd:decimal)"},
      {"2 / 0.5", R"("4"^^xsd:decimal)"},
      {"-7 / 2", R"("-3.5"^^xsd:decimal)"},
      {"1.5 / 0.000000007", R"("214285714.285714285714285714"^^xsd:decimal)"},
      {"100000000000000000000 / 0.001", "unbound"},
      {"1.0 / 0", "unbound"},
      {"1 / 0.0", "unbound"},
      // Promotion: integer -> decimal -> float -> double.
      {"1 + 2.5", R"("3.5"^^xsd:decimal)"},
      {"1 + 1e0", R"("2.0E0"^^xsd:double)"},
      {"1.5 + xsd:float(\"0.1\")", R"("1.6E0"^^xsd:float)"},
      {"xsd:float(\"0.1\") * xsd:double(\"2\")", R"("2.0000000298023224E-1"^^xsd:double)"},
      {"1.5e0 / 0", R"("INF"^^xsd:double)"},
      // Casts and functions on decimals.
      {"xsd:decimal(0.1e0)", R"("0.1"^^xsd:decimal)"},
      {"xsd:decimal(\"-007.50\")", R"("-7.5"^^xsd:decimal)"},
      {"xsd:integer(12345678901234567890.9)", R"("12345678901234567890"^^xsd:integer)"},
      {"xsd:integer(-2.9e0)", R"("-2"^^xsd:integer)"},
      {"xsd:decimal(1e300)", "unbound"},
      {"xsd:long(9223372036854775808)", "unbound"},
      {"xsd:unsignedLong(18446744073709551615)", R"("18446744073709551615"^^xsd:unsignedLong)"},
      {"STR(1.50)", R"("1.50")"},  // the lexical form as written
      {"xsd:string(1.50)", R"("1.5")"},
      {"STR(12345678901234567890123)", R"("12345678901234567890123")"},
      {"-(0.5)", R"("-0.5"^^xsd:decimal)"},
      {"ROUND(2.5)", R"("3"^^xsd:decimal)"},
      {"ROUND(-2.5)", R"("-2"^^xsd:decimal)"},
      {"FLOOR(-1.5)", R"("-2"^^xsd:decimal)"},
      {"CEIL(1.000000000000000001)", R"("2"^^xsd:decimal)"},
      {"ABS(-12345678901234567.25)", R"("12345678901234567.25"^^xsd:decimal)"},
  };
  // Streaming c.expr into the failure names the case that differed, since one loop covers them
  // all.
  for (const auto& c : cases) EXPECT_EQ(expression(c.expr), c.expected) << c.expr;
}

TEST_F(SparqlExpressions, AggregatesKeepExactness) {
  // The sum 10 stays exact, and its division by the count 3 gives 18 fractional digits, as "1 / 3"
  // does in the arithmetic cases.
  EXPECT_EQ(value("SELECT (AVG(?x) AS ?v) { VALUES ?x { 1 2 7 } }"), R"("3.333333333333333333"^^xsd:decimal)");
  EXPECT_EQ(value("SELECT (SUM(?x) AS ?v) { VALUES ?x { 9007199254740993.5 9007199254740993.25 } }"),
            R"("18014398509481986.75"^^xsd:decimal)");
  // The sum overflows the integer range, so the aggregate is an error and ?v unbound, like the "+
  // 1" overflow case above.
  EXPECT_EQ(value("SELECT (SUM(?x) AS ?v) { VALUES ?x { 170141183460469231731687303715884105727 1 } }"), "unbound");
}

// Cases cover mappings where one character becomes two, where a lowercase form depends on the
// letter's place in the word, and where case pairs lie outside Latin. Language tags are compared
// ignoring non-ASCII case too, and an empty tag does not match "*".
TEST_F(SparqlExpressions, CaseMappingAndLanguageRangesUseFullUnicode) {
  struct Case {
    const char* expr;
    const char* expected;
  };
  const Case cases[] = {
      {"UCASE(\"stra\u00dfe\"@de)", "\"STRASSE\"@de"},
      {"LCASE(\"\u0130stanbul\")", "\"i\u0307stanbul\""},
      {"LCASE(\"\u039f\u0394\u039f\u03a3 \u03a3\")", "\"\u03bf\u03b4\u03bf\u03c2 \u03c3\""},
      {"UCASE(\"\u03bf\u03b4\u03bf\u03c2\")", "\"\u039f\u0394\u039f\u03a3\""},
      {"LCASE(\"\u13a0\u13a1\")", "\"\uab70\uab71\""},
      {"UCASE(\"\uab70\uab71\")", "\"\u13a0\u13a1\""},
      {"LANGMATCHES(\"\u0395\u039b-gr\", \"\u03b5\u03bb\")", R"("true"^^xsd:boolean)"},
      {"LANGMATCHES(\"\u00c5land\", \"\u00e5LAND\")", R"("true"^^xsd:boolean)"},
      {"LANGMATCHES(\"\u03b5\u03bb\u03bb\", \"\u03b5\u03bb\")", R"("false"^^xsd:boolean)"},
      {"LANGMATCHES(\"de-DE\", \"DE\")", R"("true"^^xsd:boolean)"},
      {"LANGMATCHES(\"\", \"*\")", R"("false"^^xsd:boolean)"},
  };
  for (const auto& c : cases) EXPECT_EQ(expression(c.expr), c.expected) << c.expr;
}

// Columns count from 1 at the first byte of the bad sequence; in the first case 25 ASCII
// characters come before it, giving column 26. The literal is split after the bad bytes because a
// \x escape would otherwise take the following 'b' as one more hex digit.
TEST(SparqlLexer, InvalidUtf8IsASyntaxErrorWithItsPosition) {
  struct Case {
    std::string query;
    const char* message;
  };
  const Case cases[] = {
      {"SELECT * { ?s <http://x/a\xC3\x28" "b> ?o }", "invalid UTF-8 at line 1, column 26"},
      {"PREFIX x: <http://x/>\nSELECT * { ?s x:a\xC3\x28" "b ?o }", "invalid UTF-8 at line 2, column 18"},
      {"SELECT * { ?s ?p \"\xED\xA0\x80\" }", "invalid UTF-8 at line 1, column 19"},  // a surrogate
      {"SELECT * {}\n# \xF8\x88\x80\x80\x80", "invalid UTF-8 at line 2, column 3"},       // even in a comment
  };
  for (const auto& c : cases) {
    auto q = sparql::parse_sparql_query(c.query);
    ASSERT_FALSE(q) << c.query;
    EXPECT_EQ(q.error().message, c.message);
  }
  // A well-formed multi-byte literal must still parse, so the check refuses only malformed
  // sequences.
  EXPECT_TRUE(sparql::parse_sparql_query("SELECT * { ?s ?p \"caf\xC3\xA9 \xF0\x9F\x98\x80\" }"));
}

// A decimal takes an optional sign and digits with at most one point, one side of which may be
// empty, and no exponent. The canonical form drops surplus zeros and the sign of zero. Fractional
// digits past the 18th are cut off, not rounded, and a value past the largest listed one is
// refused.
TEST(XsdDecimal, CanonicalFormsAndLimits) {
  struct Case {
    const char* lexical;
    const char* canonical;  // nullptr: not a decimal within range
  };
  const Case cases[] = {
      {"0", "0"},           {"-0.0", "0"},        {"+.5", "0.5"},   {"5.", "5"},
      {"00012.3400", "12.34"}, {"-1.000000000000000001", "-1.000000000000000001"},
      {"0.0000000000000000019", "0.000000000000000001"},  // cut off past 18 digits
      {"170141183460469231731.687303715884105727", "170141183460469231731.687303715884105727"},
      {"170141183460469231731.687303715884105728", nullptr},
      {"170141183460469231732", nullptr},
      {"", nullptr},        {".", nullptr},       {"1e3", nullptr}, {"-", nullptr}, {"1.2.3", nullptr},
  };
  for (const auto& c : cases) {
    auto d = Decimal::from_lexical(c.lexical);
    if (!c.canonical) {
      EXPECT_FALSE(d) << c.lexical;
      continue;
    }
    ASSERT_TRUE(d) << c.lexical;
    EXPECT_EQ(d->to_string(), c.canonical) << c.lexical;
  }
  // Products and quotients whose intermediate values need more than 128 bits.
  auto big = *Decimal::from_lexical("12345678901234567890.123456789");
  EXPECT_EQ(big.checked_mul(*Decimal::from_lexical("0.000000001"))->to_string(), "12345678901.234567890123456789");
  EXPECT_EQ(big.checked_div(*Decimal::from_lexical("1000000000"))->to_string(), "12345678901.234567890123456789");
  EXPECT_EQ(big.checked_div(big)->to_string(), "1");
  // The square of big is near 1.5e38, far past the roughly 1.7e20 top of the decimal range, so
  // checked_mul gives no value.
  EXPECT_FALSE(big.checked_mul(big));
  // Dividing by 0.01 gives about 1.2e21, again past the top of the decimal range.
  EXPECT_FALSE(big.checked_div(*Decimal::from_lexical("0.01")));
}

TEST(XsdInteger, LexicalFormsAndOverflow) {
  EXPECT_EQ(Integer::from_lexical("+0042")->to_string(), "42");
  EXPECT_EQ(Integer::from_lexical("-170141183460469231731687303715884105727")->to_string(),
            "-170141183460469231731687303715884105727");
  EXPECT_FALSE(Integer::from_lexical("170141183460469231731687303715884105728"));
  // The range is symmetric: the negative of the largest value parses, one below it does not.
  EXPECT_FALSE(Integer::from_lexical("-170141183460469231731687303715884105728"));  // kept symmetric
  EXPECT_FALSE(Integer::from_lexical("1.0"));
  EXPECT_FALSE(Integer::from_lexical("+"));
  // Each checked operation yields no value on overflow instead of wrapping, including on the
  // negative side through negated().
  const Integer max = Integer::from_raw(Integer::kMax);
  EXPECT_FALSE(max.checked_add(1));
  EXPECT_FALSE(max.negated().checked_sub(1));
  EXPECT_FALSE(max.checked_mul(-2));
  EXPECT_EQ(max.checked_sub(max)->to_string(), "0");
  // A double at the top of the range is refused, while -1e20, well inside it, converts digit for
  // digit.
  EXPECT_FALSE(Integer::from_double_truncated(1.7014118346046923e38));
  EXPECT_EQ(Integer::from_double_truncated(-1e20)->to_string(), "-100000000000000000000");
}

}  // namespace
