/*
 * Checks the RDF/XML reader against hand-built documents. It covers broken inputs that must fail
 * with a clear message and position, entity handling, blank-node labelling, namespace scoping,
 * language inheritance and canonical XML literals. It also compares one large document with its
 * N-Triples copy. Most inputs come from doc(), which wraps a body in an rdf:RDF element binding
 * rdf and ex. Results are checked triple by triple in document order, or as to_ntriples lines;
 * only the large document is compared up to blank-node renaming.
 */
#include "rdf/rdfxml_parser.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "rdf/isomorphism.hpp"
#include "rdf/ntriples.hpp"

namespace {

const std::string kHead =
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' xmlns:ex='http://e/'>";
const std::string kTail = "</rdf:RDF>";

std::string doc(const std::string& body) { return kHead + body + kTail; }

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct BrokenCase {
  const char* name;
  std::string input;
  const char* reason;  // part of the message
};

std::vector<BrokenCase> broken_cases() {
  const std::string laughs =
      "<?xml version='1.0'?><!DOCTYPE rdf:RDF [<!ENTITY a 'ha'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;'>"
      "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;'>]>" + doc("<rdf:Description ex:p='&c;'/>");
  const std::string external =
      "<?xml version='1.0'?><!DOCTYPE rdf:RDF [<!ENTITY x SYSTEM 'file:///etc/passwd'>]>" +
      doc("<rdf:Description><ex:p>&x;</ex:p></rdf:Description>");
  const std::string deep =
      kHead + repeat("<rdf:Description><ex:p>", 50000) + repeat("</ex:p></rdf:Description>", 50000) + kTail;
  const std::string deep_literal = doc("<rdf:Description><ex:p rdf:parseType='Literal'>" + repeat("<a>", 100000) +
                                       repeat("</a>", 100000) + "</ex:p></rdf:Description>");
  std::string many_attributes;
  for (int i = 0; i < 40; ++i) many_attributes += " ex:a" + std::to_string(i) + "='1'";
  return {
      {"not well-formed", doc("<rdf:Description><ex:p>x</ex:q></rdf:Description>"), "not well-formed XML"},
      {"unbound element prefix", doc("<rdf:Description><zz:p>x</zz:p></rdf:Description>"), "unbound prefix 'zz'"},
      {"unbound attribute prefix", doc("<rdf:Description zz:a='1'/>"), "unbound prefix 'zz'"},
      {"prefix bound to nothing", doc("<rdf:Description xmlns:p=''/>"), "bound to an empty namespace name"},
      {"xml prefix rebound", doc("<rdf:Description xmlns:xml='http://e/x'/>"), "cannot be bound"},
      {"name with two colons", doc("<rdf:Description><ex:p:q>x</ex:p:q></rdf:Description>"), "bad name 'ex:p:q'"},
      {"same expanded attribute twice", doc("<rdf:Description xmlns:e2='http://e/' ex:a='1' e2:a='2'/>"),
       "attribute 'e2:a' repeated"},
      {"same expanded attribute twice among many", doc("<rdf:Description xmlns:e2='http://e/'" + many_attributes + " e2:a7='2'/>"),
       "attribute 'e2:a7' repeated"},
      {"empty document", "", "not well-formed XML"},
      {"invalid UTF-8", doc("<rdf:Description><ex:p>caf\xC3\x28</ex:p></rdf:Description>"), "not well-formed XML"},
      {"removed rdf:aboutEach attribute", doc("<rdf:Description rdf:aboutEach='#x'/>"),
       "rdf:aboutEach is not allowed on a node element"},
      {"rdf:li as attribute", doc("<rdf:Description rdf:li='x'/>"), "rdf:li is not allowed on a node element"},
      {"rdf:about on a property", doc("<rdf:Description><ex:p rdf:about='http://e/x'/></rdf:Description>"),
       "rdf:about is not allowed on a property element"},
      {"unqualified attribute", doc("<rdf:Description colour='red'/>"), "'colour' is not in a namespace"},
      {"bad rdf:datatype IRI", doc("<rdf:Description><ex:p rdf:datatype='http://e/not an iri'>1</ex:p>"
                                   "</rdf:Description>"),
       "is not a valid IRI"},
      {"bad rdf:about IRI", doc("<rdf:Description rdf:about='http://e/&lt;x&gt;'/>"), "is not a valid IRI"},
      {"rdf:RDF as node element", doc("<rdf:RDF/>"), "rdf:RDF is not allowed as a node element"},
      {"rdf:Description as property", doc("<rdf:Description><rdf:Description/></rdf:Description>"),
       "rdf:Description is not allowed as a property element"},
      {"about with nodeID", doc("<rdf:Description rdf:about='http://e/x' rdf:nodeID='n'/>"), "only one of"},
      {"resource with nodeID", doc("<rdf:Description><ex:p rdf:resource='http://e/x' rdf:nodeID='n'/>"
                                   "</rdf:Description>"),
       "both rdf:resource and rdf:nodeID"},
      {"parseType with resource", doc("<rdf:Description><ex:p rdf:parseType='Literal' rdf:resource='http://e/x'/>"
                                      "</rdf:Description>"),
       "rdf:parseType cannot be combined"},
      {"datatype with resource", doc("<rdf:Description><ex:p rdf:datatype='http://e/d' rdf:resource='http://e/x'/>"
                                     "</rdf:Description>"),
       "rdf:datatype cannot be combined"},
      {"nodeID not an NCName", doc("<rdf:Description rdf:nodeID='1n'/>"), "rdf:nodeID '1n' is not an XML NCName"},
      {"ID not an NCName", doc("<rdf:Description rdf:ID='a:b'/>"), "rdf:ID 'a:b' is not an XML NCName"},
      {"ID used twice", doc("<rdf:Description rdf:ID='x'/><rdf:Description rdf:ID='x'/>"), "used twice"},
      {"text among property elements", doc("<rdf:Description>loose text<ex:p>x</ex:p></rdf:Description>"),
       "text is not allowed here"},
      {"text and node element", doc("<rdf:Description><ex:p>text<rdf:Description/></ex:p></rdf:Description>"),
       "both text and a node element"},
      {"element inside a typed literal", doc("<rdf:Description><ex:p rdf:datatype='http://e/d'><ex:X/></ex:p>"
                                             "</rdf:Description>"),
       "rdf:datatype can hold only text"},
      {"two node elements", doc("<rdf:Description><ex:p><rdf:Description/><rdf:Description/></ex:p>"
                                "</rdf:Description>"),
       "only one node element"},
      {"content after rdf:resource", doc("<rdf:Description><ex:p rdf:resource='http://e/x'>text</ex:p>"
                                         "</rdf:Description>"),
       "text is not allowed here"},
      {"billion laughs", laughs, "entity declarations that expand"},
      {"external entity", external, "external entities are refused"},
      {"nesting 100,000 levels", deep, "nested more than 10000 levels"},
      {"literal nesting 100,000 levels", deep_literal, "nested more than 10000 levels"},
  };
}

TEST(RdfXmlParser, BrokenInputsGiveClearErrors) {
  for (const BrokenCase& c : broken_cases()) {
    auto r = rdf::parse_rdf_xml_triples(c.input, "http://e/doc");
    ASSERT_FALSE(r) << c.name;
    const std::string shown = r.error().display();
    EXPECT_TRUE(shown.starts_with("Parsing Error: ")) << c.name << ": " << shown;
    EXPECT_NE(shown.find(c.reason), std::string::npos) << c.name << ": " << shown;
    EXPECT_GT(r.error().line, 0u) << c.name;
  }
}

TEST(RdfXmlParser, ErrorPositionIsTheOffendingElement) {
  auto r = rdf::parse_rdf_xml_triples(kHead + "\n<rdf:Description>\n  <rdf:ID/>\n</rdf:Description>" + kTail, "");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().line, 3u);
  EXPECT_EQ(r.error().column, 3u);
  EXPECT_EQ(r.error().display(),
            "Parsing Error: rdf:ID is not allowed as a property element (line 3, column 3)");
}

