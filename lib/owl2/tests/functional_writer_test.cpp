// The saved-file layout of write_functional_syntax and the one-line text of render_component.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "functional_support.hpp"

namespace owl2 {
namespace {

// Fixture whose helpers all intern through one cache_, and the reads below use the same cache_, so
// the IRIs they build are interned there as well.
class FunctionalWriter : public ::testing::Test {
 protected:
  Iri iri(std::string_view text) { return make_iri(cache_, text); }
  Class cls(std::string_view text) { return Class{iri(text)}; }
  AnnotatedComponent declare(std::string_view text) { return {DeclareClass{cls(text)}, {}}; }

  // Indexes the set by kind and writes it with the given prefixes. A refusal by the writer fails
  // the test without stopping it, and whatever `out` holds is still returned.
  std::string write(const ComponentSet& set, const PrefixMapping& prefixes = {}) {
    std::string out;
    auto written = write_functional_syntax(index_components_by_kind(set), prefixes, out);
    EXPECT_TRUE(written);
    return out;
  }

  IriCache cache_;
};

TEST_F(FunctionalWriter, HeaderLines) {
  struct Case {
    const char* name;
    // An absent iri or version leaves that field of the OntologyID unset.
    std::optional<std::string> iri, version;
    bool with_id, with_declaration;
    const char* expected;
  } cases[] = {
      {"no ID, nothing else", {}, {}, false, false, "Ontology()\n"},
      {"anonymous ID", {}, {}, true, false, "Ontology()\n"},
      {"IRI only", "http://x.org/o", {}, true, false, "Ontology(<http://x.org/o>\n)\n"},
      {"IRI and version", "http://x.org/o", "http://x.org/o/2", true, true,
       "Ontology(<http://x.org/o> <http://x.org/o/2>\n    Declaration(Class(<http://x.org/A>))\n)\n"},
      {"no IRI: the first component continues the first line", {}, {}, true, true,
       "Ontology(    Declaration(Class(<http://x.org/A>))\n)\n"},
      {"a version without IRI is not written", {}, "http://x.org/o/2", true, true,
       "Ontology(    Declaration(Class(<http://x.org/A>))\n)\n"},
  };
  // Each case starts from a fresh set. A newline follows the header only when an ontology IRI is
  // written, so without one the first component's indentation lands right after "Ontology(".
  for (const auto& c : cases) {
    ComponentSet set;
    if (c.with_id) {
      OntologyID id;
      if (c.iri) id.iri = iri(*c.iri);
      if (c.version) id.version_iri = iri(*c.version);
      insert_component(set, {id, {}});
    }
    if (c.with_declaration) insert_component(set, declare("http://x.org/A"));
    EXPECT_EQ(write(set), c.expected) << c.name;
  }

  // A set left with an anonymous ID beside a named one is written with the named one.
  ComponentSet two;
  // Both IDs stay in the set side by side. The expected text shows that only the named one reaches
  // the header.
  insert_component(two, {OntologyID{}, {}});
  insert_component(two, {OntologyID{iri("http://x.org/o"), {}}, {}});
  EXPECT_EQ(write(two), "Ontology(<http://x.org/o>\n)\n");
}

TEST_F(FunctionalWriter, PrefixLinesAndAbbreviation) {
  // Prefix lines are written in the order the prefixes were added, not sorted by name.
  PrefixMapping prefixes;
  ASSERT_TRUE(add_named_prefix(prefixes, "long", "http://x.org/a/"));
  ASSERT_TRUE(add_named_prefix(prefixes, "", "http://x.org/"));
  ASSERT_TRUE(add_named_prefix(prefixes, "o", "http://other.org/"));
  ComponentSet set;
  insert_component(set, {OntologyID{iri("http://x.org/onto"), {}}, {}});
  insert_component(set, declare("http://x.org/a/B"));   // first matching prefix: long, not the empty one
  insert_component(set, declare("http://x.org/b/C#d"));  // a rest with '/' or '#' is no local name: in full
  insert_component(set, declare("http://x.org/f(g)"));  // as is one that would not read back
  // No prefix covers this IRI, so it is written in full. The expected lines are sorted by full IRI
  // text (elsewhere.org before x.org/a, x.org/b, x.org/f), not by their written form.
  insert_component(set, declare("http://elsewhere.org/E"));
  const std::string expected =
      "Prefix(long:=<http://x.org/a/>)\n"
      "Prefix(:=<http://x.org/>)\n"
      "Prefix(o:=<http://other.org/>)\n"
      "Ontology(:onto\n"
      "    Declaration(Class(<http://elsewhere.org/E>))\n"
      "    Declaration(Class(long:B))\n"
      "    Declaration(Class(<http://x.org/b/C#d>))\n"
      "    Declaration(Class(<http://x.org/f(g)>))\n"
      ")\n";
  std::string out = write(set, prefixes);
  EXPECT_EQ(out, expected);

  // What was written reads back as the same ontology and mapping.
  auto doc = read_functional_syntax(out, cache_);
  ASSERT_TRUE(doc) << doc.error().display();
  // The OntologyID written as ":onto" must read back to the same full IRI.
  EXPECT_EQ(doc->components, set);
  EXPECT_EQ(doc->prefixes, prefixes);

  // The first prefix in mapping order that leaves a local name: with the empty prefix first, "a/B" is none.
  PrefixMapping reordered;
  ASSERT_TRUE(add_named_prefix(reordered, "", "http://x.org/"));
  ASSERT_TRUE(add_named_prefix(reordered, "long", "http://x.org/a/"));
  EXPECT_EQ(render_component(declare("http://x.org/a/B"), reordered), "Declaration(Class(long:B))");
}

// Sections follow ComponentKind, each sorted by the structural order, with annotations first in a line.
TEST_F(FunctionalWriter, SectionsInKindOrderEachSorted) {
  // The empty prefix abbreviates the x.org names to ":A". The rdfs prefix abbreviates the label
  // property in every annotation.
  PrefixMapping prefixes;
  ASSERT_TRUE(add_named_prefix(prefixes, "", "http://x.org/"));
  ASSERT_TRUE(add_named_prefix(prefixes, "rdfs", "http://www.w3.org/2000/01/rdf-schema#"));
  AnnotationProperty label{iri("http://www.w3.org/2000/01/rdf-schema#label")};
  Annotation note{label, Literal{"note", "en", {}}, {}};

  ComponentSet set;
  insert_component(set, {SubClassOf{class_expr(cls("http://x.org/B")), class_expr(cls("http://x.org/A"))}, {}});
  // The annotation is written inside the axiom, ahead of both class operands. Within the
  // SubClassOf section this axiom comes before the plain one, as the expected text shows.
  insert_component(set, {SubClassOf{class_expr(cls("http://x.org/A")), class_expr(cls("http://x.org/B"))}, {note}});
  // In the written literal a double quote becomes \" and a backslash becomes \\.
  insert_component(set, {AnnotationAssertion{iri("http://x.org/A"), label, Literal{"a \"b\" \\", "", {}}}, {}});
  insert_component(set, declare("http://x.org/B"));
  insert_component(set, declare("http://x.org/A"));
  insert_component(set, {DeclareObjectProperty{ObjectProperty{iri("http://x.org/p")}}, {}});
  insert_component(set, {Import{iri("http://x.org/imported")}, {}});
  insert_component(set, {OntologyAnnotation{note}, {}});
  // A DocIRI produces no line anywhere in the expected output.
  insert_component(set, {DocIRI{iri("file:///tmp/x.ofn")}, {}});
  // A default Rule is written as DLSafeRule(Body() Head()).
  insert_component(set, {Rule{}, {}});
  // There is no OntologyID, so the ontology annotation follows "Ontology(" on the same line.
  const std::string expected =
      "Prefix(:=<http://x.org/>)\n"
      "Prefix(rdfs:=<http://www.w3.org/2000/01/rdf-schema#>)\n"
      "Ontology(    Annotation(rdfs:label \"note\"@en)\n"
      "    Import(:imported)\n"
      "    Declaration(Class(:A))\n"
      "    Declaration(Class(:B))\n"
      "    Declaration(ObjectProperty(:p))\n"
      "    SubClassOf(Annotation(rdfs:label \"note\"@en) :A :B)\n"
      "    SubClassOf(:B :A)\n"
      "    AnnotationAssertion(rdfs:label :A \"a \\\"b\\\" \\\\\")\n"
      "    DLSafeRule(Body() Head())\n"
      ")\n";
  EXPECT_EQ(write(set, prefixes), expected);
}

TEST_F(FunctionalWriter, LiteralsAndNumbers) {
  PrefixMapping prefixes;
  ASSERT_TRUE(add_named_prefix(prefixes, "xsd", "http://www.w3.org/2001/XMLSchema#"));
  // No prefix covers x.org, so the property and individual are written in full in every case.
  DataProperty d{iri("http://x.org/d")};
  NamedIndividual i{iri("http://x.org/i")};
  Datatype integer{iri("http://www.w3.org/2001/XMLSchema#integer")};
  struct Case {
    Literal literal;
    const char* expected;
  } cases[] = {
      {Literal{"plain", "", {}}, "\"plain\""},
      {Literal{"", "", {}}, "\"\""},
      {Literal{"chat", "fr", {}}, "\"chat\"@fr"},
      {Literal{"42", "", integer}, "\"42\"^^xsd:integer"},
      {Literal{"x", "", Datatype{iri("http://x.org/dt")}}, "\"x\"^^<http://x.org/dt>"},
      {Literal{"\"\\\n", "", {}}, "\"\\\"\\\\\n\""},
  };
  for (const auto& c : cases) {
    AnnotatedComponent a{DataPropertyAssertion{d, i, c.literal}, {}};
    EXPECT_EQ(render_component(a, prefixes),
              std::string("DataPropertyAssertion(<http://x.org/d> <http://x.org/i> ") + c.expected + ")");
  }
  // 4000000000 is above 2147483647, so it must be written as an unsigned value to appear
  // unchanged. The empty third field adds nothing after the property.
  ObjectExactCardinality card{4000000000u, ObjectProperty{iri("http://x.org/p")}, {}};
  EXPECT_EQ(render_component({SubClassOf{class_expr(cls("http://x.org/A")), ClassExpression{card}}, {}}, prefixes),
            "SubClassOf(<http://x.org/A> ObjectExactCardinality(4000000000 <http://x.org/p>))");

  // render_component_into appends to what the string holds.
  std::string out = "> ";
  render_component_into(out, declare("http://x.org/A"), prefixes);
  EXPECT_EQ(out, "> Declaration(Class(<http://x.org/A>))");
}

// Values that would not read back are refused, and the output is left as it was.
TEST_F(FunctionalWriter, UnwritableValuesAreRefused) {
  // For the first four cases the prefix is valid and the component is at fault. For the last two
  // the component is valid and the prefix is at fault.
  AnnotationProperty label{iri("http://x.org/label")};
  struct Case {
    const char* name;
    AnnotatedComponent component;
    std::pair<std::string, std::string> prefix;
  } cases[] = {
      {"IRI with a space", declare("http://x.org/a b"), {"x", "http://y.org/"}},
      {"IRI with '>'", declare("http://x.org/a>b"), {"x", "http://y.org/"}},
      {"language tag with a space", {AnnotationAssertion{iri("http://x.org/A"), label, Literal{"t", "en US", {}}}, {}},
       {"x", "http://y.org/"}},
      {"blank node without label", {AnnotationAssertion{AnonymousIndividual{"_:"}, label, iri("http://x.org/B")}, {}},
       {"x", "http://y.org/"}},
      {"prefix name with a colon", declare("http://x.org/A"), {"a:b", "http://y.org/"}},
      {"prefix IRI with a space", declare("http://x.org/A"), {"x", "http://y.org/ z"}},
  };
  for (const auto& c : cases) {
    ComponentSet set;
    insert_component(set, c.component);
    PrefixMapping prefixes;
    // The pair is pushed straight into named, without add_named_prefix, so the writer alone has to
    // catch a bad name or IRI.
    prefixes.named.push_back(c.prefix);
    // Preset text, so that the check below proves a refused write appends nothing to the string.
    std::string out = "kept";
    auto written = write_functional_syntax(index_components_by_kind(set), prefixes, out);
    ASSERT_FALSE(written) << c.name;
    EXPECT_EQ(written.error().kind, OwlErrorKind::Validity) << c.name;
    EXPECT_EQ(out, "kept") << c.name;
    // The sink overload must report the same Validity error. What the sink received before
    // refusing is not checked.
    StringSink sink(out);
    auto streamed = write_functional_syntax(index_components_by_kind(set), prefixes, sink);
    ASSERT_FALSE(streamed) << c.name;
    EXPECT_EQ(streamed.error().kind, OwlErrorKind::Validity) << c.name;
  }
}

// Where the pieces handed to a sink go, and whether it takes them.
class PieceSink final : public ByteSink {
 public:
  // Records every piece, including the one it refuses, and accepts while the count so far is at
  // most accepted. With accepted 1, the first write returns true and the second returns false.
  bool write(std::string_view bytes) override {
    pieces.emplace_back(bytes);
    return pieces.size() <= accepted;
  }
  std::vector<std::string> pieces;
  // SIZE_MAX means the sink never refuses.
  std::size_t accepted = SIZE_MAX;
};

// A document many times the writer's buffer: handed over in several pieces, none much larger than the buffer, that
// join to the text written into a string; a refusal by the sink stops the writer with an Io error.
TEST_F(FunctionalWriter, StreamsThroughAFixedBuffer) {
  ComponentSet set;
  // Each rest after "p:" contains '/', so every IRI is written in full. At roughly 65 bytes a
  // line, the document is about 390,000 bytes.
  for (int i = 0; i < 6000; ++i) insert_component(set, declare("http://x.org/some/longer/path/Class" + std::to_string(i)));
  PrefixMapping prefixes;
  ASSERT_TRUE(add_named_prefix(prefixes, "p", "http://x.org/some/"));
  // Built once and reused by every write below.
  const ComponentIndex index = index_components_by_kind(set);
  const std::string whole = write(set, prefixes);

  PieceSink sink;
  ASSERT_TRUE(write_functional_syntax(index, prefixes, sink));
  ASSERT_GT(sink.pieces.size(), 2u);
  std::string joined;
  for (const auto& piece : sink.pieces) {
    // The bound is 65536 + 4096 = 69632 bytes for any single piece.
    EXPECT_LT(piece.size(), (std::size_t{1} << 16) + 4096);
    joined += piece;
  }
  EXPECT_EQ(joined, whole);

  // With accepted 0 the first piece is refused; with accepted 1 the second is. In both cases the
  // writer must stop at the refused piece, so exactly accepted + 1 pieces are recorded.
  for (std::size_t accepted : {std::size_t{0}, std::size_t{1}}) {
    PieceSink refusing;
    refusing.accepted = accepted;
    auto w = write_functional_syntax(index, prefixes, refusing);
    ASSERT_FALSE(w) << accepted;
    EXPECT_EQ(w.error().kind, OwlErrorKind::Io) << accepted;
    EXPECT_EQ(refusing.pieces.size(), accepted + 1) << "no piece after the refusal";
  }
}

// IRIs at the edge of the local-name grammar: abbreviated only to a PN_LOCAL, and what is written reads back.
TEST_F(FunctionalWriter, AbbreviatesOnlyToLocalNames) {
  struct Case {
    const char* rest;
    bool abbreviated;
  };
  // Accepted rests include a leading digit or underscore, an inner dot and non-ASCII bytes.
  // Refused ones include the empty rest, a trailing dot, a leading '-' or '.', and any of the
  // listed punctuation.
  const Case cases[] = {
      {"a", true},       {"1a", true},   {"_a", true},     {"a.b", true},    {"a-b_c", true},
      {"\xC3\xA9t\xC3\xA9", true},  {"a\xC2\xB7" "b", true},  {"", false},    {"a.", false},
      {"-a", false},     {".a", false},  {"a=b", false},   {"a^^b", false},  {"a@b", false},
      {"a:b", false},    {"a/b", false}, {"a#b", false},   {"a%20b", false}, {"a~b", false},
  };
  PrefixMapping prefixes;
  ASSERT_TRUE(add_named_prefix(prefixes, "ex", "http://e.org/"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rest);
    const std::string full = std::string("http://e.org/") + c.rest;
    ComponentSet set;
    insert_component(set, declare(full));
    std::string out;
    ASSERT_TRUE(write_functional_syntax(index_components_by_kind(set), prefixes, out));
    // An accepted rest appears as "ex:" plus the rest; a refused one appears as the whole IRI in
    // angle brackets.
    const std::string written = c.abbreviated ? "ex:" + std::string(c.rest) : "<" + full + ">";
    EXPECT_NE(out.find("Declaration(Class(" + written + "))"), std::string::npos) << out;
    auto doc = read_functional_syntax(out, cache_);
    ASSERT_TRUE(doc) << doc.error().display();
    // The set has no OntologyID, while the read document may carry one, so any OntologyID is
    // removed before the comparison.
    erase_if(doc->components,
                               [](const auto& x) { return std::holds_alternative<OntologyID>(x.component); });
    EXPECT_EQ(doc->components, set);
  }
}

// Language tags: the BCP 47 forms are read and written back; others are refused by the reader with its message.
TEST_F(FunctionalWriter, LanguageTagsOfTheBcp47Form) {
  // Covered forms include a mixed-case primary tag, script, region, a numeric region, variants,
  // extension and private-use parts, whole private-use and grandfathered tags, and an eight-letter
  // primary tag.
  for (const char* tag : {"en", "EN-gb", "zh-Hant-TW", "de-CH-1996", "sl-rozaj-biske", "es-419", "en-a-bbb-x-ccc",
                          "x-private", "i-klingon", "zh-min-nan", "abcdefgh"}) {
    SCOPED_TRACE(tag);
    const std::string doc = std::string("Ontology(AnnotationAssertion(<http://e.org/p> <http://e.org/a> \"v\"@") + tag + "))";
    auto read = read_functional_syntax(doc, cache_);
    ASSERT_TRUE(read) << read.error().display();
    std::string out;
    // Written with an empty prefix mapping, so every IRI appears in full.
    ASSERT_TRUE(write_functional_syntax(index_components_by_kind(read->components), {}, out));
    auto again = read_functional_syntax(out, cache_);
    ASSERT_TRUE(again) << again.error().display();
    // Whatever the first read made of the tag must survive a write and a second read unchanged.
    EXPECT_EQ(again->components, read->components);
  }
  // The refused forms are a digit or a single letter, empty subtags, nine letters where eight is
  // the limit, an "x" or "a" singleton with nothing after it, and a tag starting with digits.
  for (const char* tag : {"1", "e", "en-", "en--gb", "abcdefghi", "en-gb-x", "x", "en-a", "123-en", "en-abcdefghi"}) {
    SCOPED_TRACE(tag);
    const std::string doc = std::string("Ontology(AnnotationAssertion(<http://e.org/p> <http://e.org/a> \"v\"@") + tag + "))";
    auto read = read_functional_syntax(doc, cache_);
    ASSERT_FALSE(read);
    // The message must quote the tag exactly as it appeared in the input.
    EXPECT_NE(read.error().display().find(
                  "expected a language tag of the BCP 47 form after '@' but found '" + std::string(tag) + "'"),
              std::string::npos)
        << read.error().display();
  }
}

}  // namespace
}  // namespace owl2
