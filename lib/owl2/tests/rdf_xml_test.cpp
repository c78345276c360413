// Writing RDF/XML: the document's form, every construct read back, escaping, streaming and the writer's errors;
// and the reader's errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "owl2/functional.hpp"
#include "owl2/rdf_xml.hpp"
#include "rdf/rdfxml_parser.hpp"
#include "rdf_support.hpp"

namespace owl2 {
namespace {

// Every component kind, most constructs, annotations on axioms and on annotations, anonymous individuals, and
// texts that need escaping in XML.
constexpr const char* kEverything = R"(Prefix(:=<http://example.org/o#>)
Prefix(xsd:=<http://www.w3.org/2001/XMLSchema#>)
Prefix(rdfs:=<http://www.w3.org/2000/01/rdf-schema#>)
Prefix(swrlb:=<http://www.w3.org/2003/11/swrlb#>)
Ontology(<http://example.org/o> <http://example.org/o/1.0>
Import(<http://example.org/other>)
Annotation(Annotation(rdfs:comment "why") rdfs:label "an ontology")
Annotation(:seeAlso <http://example.org/a?x=1&y='2'>)
Declaration(Class(:A)) Declaration(Class(:B)) Declaration(Class(:C))
Declaration(ObjectProperty(:p)) Declaration(ObjectProperty(:q)) Declaration(ObjectProperty(:r))
Declaration(DataProperty(:d)) Declaration(DataProperty(:e))
Declaration(AnnotationProperty(:note)) Declaration(AnnotationProperty(:seeAlso))
Declaration(NamedIndividual(:i)) Declaration(NamedIndividual(:j)) Declaration(Datatype(:DT))
Declaration(Annotation(rdfs:comment "annotated declaration") Class(:D))
SubClassOf(Annotation(Annotation(:note "deeper") rdfs:comment "nested") :A ObjectIntersectionOf(:B ObjectUnionOf(:C ObjectComplementOf(:D))))
SubClassOf(:A ObjectSomeValuesFrom(ObjectInverseOf(:p) ObjectOneOf(:i _:x)))
SubClassOf(:A ObjectAllValuesFrom(:p :B)) SubClassOf(:A ObjectHasValue(:p :i)) SubClassOf(:A ObjectHasSelf(:p))
SubClassOf(:A ObjectMinCardinality(1 :p)) SubClassOf(:A ObjectMaxCardinality(2 :p :B)) SubClassOf(:A ObjectExactCardinality(3 :q))
SubClassOf(:A DataSomeValuesFrom(:d xsd:integer)) SubClassOf(:A DataAllValuesFrom(:d :e DataOneOf("a" "b"@en)))
SubClassOf(:A DataHasValue(:d "5"^^xsd:integer)) SubClassOf(:A DataMinCardinality(0 :d))
SubClassOf(:A DataMaxCardinality(1 :d DataComplementOf(xsd:string)))
SubClassOf(:A DataExactCardinality(2 :e DataIntersectionOf(xsd:integer DatatypeRestriction(xsd:integer xsd:minInclusive "0"^^xsd:integer xsd:maxExclusive "9"^^xsd:integer))))
SubClassOf(ObjectSomeValuesFrom(:p :B) :C)
EquivalentClasses(:A :B) DisjointClasses(:A :B) DisjointClasses(Annotation(rdfs:label "three") :A :B :C)
DisjointUnion(:A :B :C)
SubObjectPropertyOf(:p :q) SubObjectPropertyOf(Annotation(rdfs:comment "chain") ObjectPropertyChain(:p ObjectInverseOf(:q)) :r)
EquivalentObjectProperties(:p :q) DisjointObjectProperties(:p :q) DisjointObjectProperties(:p :q :r)
InverseObjectProperties(:p :q) ObjectPropertyDomain(:p :A) ObjectPropertyRange(:p :B)
FunctionalObjectProperty(:p) InverseFunctionalObjectProperty(:p) ReflexiveObjectProperty(:p)
IrreflexiveObjectProperty(:q) SymmetricObjectProperty(:q) AsymmetricObjectProperty(:r) TransitiveObjectProperty(:r)
SubDataPropertyOf(:d :e) EquivalentDataProperties(:d :e) DisjointDataProperties(:d :e)
DataPropertyDomain(:d :A) DataPropertyRange(:d DataUnionOf(xsd:integer xsd:string)) FunctionalDataProperty(:d)
DatatypeDefinition(:DT DatatypeRestriction(xsd:string xsd:length "2"^^xsd:nonNegativeInteger))
HasKey(:A (:p) (:d))
SameIndividual(:i :j) DifferentIndividuals(:i :j) DifferentIndividuals(Annotation(rdfs:label "all") :i :j _:x)
ClassAssertion(:A :i) ClassAssertion(ObjectSomeValuesFrom(:p :B) _:x)
ObjectPropertyAssertion(:p :i _:x) NegativeObjectPropertyAssertion(:p :i :j)
DataPropertyAssertion(:d :i "less < more & \"quoted\"\n\ttabbed\r") DataPropertyAssertion(:d :i "1.5"^^xsd:decimal)
NegativeDataPropertyAssertion(Annotation(rdfs:comment "not") :d :i "x"@fr)
AnnotationAssertion(rdfs:label :A "label"@en) AnnotationAssertion(:note _:x "on an anonymous individual")
AnnotationAssertion(Annotation(:note "source") rdfs:seeAlso :A <http://example.org/page#top>)
SubAnnotationPropertyOf(:note rdfs:comment) AnnotationPropertyDomain(:note :A) AnnotationPropertyRange(:note xsd:string)
DLSafeRule(Annotation(rdfs:comment "rule") Body(ClassAtom(:A Variable(:x)) ObjectPropertyAtom(:p Variable(:x) Variable(:y))
  DataPropertyAtom(:d Variable(:x) Variable(:v)) DataRangeAtom(xsd:integer Variable(:v))
  BuiltInAtom(swrlb:greaterThan Variable(:v) "3"^^xsd:integer) SameIndividualAtom(Variable(:x) :i)
  DifferentIndividualsAtom(Variable(:y) :j)) Head(ClassAtom(ObjectSomeValuesFrom(:p :B) Variable(:y))))
)
)";

// Writes the set through a StringSink after grouping its components by kind. If the writer fails,
// the test gets a non-fatal failure that shows the writer's error, and whatever reached the string
// before the failure is still returned.
std::string write(const ComponentSet& set) {
  std::string out;
  StringSink sink(out);
  auto w = write_rdf_xml(index_components_by_kind(set), sink);
  EXPECT_TRUE(w) << (w ? "" : w.error().display());
  return out;
}

// Parses functional-syntax text into components, interning IRIs in the caller's cache. If the
// parse fails, the test gets a non-fatal failure and an empty set is returned, so the calling test
// keeps running and reports its own differences.
ComponentSet parse_functional(const std::string& text, IriCache& cache) {
  auto doc = read_functional_syntax(text, cache);
  EXPECT_TRUE(doc) << (doc ? "" : doc.error().display());
  return doc ? std::move(doc->components) : ComponentSet{};
}

// The round trip is only worth something if the source holds every kind. So this first checks that
// kEverything fills each kind's slot in the index (DocIRI is exempt from that check). It then
// writes the whole set and requires the reading back to equal the original in canonical form.
TEST(RdfXmlWriter, EveryConstructReadsBack) {
  IriCache cache;
  ComponentSet original = parse_functional(kEverything, cache);
  auto index = index_components_by_kind(original);
  // Kinds are walked as indices from 0 to component_kind_count, so each value of ComponentKind is
  // cast back to check it against DocIRI.
  for (std::size_t k = 0; k < component_kind_count; ++k) {
    if (static_cast<ComponentKind>(k) == ComponentKind::DocIRI) continue;
    EXPECT_FALSE(index.by_kind[k].empty()) << "kind " << k;
  }
  std::string xml = write(original);
  auto back = read_rdf_xml(xml, cache);
  ASSERT_TRUE(back) << back.error().display() << "\n" << xml;
  EXPECT_EQ(testing::difference(original, *back), "") << xml;
}

// ---- every component kind, its entities declared or not -------------------------------------------------------

// One component of each kind (several forms for some), written without declaring its entities.
constexpr const char* kUndeclared[] = {
    "SubClassOf(:A :B)",
    "SubClassOf(Annotation(:note \"why\") :A ObjectSomeValuesFrom(:p :B))",
    "EquivalentClasses(:A ObjectAllValuesFrom(ObjectInverseOf(:p) :B))",
    "EquivalentClasses(:A :B)",
    "EquivalentClasses(Annotation(:note \"why\") :A :B)",
    "EquivalentClasses(:A <http://www.w3.org/2002/07/owl#Thing>)",
    "DisjointClasses(:A :B :C)",
    "DisjointUnion(:A :B :C)",
    "SubObjectPropertyOf(:p :q)",
    "SubObjectPropertyOf(ObjectPropertyChain(:p :q) :r)",
    "EquivalentObjectProperties(:p :q)",
    "DisjointObjectProperties(:p :q)",
    "InverseObjectProperties(:p :q)",
    "ObjectPropertyDomain(:p :A)",
    "ObjectPropertyRange(:p :A)",
    "FunctionalObjectProperty(:p)",
    "InverseFunctionalObjectProperty(:p)",
    "ReflexiveObjectProperty(:p)",
    "IrreflexiveObjectProperty(:p)",
    "SymmetricObjectProperty(:p)",
    "AsymmetricObjectProperty(:p)",
    "TransitiveObjectProperty(:p)",
    "SubDataPropertyOf(:d :e)",
    "EquivalentDataProperties(:d :e)",
    "DisjointDataProperties(:d :e)",
    "DataPropertyDomain(:d :A)",
    "DataPropertyRange(:d xsd:integer)",
    "DataPropertyRange(:d :DT)",
    "FunctionalDataProperty(:d)",
    "DatatypeDefinition(:DT xsd:integer)",
    "HasKey(:A (:p) (:d))",
    "SameIndividual(:i :j)",
    "DifferentIndividuals(:i :j)",
    "ClassAssertion(:A :i)",
    "ClassAssertion(DataSomeValuesFrom(:d :DT) :i)",
    "ClassAssertion(DataMinCardinality(1 :d) _:x)",
    "ObjectPropertyAssertion(:p :i :j)",
    "ObjectPropertyAssertion(Annotation(:note \"seen\") :p :i _:x)",
    "NegativeObjectPropertyAssertion(:p :i :j)",
    "DataPropertyAssertion(:d :i \"v\")",
    "NegativeDataPropertyAssertion(:d :i \"v\"@en)",
    "AnnotationAssertion(:note :i \"v\")",
    "AnnotationAssertion(:note :i :j)",
    "SubAnnotationPropertyOf(:note :other)",
    "AnnotationPropertyDomain(:note :A)",
    "AnnotationPropertyRange(:note :A)",
    "Declaration(Class(:A)) Declaration(NamedIndividual(:i))",
    "Annotation(:note \"on the ontology\") Import(<http://example.org/other>)",
    "DLSafeRule(Body(DataPropertyAtom(:d Variable(:x) Variable(:v))) Head(ObjectPropertyAtom(:p Variable(:x) :i)))",
};

// The difference a − b, taken on the canonical forms. canonical() returns sorted, deduplicated
// vectors, which is what std::set_difference needs as input. Anonymous individuals are renamed by
// first use before comparing, so blank-node labels that differ between the sides don't count.
std::vector<AnnotatedComponent> only_in_first(const ComponentSet& a, const ComponentSet& b) {
  auto ca = testing::canonical(a), cb = testing::canonical(b);
  std::vector<AnnotatedComponent> out;
  std::set_difference(ca.begin(), ca.end(), cb.begin(), cb.end(), std::back_inserter(out));
  return out;
}

// Each body goes into the same header with the ":" and "xsd:" prefixes and a fresh cache, then
// makes two round trips. The first may add declarations for entities the body uses undeclared, but
// must lose nothing. The second, starting from the first reading, must add nothing at all.
TEST(RdfXmlWriter, EveryComponentKindKeepsItsKind) {
  for (const char* body : kUndeclared) {
    SCOPED_TRACE(body);
    IriCache cache;
    ComponentSet original = parse_functional(
        std::string("Prefix(:=<http://example.org/o#>)\nPrefix(xsd:=<http://www.w3.org/2001/XMLSchema#>)\n"
                    "Ontology(<http://example.org/o>\n") + body + "\n)",
        cache);
    auto back = read_rdf_xml(write(original), cache);
    ASSERT_TRUE(back) << back.error().display();
    // Nothing is lost, and what is added declares an entity the ontology uses.
    PrefixMapping none;
    for (const auto& lost : only_in_first(original, *back)) ADD_FAILURE() << "lost " << render_component(lost, none);
    for (const auto& added : only_in_first(*back, original)) {
      auto k = kind_of(added.component);
      // This is the same test that difference_beyond_declarations applies. An added component
      // counts as allowed only if its kind lies in the range DeclareClass through DeclareDatatype
      // and it carries no annotations.
      EXPECT_TRUE(k >= ComponentKind::DeclareClass && k <= ComponentKind::DeclareDatatype && added.annotations.empty())
          << "added " << render_component(added, none);
    }
    // With those declarations in place the document reads back exactly.
    auto again = read_rdf_xml(write(*back), cache);
    ASSERT_TRUE(again) << again.error().display();
    EXPECT_EQ(testing::difference(*back, *again), "");
  }
}

// The start tag of the root element, as written.
std::string root_tag(const std::string& xml) {
  // Cuts from "<rdf:RDF" through the first '>' after it, or returns empty if there is no root. If
  // no '>' follows, find returns npos, npos + 1 wraps to zero, and the huge length makes substr
  // return the rest of the text.
  auto b = xml.find("<rdf:RDF");
  return b == std::string::npos ? std::string() : xml.substr(b, xml.find('>', b) + 1 - b);
}

// Requires the exact XML declaration as the first line. The root element must declare exactly the
// rdf, owl and swrl namespaces, in that order. Other prefixes of the ontology, such as xsd or
// rdfs, must not appear on the root.
TEST(RdfXmlWriter, DeclarationAndRootNamespaces) {
  IriCache cache;
  std::string xml = write(parse_functional(kEverything, cache));
  EXPECT_TRUE(xml.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")) << xml.substr(0, 80);
  std::string root = root_tag(xml);
  std::vector<std::string> declared;
  for (auto at = root.find("xmlns"); at != std::string::npos; at = root.find("xmlns", at + 1))
    declared.push_back(root.substr(at, root.find('"', root.find('"', at) + 1) + 1 - at));
  EXPECT_EQ(declared, (std::vector<std::string>{"xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"",
                                                "xmlns:owl=\"http://www.w3.org/2002/07/owl#\"",
                                                "xmlns:swrl=\"http://www.w3.org/2003/11/swrl#\""}));
}

// The whole document of a small ontology that leaves entities undeclared, some of them used only where nothing is
// written (an annotation of an ontology annotation, an equivalence of one member): saved files and the blank-node
// labels that SPARQL answers show depend on every byte. The typings come right after the header, and each typed
// IRI's description stands where it would had the typing been met first.
TEST(RdfXmlWriter, WholeDocumentWithImpliedTypings) {
  IriCache cache;
  // Several entities here are never declared. :why is used only in an annotation of an ontology
  // annotation. :F and :ep each appear only in an equivalence with themselves. :zp, :dp, :DT, :E,
  // :i and :j are used in axioms and assertions.
  const std::string xml = write(parse_functional(R"(Prefix(:=<http://example.org/o#>)
Prefix(rdfs:=<http://www.w3.org/2000/01/rdf-schema#>)
Ontology(<http://example.org/o>
Annotation(Annotation(:why "because") rdfs:label "o")
Declaration(Class(:A)) Declaration(Class(:B))
SubClassOf(:A :B) SubClassOf(:B ObjectSomeValuesFrom(:zp :A)) SubClassOf(:A DataSomeValuesFrom(:dp :DT))
EquivalentClasses(:E :A) EquivalentClasses(:F :F) EquivalentObjectProperties(:ep :ep)
AnnotationAssertion(:ap :A "x") ObjectPropertyAssertion(:zp :i :j)
))", cache));
  // In the expected text, the typings of undeclared IRIs follow the ontology element, in the order
  // why, ep, zp, dp, ap, DT, E, F; :i and :j get none. The one-member equivalences write no triple
  // beyond their typings. The annotated ontology annotation appears twice: plainly on
  // owl:Ontology, and as the owl:Annotation b0 that carries :why. Restrictions are written last as
  // separate nodes b1 and b2 and referenced by nodeID. Namespaces other than the root's three are
  // declared on the element that uses them.
  EXPECT_EQ(xml, R"(<?xml version="1.0" encoding="UTF-8"?>
<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"
    xmlns:owl="http://www.w3.org/2002/07/owl#"
    xmlns:swrl="http://www.w3.org/2003/11/swrl#">
  <owl:Ontology rdf:about="http://example.org/o" xmlns:rdfs="http://www.w3.org/2000/01/rdf-schema#">
    <rdfs:label>o</rdfs:label>
  </owl:Ontology>
  <owl:AnnotationProperty rdf:about="http://example.org/o#why"/>
  <owl:ObjectProperty rdf:about="http://example.org/o#ep"/>
  <owl:ObjectProperty rdf:about="http://example.org/o#zp"/>
  <owl:DatatypeProperty rdf:about="http://example.org/o#dp"/>
  <owl:AnnotationProperty rdf:about="http://example.org/o#ap"/>
  <rdf:Description rdf:about="http://example.org/o#DT">
    <rdf:type rdf:resource="http://www.w3.org/2000/01/rdf-schema#Datatype"/>
  </rdf:Description>
  <owl:Class rdf:about="http://example.org/o#E"/>
  <owl:Class rdf:about="http://example.org/o#F"/>
  <owl:Class rdf:about="http://example.org/o#A" xmlns:rdfs="http://www.w3.org/2000/01/rdf-schema#" xmlns:ns1="http://example.org/o#">
    <rdfs:subClassOf rdf:resource="http://example.org/o#B"/>
    <rdfs:subClassOf rdf:nodeID="b1"/>
    <owl:equivalentClass rdf:resource="http://example.org/o#E"/>
    <ns1:ap>x</ns1:ap>
  </owl:Class>
  <owl:Class rdf:about="http://example.org/o#B" xmlns:rdfs="http://www.w3.org/2000/01/rdf-schema#">
    <rdfs:subClassOf rdf:nodeID="b2"/>
  </owl:Class>
  <rdf:Description rdf:about="http://example.org/o#i" xmlns:ns0="http://example.org/o#">
    <ns0:zp rdf:resource="http://example.org/o#j"/>
  </rdf:Description>
  <owl:Annotation rdf:nodeID="b0" xmlns:ns0="http://example.org/o#">
    <owl:annotatedSource rdf:resource="http://example.org/o"/>
    <owl:annotatedProperty rdf:resource="http://www.w3.org/2000/01/rdf-schema#label"/>
    <owl:annotatedTarget>o</owl:annotatedTarget>
    <ns0:why>because</ns0:why>
  </owl:Annotation>
  <owl:Restriction rdf:nodeID="b1">
    <owl:onProperty rdf:resource="http://example.org/o#dp"/>
    <owl:someValuesFrom rdf:resource="http://example.org/o#DT"/>
  </owl:Restriction>
  <owl:Restriction rdf:nodeID="b2">
    <owl:onProperty rdf:resource="http://example.org/o#zp"/>
    <owl:someValuesFrom rdf:resource="http://example.org/o#A"/>
  </owl:Restriction>
</rdf:RDF>
)");
}

// Covers an ontology with neither IRI nor content and one with only an IRI. Because difference
// compares the OntologyID component too, the written document must keep whether the ontology is
// named, and by which IRI.
TEST(RdfXmlWriter, EmptyOntologies) {
  for (const char* text : {"Ontology()", "Ontology(<http://example.org/x>)"}) {
    IriCache cache;
    ComponentSet original = parse_functional(text, cache);
    std::string xml = write(original);
    auto back = read_rdf_xml(xml, cache);
    ASSERT_TRUE(back) << back.error().display();
    EXPECT_EQ(testing::difference(original, *back), "") << text << "\n" << xml;
  }
}

// An annotation of `subject` with the literal `text`, written as RDF/XML and parsed back, keeps both exactly.
void expect_annotation_reads_back(IriCache& cache, const std::string& subject, const std::string& text) {
  // Holds an unnamed ontology ID and a single plain literal (no language, no datatype), with no
  // other literal. The triples are read with the bare RDF/XML parser, not read_rdf_xml, so the raw
  // subject and literal text are checked without the OWL mapping. Every literal-object triple must
  // carry both texts exactly, and at least one such triple must exist.
  ComponentSet set;
  insert_component(set, {OntologyID{}, {}});
  insert_component(set, {AnnotationAssertion{make_iri(cache, subject),
                                             AnnotationProperty{make_iri(cache, "http://example.org/note")},
                                             Literal{text, "", std::nullopt}},
                         {}});
  std::string xml = write(set);
  auto triples = rdf::parse_rdf_xml_triples(xml, {});
  ASSERT_TRUE(triples) << triples.error().display() << "\n" << xml;
  bool found = false;
  for (const auto& t : *triples)
    if (t.object.is_literal()) {
      EXPECT_EQ(t.object.value, text);
      EXPECT_EQ(t.subject.value, subject);
      found = true;
    }
  EXPECT_TRUE(found) << xml;
}

// The subject IRI holds '&' and a quote. The literal holds every XML special character, a newline,
// a tab, a carriage return, the CDATA terminator "]]>", an "&amp;" that must come back as those
// five characters, and a two-byte UTF-8 character.
TEST(RdfXmlWriter, EscapedTextKeepsEveryCharacter) {
  IriCache cache;
  expect_annotation_reads_back(cache, "http://example.org/x?a=1&b='2'",
                               "a&b<c>d\"e'f\ng\th\ri ]]> &amp; \xC3\xA9");
}

// The writer passes over plain text several bytes at a time: a character to escape must be found wherever it stands,
// after plain ASCII or after bytes of multi-byte characters (which are never escaped).
TEST(RdfXmlWriter, EscapesACharacterWhereverItStands) {
  IriCache cache;
  // The fill is either one ASCII byte or one two-byte UTF-8 character. Each special character is
  // tried at every offset from 0 to 40, so it lands at each position within and across the
  // writer's multi-byte steps.
  for (const std::string_view fill : {"a", "\xC3\xA9"}) {
    for (char special : std::string_view("&<>\"\r\n\t")) {
      for (std::size_t at = 0; at <= 40; ++at) {
        std::string before;
        while (before.size() + fill.size() <= at) before += fill;
        // Whole fills are appended while they fit, then 'a' pads the text to exactly `at` bytes,
        // so a multi-byte character is never split. For example, with the two-byte fill and at =
        // 5, the prefix is two fills (4 bytes) plus one 'a'. Each text is 41 bytes: `at` bytes,
        // then the special character, then 40 − at copies of 'b'.
        before.resize(at, 'a');
        const std::string text = before + special + std::string(40 - at, 'b');
        SCOPED_TRACE(text);
        // The IRI gets its own run of `at` bytes. It holds a '&' only when that is the special
        // character being tried; the trailing 'z' keeps something after it.
        const std::string subject = "http://example.org/x?q=" + std::string(at, 'a') + (special == '&' ? "&" : "") + "z";
        expect_annotation_reads_back(cache, subject, text);
      }
    }
  }
}

// Long texts reach the buffer in pieces: what needs escaping must be found at and around the edges of those pieces
// (every 2,048 bytes of escaped text, and the 256 KiB buffer), in literals and in IRIs, plain or not.
TEST(RdfXmlWriter, LongTextsKeepEveryCharacter) {
  IriCache cache;
  // Builds `length` copies of 'a', and if `marked` is set, overwrites the offsets next to the
  // 2,048-byte and 256 KiB edges with marks[at % marks.size()], skipping offsets past the end.
  // With the literal marks "&\"\n": 2047 % 3 = 1 gives '"', 2048 gives '\n', 4095 gives '&',
  // 262143 gives '&', 262144 gives '"' and 262145 gives '\n'.
  auto text_of = [](std::size_t length, bool marked, std::string_view marks) {
    std::string text(length, 'a');
    if (marked)
      for (std::size_t at : {2047, 2048, 4095, 262143, 262144, 262145})
        if (at < length) text[at] = marks[at % marks.size()];
    return text;
  };
  // The cases are: a literal just past 2,048 bytes; literals at and past the 256 KiB edge with a
  // short IRI; a 20,000-byte IRI with no marks; and an IRI and a literal that are both long and
  // marked. Each literal also ends in "<\r>", so escaping runs right up to the end of the text.
  struct Case {
    std::size_t iri_length, literal_length;
    bool marked;
  } cases[] = {{10, 2049, true}, {10, 262145, true}, {10, 300000, true}, {20000, 10, false}, {270000, 300000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.iri_length) + " / " + std::to_string(c.literal_length));
    expect_annotation_reads_back(cache, "http://example.org/x?" + text_of(c.iri_length, c.marked, "&"),
                                 text_of(c.literal_length, c.marked, "&\"\n") + "<\r>");
  }
}

// Keeps each write as a separate piece. Its return value is `accept`, so a test can make every
// write fail and see how the writer reports it.
class ChunkSink final : public ByteSink {
 public:
  bool write(std::string_view bytes) override {
    chunks.emplace_back(bytes);
    return accept;
  }
  std::vector<std::string> chunks;
  bool accept = true;
};

// 20,000 class declarations give enough output that the writer must hand it over in more than
// three pieces. No piece may exceed 2^18 = 262,144 bytes. Joined, the pieces must equal a single
// write to a string, so splitting the output changes no byte.
TEST(RdfXmlWriter, StreamsThroughABuffer) {
  IriCache cache;
  ComponentSet set;
  for (int i = 0; i < 20000; ++i)
    insert_component(set, {DeclareClass{Class{make_iri(cache, "http://example.org/C" + std::to_string(i))}}, {}});
  ChunkSink sink;
  ASSERT_TRUE(write_rdf_xml(index_components_by_kind(set), sink));
  ASSERT_GT(sink.chunks.size(), 3u);
  std::string joined;
  for (const auto& c : sink.chunks) {
    EXPECT_LE(c.size(), std::size_t{1} << 18);
    joined += c;
  }
  EXPECT_EQ(joined, write(set));
}

TEST(RdfXmlWriter, Failures) {
  IriCache cache;
  auto property = [&](const char* iri, const char* text) {
    ComponentSet set;
    insert_component(set, {AnnotationAssertion{make_iri(cache, "http://example.org/s"),
                                               AnnotationProperty{make_iri(cache, iri)},
                                               Literal{text, "", std::nullopt}},
                           {}});
    return set;
  };
  struct Case {
    const char* what;
    ComponentSet set;
    OwlErrorKind kind;
  } cases[] = {
      {"a predicate IRI that ends in no XML name", property("http://example.org/123", "x"), OwlErrorKind::Validity},
      {"a predicate IRI that is all name", property("note", "x"), OwlErrorKind::Validity},
      {"a control character XML cannot hold", property("http://example.org/note", "bell\x07"), OwlErrorKind::Parsing},
      {"a control character after words of plain text", property("http://example.org/note", "sixteen plain by\x07"),
       OwlErrorKind::Parsing},
  };
  for (const auto& c : cases) {
    std::string out;
    StringSink sink(out);
    auto w = write_rdf_xml(index_components_by_kind(c.set), sink);
    ASSERT_FALSE(w) << c.what;
    EXPECT_EQ(w.error().kind, c.kind) << c.what << ": " << w.error().display();
  }
  ChunkSink refusing;
  refusing.accept = false;
  auto w = write_rdf_xml(index_components_by_kind(property("http://example.org/note", "x")), refusing);
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error().kind, OwlErrorKind::Io);
}

// The inputs are a document cut off inside rdf:Description, text that is not XML, and empty text.
// Each must fail with "Parsing Error: " exactly once at the start and a line number. Its message,
// line and column must equal those of the bare RDF/XML parser, the line must be positive, and the
// displayed text must match the parser's own display.
TEST(RdfXmlReader, ErrorsArePositionedParsingErrors) {
  for (const char* text : {"<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n<rdf:Description>",
                           "not xml at all", ""}) {
    IriCache cache;
    auto r = read_rdf_xml(text, cache);
    ASSERT_FALSE(r) << text;
    std::string shown = r.error().display();
    EXPECT_TRUE(shown.starts_with("Parsing Error: ")) << shown;
    EXPECT_EQ(shown.find("Parsing Error: ", 1), std::string::npos) << shown;
    EXPECT_NE(shown.find("line"), std::string::npos) << shown;
    // The RDF parser's reason and position reach the caller as fields, and are shown as the parser shows them.
    auto raw = rdf::parse_rdf_xml_triples(text, {});
    ASSERT_FALSE(raw) << text;
    EXPECT_EQ(r.error().message, raw.error().message);
    EXPECT_EQ(r.error().line, raw.error().line);
    EXPECT_EQ(r.error().column, raw.error().column);
    EXPECT_GT(r.error().line, 0u) << shown;
    EXPECT_EQ(shown, raw.error().display());
  }
}

}  // namespace
}  // namespace owl2