TEST(RdfXmlParser, InternalEntitiesWithPlainTextExpand) {
  const std::string text =
      "<!DOCTYPE rdf:RDF [<!ENTITY ex 'http://e/'>]>" + doc("<rdf:Description rdf:about='&ex;a'/>"
                                                           "<ex:T rdf:about='&ex;b'/>");
  auto r = rdf::parse_rdf_xml_triples(text, "");
  ASSERT_TRUE(r) << r.error().display();
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0].subject.value, "http://e/b");
}

TEST(RdfXmlParser, BlankNodeLabelsAreFreshPerDocumentAndConsistentForNodeIds) {
  const std::string text = doc(
      "<rdf:Description rdf:nodeID='n'><ex:p rdf:nodeID='n'/><ex:q><rdf:Description/></ex:q></rdf:Description>"
      "<rdf:Description rdf:nodeID='b0'><ex:r rdf:nodeID='n'/></rdf:Description>");
  rdf::RdfXmlOptions options;
  options.blank_node_prefix = "d7_";
  auto r = rdf::parse_rdf_xml_triples(text, "", options);
  ASSERT_TRUE(r) << r.error().display();
  ASSERT_EQ(r->size(), 3u);
  const auto& t = *r;
  EXPECT_EQ(t[0].subject, rdf::RdfTerm::blank("d7_0"));  // ex:p, a self loop on node n
  EXPECT_EQ(t[0].object, t[0].subject);
  EXPECT_EQ(t[1].object, rdf::RdfTerm::blank("d7_1"));   // the anonymous node
  EXPECT_EQ(t[2].subject, rdf::RdfTerm::blank("d7_2"));  // nodeID "b0" is not the generated b0
  EXPECT_EQ(t[2].object, t[0].subject);
  for (const auto& x : t) {
    for (const auto* term : {&x.subject, &x.object}) {
      if (term->is_blank()) {
        EXPECT_TRUE(term->value.starts_with("d7_")) << term->value;
      }
    }
  }
}

