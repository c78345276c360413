// The fast tokenizer held to expat: on every input it reads to the end, expat must accept the input and report the
// same events; on every input expat refuses, it must give up. The RDF/XML reader's two ways through a document are
// held to each other the same way, on the W3C suite and the OWL test documents.
#include "rdf/xml_tokenizer.hpp"

#include <expat.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "rdf/rdfxml_parser.hpp"
#include "rdf/rdfxml_paths.hpp"

namespace {

using Events = std::vector<std::string>;

// Adjacent text is joined: both sources may split a run of text anywhere.
void add_text(Events& out, std::string_view s) {
  // Text joins the previous event only when that event is also text, so a comment or tag between
  // two runs keeps them apart: "a<!--c-->b" stays three events, while two expat callbacks for "a"
  // and "b" become one "text:ab".
  if (!out.empty() && out.back().starts_with("text:")) {
    out.back().append(s);
  } else {
    out.push_back("text:" + std::string(s));
  }
}

// Attributes keep the order they are given in, and each value is bracketed so empty values and
// values with spaces stay visible; for name "r" and the pair (a, 1) the event is "<r a=[1]>".
// Events are compared as strings, so both sources must list attributes in the same order.
std::string start_event(std::string_view name, const std::vector<std::pair<std::string, std::string>>& atts) {
  std::string e = "<" + std::string(name);
  for (const auto& [n, v] : atts) e += " " + n + "=[" + v + "]";
  return e + ">";
}

// The events expat reports, or nothing when it refuses the input.
std::optional<Events> expat_events(std::string_view text) {
  // Out is the user data passed to every handler; the lambdas capture nothing, so they convert to
  // the plain function pointers expat takes, and they reach the events only through this pointer.
  struct Out {
    Events events;
  } out;
  // A null encoding lets expat go by the declaration or byte-order mark, and without namespace
  // processing names keep their prefixes as written, such as "p:r", as the tokenizer's names do.
  XML_Parser p = XML_ParserCreate(nullptr);
  XML_SetUserData(p, &out);
  XML_SetElementHandler(
      p,
      [](void* u, const XML_Char* name, const XML_Char** atts) {
        std::vector<std::pair<std::string, std::string>> a;
        // expat passes attributes as a null-terminated array of alternating names and values,
        // hence the step of two.
        for (; *atts != nullptr; atts += 2) a.emplace_back(atts[0], atts[1]);
        static_cast<Out*>(u)->events.push_back(start_event(name, a));
      },
      [](void* u, const XML_Char* name) { static_cast<Out*>(u)->events.push_back("</" + std::string(name) + ">"); });
  // The data is not null-terminated, so the view must take len; expat may split one run of text
  // across several calls, which add_text joins.
  XML_SetCharacterDataHandler(p, [](void* u, const XML_Char* s, int len) {
    add_text(static_cast<Out*>(u)->events, std::string_view(s, static_cast<std::size_t>(len)));
  });
  XML_SetCommentHandler(p, [](void* u, const XML_Char* data) {
    static_cast<Out*>(u)->events.push_back("comment:" + std::string(data));
  });
  // The whole text goes in one call marked final, so expat also checks the end of the document,
  // such as an unclosed root.
  const bool ok = XML_Parse(p, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
  // The parser is freed before the early return, so a refused input does not keep it; any events
  // gathered before the error are dropped.
  XML_ParserFree(p);
  if (!ok) return std::nullopt;
  return out.events;
}

// The tokens of the fast tokenizer, or nothing when it gives up.
std::optional<Events> fast_events(std::string_view text) {
  rdf::XmlTokenizer tokens(text);
  Events out;
  for (;;) {
    // Each token becomes the same event string expat_events builds, so equal vectors mean the two
    // sources reported the same events.
    switch (tokens.next()) {
      case rdf::XmlToken::StartElement: {
        std::vector<std::pair<std::string, std::string>> a;
        for (const rdf::XmlAttribute& x : tokens.attributes()) a.emplace_back(x.name, x.value);
        out.push_back(start_event(tokens.name(), a));
        break;
      }
      case rdf::XmlToken::EndElement: out.push_back("</" + std::string(tokens.name()) + ">"); break;
      // Text goes through add_text here too, so a run the tokenizer splits, for example at a
      // reference or a CDATA section, compares equal to expat's joined run.
      case rdf::XmlToken::Text: add_text(out, tokens.text()); break;
      case rdf::XmlToken::Comment: out.push_back("comment:" + std::string(tokens.text())); break;
      // GiveUp yields no events at all, which the tests read as either a refusal or input left to
      // expat.
      case rdf::XmlToken::End: return out;
      case rdf::XmlToken::GiveUp: return std::nullopt;
    }
  }
}

// Each case names the one outcome it expects; the test checks both readers against it.
enum class Road {
  Fast,     // read by the tokenizer, with expat's events
  Refused,  // not well-formed: expat refuses, the tokenizer gives up
  LeftOver  // well-formed, but left to expat
};

struct Case {
  const char* name;
  std::string input;
  Road road;
};

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The body sits inside a root element, so only what the body itself holds decides whether the
// document is well-formed.
std::string wrap(const std::string& body) { return "<r>" + body + "</r>"; }

// A start tag with attributes a0 ... a<n-1>, and a<repeat> once more at the end.
std::string many_attributes(int n, int repeat = -1) {
  // many_attributes(2, 0) gives "<r a0='0' a1='1' a0='x'/>"; with 100 attributes and repeat 3, the
  // duplicate of a3 comes 97 attributes after the first one.
  std::string tag = "<r";
  for (int i = 0; i < n; ++i) tag += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
  if (repeat >= 0) tag += " a" + std::to_string(repeat) + "='x'";
  return tag + "/>";
}

std::vector<Case> cases() {
  using enum Road;
  // For the expansion case, ten references to a ten-character entity expand to 100 characters,
  // while the whole document is 76 bytes long.
  return {
      // the XML declaration, byte-order mark and prolog
      {"declaration", "<?xml version='1.0' encoding='utf-8' standalone=\"no\"?>\n<r/>", Fast},
      {"declaration, version only", "<?xml version=\"1.0\"?><r/>", Fast},
      {"byte-order mark", "\xEF\xBB\xBF<?xml version='1.0'?><r/>", Fast},
      {"declaration not at the start", " <?xml version='1.0'?><r/>", Refused},
      {"declaration without version", "<?xml encoding='UTF-8'?><r/>", Refused},
      {"declaration with a stray word", "<?xml version='1.0' foo='x'?><r/>", Refused},
      {"declaration, standalone before encoding", "<?xml version='1.0' standalone='yes' encoding='UTF-8'?><r/>",
       Refused},
      {"declaration, version 1.1", "<?xml version='1.1'?><r/>", LeftOver},
      {"encoding other than UTF-8", "<?xml version='1.0' encoding='ISO-8859-1'?><r>caf\xE9</r>", LeftOver},
      {"comments around the root", "<!-- a -->\n<r/>\n<!-- b -->\n", Fast},
      {"DOCTYPE with entities", "<!DOCTYPE r [\n <!ENTITY e 'x'>\n <!ENTITY f \"a\tb\nc'\xC3\xA9\">]>\n"
                                "<r a='&e;&f;'>&e;&f;&e;</r>", Fast},
      {"DOCTYPE without internal subset", "<!DOCTYPE r><r/>", Fast},
      {"DOCTYPE with an external subset", "<!DOCTYPE r SYSTEM 'r.dtd'><r/>", LeftOver},
      {"entity whose value holds a reference", "<!DOCTYPE r [<!ENTITY e '&#65;'>]><r>&e;</r>", LeftOver},
      {"parameter entity", "<!DOCTYPE r [<!ENTITY % e 'x'>]><r/>", LeftOver},
      {"entity declared twice", "<!DOCTYPE r [<!ENTITY e 'x'><!ENTITY e 'y'>]><r>&e;</r>", LeftOver},
      {"attribute list declaration", "<!DOCTYPE r [<!ATTLIST r a CDATA 'd'>]><r/>", LeftOver},
      {"comment in the DOCTYPE", "<!DOCTYPE r [<!-- c --><!ENTITY e 'x'>]><r>&e;</r>", LeftOver},
      {"entities expanding beyond the document's size",
       "<!DOCTYPE r [<!ENTITY e '0123456789'>]><r>" + repeat("&e;", 10) + "</r>", LeftOver},
      {"undefined entity despite a DOCTYPE", "<!DOCTYPE r [<!ENTITY e 'x'>]><r>&f;</r>", Refused},
      {"DOCTYPE after the root", "<r/><!DOCTYPE r>", Refused},
      {"two DOCTYPEs", "<!DOCTYPE r><!DOCTYPE r><r/>", Refused},
      {"unclosed DOCTYPE", "<!DOCTYPE r [<!ENTITY e 'x'>", Refused},
      {"processing instruction", "<r><?pi data?></r>", LeftOver},
      {"empty document", "", Refused},
      {"text before the root", "x<r/>", Refused},
      {"two roots", "<r/><r/>", Refused},
      {"text after the root", "<r/>x", Refused},
      {"unclosed root", "<r><a></a>", Refused},
      // tags and names
      {"nested and empty elements", "<r><a><b/></a><c x='1'/></r>", Fast},
      {"names with colons, dots, dashes", "<p:r xmlns:p='http://e/'><p:a.b-c_1/></p:r>", Fast},
      {"space in tags", "<r  a = '1'\n\tb=\"2\" ><a /></r >", Fast},
      {"end tag mismatch", "<r><a></b></r>", Refused},
      {"name starting with a digit", "<r><1a/></r>", Refused},
      {"name beyond ASCII", "<r><caf\xC3\xA9/></r>", LeftOver},
      {"attributes without space between", "<r a='1'b='2'/>", Refused},
      {"attribute without value", "<r a/>", Refused},
      {"attribute repeated", "<r a='1' a='2'/>", Refused},
      {"same local name, other prefix", "<r p:a='1' q:a='2'/>", Fast},
      {"many attributes", many_attributes(100), Fast},
      {"attribute repeated among many", many_attributes(100, 3), Refused},
      {"space between '<' and the name", "< r/>", Refused},
      // attribute values
      {"references in values", "<r a='&lt;&gt;&amp;&quot;&apos;&#65;&#x42;&#x1F600;'/>", Fast},
      {"white space in values", "<r a='x\ty\nz\r\nw\rv'/>", Fast},
      {"white space by reference stays", "<r a='&#9;&#10;&#13;'/>", Fast},
      {"other quote inside a value", "<r a=\"it's\" b='say \"x\"'/>", Fast},
      {"'<' in a value", "<r a='a<b'/>", Refused},
      {"undefined entity", "<r a='&nbsp;'/>", Refused},
      {"reference to a non-character", "<r a='&#0;'/>", Refused},
      {"reference beyond Unicode", "<r a='&#x110000;'/>", Refused},
      {"reference to a surrogate", "<r a='&#xD800;'/>", Refused},
      {"reference without ';'", "<r a='&amp'/>", Refused},
      {"control character in a value", "<r a='\x01'/>", Refused},
      {"UTF-8 in a value", "<r a='caf\xC3\xA9 \xF0\x9F\x98\x80'/>", Fast},
      {"truncated UTF-8 in a value", "<r a='caf\xC3'/>", Refused},
      // character data
      {"text with references", wrap("a &lt; b &amp;&#x20AC;&#8364;"), Fast},
      {"line ends", wrap("a\r\nb\rc\n\r\n"), Fast},
      {"'>' and ']' in text", wrap("a > b ] c ]] d"), Fast},
      {"']]>' in text", wrap("a ]]> b"), Refused},
      {"CDATA", wrap("x<![CDATA[<a>&amp;]]]]>y"), Fast},
      {"CDATA outside the root", "<![CDATA[x]]><r/>", Refused},
      {"unclosed CDATA", wrap("<![CDATA[x"), Refused},
      {"comment in content", wrap("a<!-- b - c -->d"), Fast},
      {"line ends in comments and CDATA", "<!--\r\n-->" + wrap("<!-- a\r\nb\rc -->x<![CDATA[d\r\ne\r]]>"), Fast},
      {"'--' in a comment", wrap("<!-- a -- b -->"), Refused},
      {"comment ending in '-'", wrap("<!-- a --->"), Refused},
      {"UTF-8 in text", wrap("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"), Fast},
      {"overlong UTF-8", wrap("\xC0\xAF"), Refused},
      {"UTF-8 surrogate", wrap("\xED\xA0\x80"), Refused},
      {"U+FFFE", wrap("\xEF\xBF\xBE"), Refused},
      {"lone continuation byte", wrap("a\x80"), Refused},
      {"control character in text", wrap("a\x0B"), Refused},
      {"DEL and C1 controls in text", wrap("a\x7F\xC2\x80\xC2\x9F"), Fast},
      {"NUL in text", wrap(std::string("a\0b", 3)), Refused},
  };
}

// In the Fast branch the asserts come before the dereferences, since dereferencing an empty
// optional is undefined; Refused needs both readers to fail, and LeftOver needs expat to read what
// the tokenizer gives up on.
TEST(XmlTokenizer, AgreesWithExpatOrGivesUp) {
  for (const Case& c : cases()) {
    const std::optional<Events> expected = expat_events(c.input);
    const std::optional<Events> got = fast_events(c.input);
    switch (c.road) {
      case Road::Fast:
        ASSERT_TRUE(expected) << c.name;
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(*got, *expected) << c.name;
        break;
      case Road::Refused:
        EXPECT_FALSE(expected) << c.name;
        EXPECT_FALSE(got) << c.name;
        break;
      case Road::LeftOver:
        EXPECT_TRUE(expected) << c.name;
        EXPECT_FALSE(got) << c.name;
        break;
    }
  }
}

// Binary mode keeps the bytes as written, CR LF included; a file that cannot be opened yields an
// empty string.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Directory iteration order is unspecified; sorting fixes the order in which files consume the
// shared random generator, so a seed damages the same files the same way on every run.
std::vector<std::filesystem::path> rdf_xml_files() {
  std::vector<std::filesystem::path> out;
  for (const char* dir : {"/w3c/rdf-xml", "/owl2-wg"}) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(TAVORO_CORPUS_DIR + std::string(dir))) {
      if (e.is_regular_file() && e.path().extension() == ".rdf") out.push_back(e.path());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Damage of the kinds that reach the tokenizer's own checks: markup, references, line ends, bytes beyond ASCII.
std::string damage(const std::string& original, std::mt19937& rng) {
  // An insertion uses a whole piece, while an overwrite uses only its first byte, so "<!--"
  // overwrites as '<' and the one-character string of NUL writes a NUL byte.
  static const std::vector<std::string> pieces = {
      "<", ">", "&", ";", "'", "\"", "=", "/", "]]>", "<!--", "-->", "--", "<![CDATA[", "&#", "&#x", "&amp;",
      "&#0;", "&#x10FFFF;", "\r", "\r\n", "\t", "\xC3", "\xA9", "\xC3\xA9", "\xEF\xBF\xBF", "\xED\xA0\x80",
      std::string(1, '\0'), "\x01", "<?x y?>", "<!DOCTYPE r>", "<!ENTITY e 'x'>", "&e;", "%", "[", "]", " ",
      ":", "a",
  };
  std::string s = original;
  // One to three edits: each inserts a piece, erases 1 to 8 bytes (erase stops at the end of the
  // string), or overwrites one byte.
  const int n = 1 + static_cast<int>(rng() % 3);
  for (int k = 0; k < n; ++k) {
    // The position may equal the size, which is valid for insert and erase (an insert appends) but
    // not for indexing, hence the check in the overwrite branch.
    const std::size_t at = std::uniform_int_distribution<std::size_t>(0, s.size())(rng);
    switch (rng() % 3) {
      case 0: s.insert(at, pieces[rng() % pieces.size()]); break;
      case 1: s.erase(at, 1 + rng() % 8); break;
      default: if (at < s.size()) s[at] = pieces[rng() % pieces.size()][0]; break;
    }
  }
  return s;
}

// The undamaged file is compared only when the tokenizer reads it. A damaged copy the tokenizer
// gives up on is skipped, since giving up is always allowed; a copy it reads must be read by expat
// with the same events.
TEST(XmlTokenizer, AgreesWithExpatOnDamagedDocuments) {
  std::mt19937 rng(20261216);
  std::size_t read_fast = 0;
  for (const auto& path : rdf_xml_files()) {
    const std::string text = read_file(path);
    const std::optional<Events> expected = expat_events(text);
    const std::optional<Events> got = fast_events(text);
    if (got) {
      ASSERT_TRUE(expected) << path;
      EXPECT_EQ(*got, *expected) << path;
    }
    for (int round = 0; round < 20; ++round) {
      const std::string damaged = damage(text, rng);
      const std::optional<Events> fast = fast_events(damaged);
      if (!fast) continue;
      ++read_fast;
      const std::optional<Events> reference = expat_events(damaged);
      ASSERT_TRUE(reference) << path << ": the tokenizer read a document expat refuses:\n" << damaged;
      ASSERT_EQ(*fast, *reference) << path << ":\n" << damaged;
    }
  }
  EXPECT_GT(read_fast, 0u);  // the damage must leave some documents readable, or nothing was compared
}

// Triples handed over before the fast way stopped are still returned, and completed says whether
// it reached the end.
std::vector<rdf::RdfTriple> collect_fast(std::string_view text, std::string_view base, bool& completed) {
  std::vector<rdf::RdfTriple> out;
  completed = rdf::detail::parse_rdf_xml_fast(text, base, [&](const rdf::RdfTriple& t) { out.push_back(t); });
  return out;
}

struct ExpatRun {
  std::vector<rdf::RdfTriple> triples;
  std::optional<std::string> error;
};

// The error is kept as its display string, so runs compare with plain equality; an empty optional
// means the document was read without error.
ExpatRun collect_expat(std::string_view text, std::string_view base) {
  ExpatRun run;
  auto r = rdf::detail::parse_rdf_xml_expat(text, base, [&](const rdf::RdfTriple& t) { run.triples.push_back(t); });
  if (!r) run.error = r.error().display();
  return run;
}

// Same as collect_expat, but through the public entry point, whose triples and error
// expect_same_triples holds to expat's.
ExpatRun collect_public(std::string_view text, std::string_view base) {
  ExpatRun run;
  auto r = rdf::parse_rdf_xml(text, base, [&](const rdf::RdfTriple& t) { run.triples.push_back(t); });
  if (!r) run.error = r.error().display();
  return run;
}

// The triples of the fast way, when it reads the whole document, are expat's, in the same order with the same
// blank-node labels; when it stops early, they begin expat's; and the reader as a whole gives expat's triples and
// error, each triple once.
void expect_same_triples(const std::string& what, std::string_view text, std::string_view base) {
  bool completed = false;
  const std::vector<rdf::RdfTriple> fast = collect_fast(text, base, completed);
  const ExpatRun reference = collect_expat(text, base);
  // When the fast way finished, expat must report no error and give identical triples in order;
  // otherwise the fast way's triples must begin expat's, so 2 fast triples against 5 from expat
  // checks only the first two.
  if (completed) {
    EXPECT_FALSE(reference.error) << what << ": " << *reference.error;
    EXPECT_EQ(fast, reference.triples) << what;
  } else {
    // This assert guards the comparison below, which reads as many of expat's triples as the fast
    // way has and would run past the end of a shorter list.
    ASSERT_LE(fast.size(), reference.triples.size()) << what;
    EXPECT_TRUE(std::equal(fast.begin(), fast.end(), reference.triples.begin())) << what;
  }
  // Whichever way the public reader takes, its triples must equal expat's, with no triple repeated
  // after a handover, and its error text must match too.
  const ExpatRun whole = collect_public(text, base);
  EXPECT_EQ(whole.triples, reference.triples) << what;
  EXPECT_EQ(whole.error, reference.error) << what;
}

TEST(RdfXmlPaths, SameTriplesOnTheTestSuites) {
  for (const auto& path : rdf_xml_files()) {
    // Each document gets its own base built from its file name, and the same base goes to every
    // reader, so relative IRIs resolve the same way in each.
    expect_same_triples(path.string(), read_file(path), "http://example.org/base/" + path.filename().string());
  }
}

TEST(RdfXmlPaths, SameTriplesAndErrorsOnDamagedDocuments) {
  std::mt19937 rng(1216);
  for (const auto& path : rdf_xml_files()) {
    const std::string text = read_file(path);
    for (int round = 0; round < 10; ++round) {
      const std::string damaged = damage(text, rng);
      expect_same_triples(path.string() + ":\n" + damaged, damaged, "http://example.org/base");
      // Stops at the first failure, since every failure message carries a whole damaged document.
      if (testing::Test::HasFailure()) return;
    }
  }
}

// Ontologies as editors write them, with their own and with Windows line ends, are read by the fast way to the end.
TEST(RdfXmlPaths, SameTriplesOnOntologies) {
  for (const char* file : {"bfo-core.owl", "iao.owl", "obi-edit.owl", "pato-base.owl", "pizza.owl", "ro.owl"}) {
    const std::string text = read_file(TAVORO_CORPUS_DIR "/ontologies/" + std::string(file));
    std::string crlf;
    // Each '\n' gets a '\r' before it, so "a\nb" becomes "a\r\nb".
    for (char c : text) {
      if (c == '\n') crlf.push_back('\r');
      crlf.push_back(c);
    }
    const std::string* versions[] = {&text, &crlf};
    for (const std::string* t : versions) {
      const std::string what = std::string(file) + (t == &crlf ? " (CRLF)" : "");
      bool completed = false;
      // completed is checked on its own, because expect_same_triples also accepts a fast way that
      // stops early.
      collect_fast(*t, "http://example.org/base", completed);
      EXPECT_TRUE(completed) << what;
      expect_same_triples(what, *t, "http://example.org/base");
    }
  }
}

const std::string kHead =
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' xmlns:ex='http://e/'>";
// The root carries the rdf and ex namespaces, so each body needs only its top-level elements.
std::string doc(const std::string& body) { return kHead + body + "</rdf:RDF>"; }

// Documents on which the fast way stops after handing over triples: expat takes over without repeating them, and
// errors keep expat's messages and positions.
TEST(RdfXmlPaths, FallingBackHandsOverEachTripleOnce) {
  // Gives two triples: a literal for ex:p from the attribute and a blank-node object for ex:q,
  // whose label must come out the same both ways.
  const std::string two = "<rdf:Description rdf:about='http://e/a' ex:p='1'><ex:q rdf:nodeID='n'/></rdf:Description>";
  const struct {
    const char* name;
    std::string input;
    const char* error;  // nullptr: read without error
  } cases[] = {
      {"processing instruction after triples", doc(two + "<?pi x?>" + two), nullptr},
      {"name beyond ASCII after triples", doc(two + "<ex:caf\xC3\xA9 rdf:about='http://e/c'/>" + two), nullptr},
      {"processing instruction in a literal",
       doc(two + "<rdf:Description><ex:l rdf:parseType='Literal'><?pi a?></ex:l></rdf:Description>"), nullptr},
      {"XML error after triples", doc(two + "\n<rdf:Description>\n <ex:p>x</ex:q>"),
       "Parsing Error: not well-formed XML: mismatched tag (line 3, column 11)"},
      {"RDF error after triples", doc(two + "\n<rdf:Description>\n  <rdf:ID/>\n</rdf:Description>"),
       "Parsing Error: rdf:ID is not allowed as a property element (line 3, column 3)"},
      {"RDF error in an element that gave triples",
       doc(two + "<ex:T rdf:about='http://e/t'><ex:p rdf:resource='http://e/x'>text</ex:p></ex:T>"),
       "Parsing Error: text is not allowed here (line 1, column 237)"},
  };
  for (const auto& c : cases) {
    // completed starts true, so the check below shows that collect_fast set it to false rather
    // than leaving it untouched.
    bool completed = true;
    // Requiring triples before the stop means each case tests a handover in the middle of a
    // document, not a fallback before any triple is handed over.
    EXPECT_FALSE(collect_fast(c.input, "http://e/doc", completed).empty()) << c.name;
    EXPECT_FALSE(completed) << c.name;
    expect_same_triples(c.name, c.input, "http://e/doc");
    const ExpatRun whole = collect_public(c.input, "http://e/doc");
    EXPECT_EQ(whole.error.value_or(""), c.error == nullptr ? "" : c.error) << c.name;
  }
}

}  // namespace