// Numbered ids (b<n>) take a faster road than other ids; they must name the same nodes all the same.
TEST(RdfXmlParser, NumberedNodeIdsNameOneNodeEachWhateverTheirSpelling) {
  const std::string text = doc(
      "<rdf:Description rdf:nodeID='b7'><ex:p rdf:nodeID='b07'/><ex:p rdf:nodeID='b1'/></rdf:Description>"
      "<rdf:Description rdf:nodeID='b1'><ex:p rdf:nodeID='b7'/><ex:p rdf:nodeID='b99999999'/></rdf:Description>"
      "<rdf:Description rdf:nodeID='b07'><ex:p rdf:nodeID='b99999999'/></rdf:Description>");
  auto r = rdf::parse_rdf_xml_triples(text, "");
  ASSERT_TRUE(r) << r.error().display();
  ASSERT_EQ(r->size(), 5u);
  const auto& t = *r;
  const auto b7 = t[0].subject, b07 = t[0].object, b1 = t[1].object, big = t[3].object;
  EXPECT_EQ(std::set<std::string>({b7.value, b07.value, b1.value, big.value}).size(), 4u);
  EXPECT_EQ(t[2].subject, b1);
  EXPECT_EQ(t[2].object, b7);
  EXPECT_EQ(t[4].subject, b07);
  EXPECT_EQ(t[4].object, big);
}

// Redeclared prefixes hide the outer declaration inside the element and give it back after it, whether a few
// declarations are in scope or many (the reader looks prefixes up differently then).
TEST(RdfXmlParser, RedeclaredPrefixesHideTheOuterOnesUntilTheElementEnds) {
  const std::string body =
      "<rdf:Description rdf:about='http://e/s' xmlns='http://d/'>"
      "<ex:p1>a</ex:p1><ex:p2 xmlns:ex='http://f/'>b</ex:p2><ex:p3>c</ex:p3><p4>d</p4>"
      "<ex:p5 xmlns:ex='http://f/' rdf:parseType='Resource'><ex:q xmlns:ex='http://h/'>x</ex:q><ex:r>y</ex:r></ex:p5>"
      "</rdf:Description><T rdf:about='http://e/u'/>";
  const std::vector<std::string> expected = {
      "<http://e/s> <http://e/p1> \"a\" .", "<http://e/s> <http://f/p2> \"b\" .",
      "<http://e/s> <http://e/p3> \"c\" .", "<http://e/s> <http://d/p4> \"d\" .",
      "<http://e/s> <http://f/p5> _:b0 .",  "_:b0 <http://h/q> \"x\" .",
      "_:b0 <http://f/r> \"y\" .",        "<http://e/u> <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://d0/T> .",
  };
  for (int extra : {0, 30}) {
    std::string declarations = " xmlns='http://d0/'";
    for (int i = 0; i < extra; ++i) declarations += " xmlns:p" + std::to_string(i) + "='http://p/" + std::to_string(i) + "/'";
    const std::string text = "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' xmlns:ex='http://e/'" +
                             declarations + ">" + body + kTail;
    auto r = rdf::parse_rdf_xml_triples(text, "");
    ASSERT_TRUE(r) << extra << ": " << r.error().display();
    std::vector<std::string> got;
    for (const auto& t : *r) got.push_back(rdf::to_ntriples(t));
    EXPECT_EQ(got, expected) << extra << " extra declarations";
  }
}

TEST(RdfXmlParser, LanguageReachesPropertyAttributesAndCanBeReset) {
  const std::string text = doc(
      "<rdf:Description rdf:about='http://e/s' xml:lang='en' ex:a='one'>"
      "<ex:b>two</ex:b><ex:c xml:lang=''>three</ex:c><ex:d xml:lang='de' rdf:datatype='http://e/dt'>4</ex:d>"
      "<ex:e ex:f='five'/></rdf:Description>");
  auto r = rdf::parse_rdf_xml_triples(text, "");
  ASSERT_TRUE(r) << r.error().display();
  auto find = [&](const std::string& p) {
    auto it = std::find_if(r->begin(), r->end(), [&](const rdf::RdfTriple& t) { return t.predicate.value == p; });
    return it == r->end() ? rdf::RdfTerm{} : it->object;
  };
  EXPECT_EQ(find("http://e/a"), rdf::RdfTerm::lang_literal("one", "en"));
  EXPECT_EQ(find("http://e/b"), rdf::RdfTerm::lang_literal("two", "en"));
  EXPECT_EQ(find("http://e/c"), rdf::RdfTerm::literal("three"));
  EXPECT_EQ(find("http://e/d"), rdf::RdfTerm::literal("4", "http://e/dt"));
  EXPECT_EQ(find("http://e/f"), rdf::RdfTerm::lang_literal("five", "en"));
}

TEST(RdfXmlParser, XmlLiteralIsExclusiveCanonicalXml) {
  const std::string text = doc(
      "<rdf:Description rdf:about='http://e/s' xmlns:a='http://a/' xmlns:unused='http://u/'>"
      "<ex:p rdf:parseType='Literal'><a:x z='1' a:y='&amp;&quot;' b='&#9;'>t&lt;&gt;<![CDATA[&]]><br/></a:x>"
      "<!--note--><?pi data?></ex:p></rdf:Description>");
  auto r = rdf::parse_rdf_xml_triples(text, "");
  ASSERT_TRUE(r) << r.error().display();
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0].object,
            rdf::RdfTerm::literal("<a:x xmlns:a=\"http://a/\" b=\"&#x9;\" z=\"1\" a:y=\"&amp;&quot;\">"
                                  "t&lt;&gt;&amp;<br></br></a:x><!--note--><?pi data?>",
                                  std::string(rdf::vocab::rdf_xml_literal)));
}

// Inner literal elements declare a namespace only where its value differs from the one their literal ancestors
// declared, or where none did, and the same however many declarations are written.
TEST(RdfXmlParser, XmlLiteralDeclaresNamespacesWhereTheyChange) {
  std::vector<std::string> numbers;  // in the order canonical XML writes p<n> declarations and attributes
  for (int i = 0; i < 40; ++i) numbers.push_back(std::to_string(i));
  std::sort(numbers.begin(), numbers.end());
  std::string many, many_used, declared, used;
  for (const std::string& n : numbers) {
    many += " xmlns:p" + n + "='http://p/" + n + "/'";
    many_used += " p" + n + ":a='" + n + "'";
    declared += " xmlns:p" + n + "=\"http://p/" + n + "/\"";
    used += " p" + n + ":a=\"" + n + "\"";
  }
  const std::string text = doc(
      "<rdf:Description rdf:about='http://e/s' xmlns:a='http://a/'" + many + ">"
      "<ex:p rdf:parseType='Literal'><a:x" + many_used + "><a:y" + many_used + "/>"
      "<b:z xmlns:b='http://b/'><a:w xmlns:a='http://a2/'><a:v/></a:w><a:u/></b:z></a:x><a:t/></ex:p>"
      "</rdf:Description>");
  auto r = rdf::parse_rdf_xml_triples(text, "");
  ASSERT_TRUE(r) << r.error().display();
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0].object.value, "<a:x xmlns:a=\"http://a/\"" + declared + used + "><a:y" + used + "></a:y>" +
                                       "<b:z xmlns:b=\"http://b/\"><a:w xmlns:a=\"http://a2/\"><a:v></a:v></a:w>" +
                                       "<a:u></a:u></b:z></a:x><a:t xmlns:a=\"http://a/\"></a:t>");
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The large ontology in both serialisations: the RDF/XML reader must give the same graph as the N-Triples copy.
TEST(RdfXmlParser, GalenMatchesItsNTriplesCopy) {
  const std::string dir = TAVORO_TEST_TMP;
  std::filesystem::create_directories(dir);
  const std::string corpus = TAVORO_CORPUS_DIR "/ontologies/";
  ASSERT_EQ(std::system(("gzip -dc " + corpus + "galen-el.rdf.gz > " + dir + "/galen-el.rdf").c_str()), 0);
  ASSERT_EQ(std::system(("gzip -dc " + corpus + "galen-el.nt.gz > " + dir + "/galen-el.nt").c_str()), 0);
  auto xml = rdf::parse_rdf_xml_triples(read_file(dir + "/galen-el.rdf"), "http://www.co-ode.org/ontologies/galen");
  ASSERT_TRUE(xml) << xml.error().display();
  auto nt = rdf::parse_ntriples_triples(read_file(dir + "/galen-el.nt"));
  ASSERT_TRUE(nt) << nt.error().display();
  EXPECT_EQ(xml->size(), 245662u);
  EXPECT_TRUE(rdf::are_isomorphic(*xml, *nt));
}

}  // namespace
