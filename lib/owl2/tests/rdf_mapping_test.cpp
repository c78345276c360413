// The reverse mapping on small graphs: each case is a graph in N-Triples with prefixed names and the components it
// must give, written in functional syntax.
#include <gtest/gtest.h>

#include <string>

#include "owl2/functional.hpp"
#include "owl2/rdf_to_owl.hpp"
#include "owl2/rdf_vocabulary.hpp"
#include "owl2/rdf_xml.hpp"
#include "rdf/ntriples.hpp"
#include "rdf_support.hpp"

namespace owl2 {
namespace {

// Prefixes, each with its colon, and the namespace each one stands for; expand_name tries them in
// this order and uses the first one that starts the token.
constexpr const char* kPrefixes[][2] = {
    {"ex:", "http://example.org/"},
    {"rdf:", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"},
    {"rdfs:", "http://www.w3.org/2000/01/rdf-schema#"},
    {"owl:", "http://www.w3.org/2002/07/owl#"},
    {"xsd:", "http://www.w3.org/2001/XMLSchema#"},
    {"swrl:", "http://www.w3.org/2003/11/swrl#"},
    {"swrlb:", "http://www.w3.org/2003/11/swrlb#"},
};

std::string expand_name(const std::string& token) {
  for (const auto& [prefix, ns] : kPrefixes)
    if (token.starts_with(prefix)) return "<" + std::string(ns) + token.substr(std::string_view(prefix).size()) + ">";
  return token;
}

// N-Triples with prefixed names (ex:a) in place of IRIs and several triples to a line.
std::string expand(const std::string& text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    // A quoted literal is copied byte for byte up to its closing quote, so colons and spaces
    // inside it are never taken as names. A backslash skips the byte after it, so an escaped quote
    // does not end the literal.
    if (c == '"') {
      std::size_t j = i + 1;
      while (j < text.size() && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
      out.append(text, i, j + 1 - i);
      i = j + 1;
      if (text.compare(i, 2, "^^") == 0) {
        out += "^^";
        i += 2;
      }
      continue;
    }
    // Whitespace is copied unchanged, so the text keeps its spacing and line breaks besides the
    // newline added after each dot.
    if (std::isspace(static_cast<unsigned char>(c))) {
      out += c;
      ++i;
      continue;
    }
    // Any other token runs up to the next whitespace byte.
    std::size_t j = i;
    while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    std::string token = text.substr(i, j - i);
    // A dot ends a triple only when it stands alone between whitespace. It gains a newline so
    // every triple sits on a line of its own for the N-Triples parser.
    out += token == "." ? ".\n" : expand_name(token);
    i = j;
  }
  return out;
}

// Prefix declarations put before "Ontology(" so the expected components can use the same prefixed
// names as the graphs. swrl: is not among them, and none of the expected texts uses it.
constexpr const char* kFunctionalPrefixes =
    "Prefix(ex:=<http://example.org/>)\n"
    "Prefix(rdf:=<http://www.w3.org/1999/02/22-rdf-syntax-ns#>)\n"
    "Prefix(rdfs:=<http://www.w3.org/2000/01/rdf-schema#>)\n"
    "Prefix(owl:=<http://www.w3.org/2002/07/owl#>)\n"
    "Prefix(xsd:=<http://www.w3.org/2001/XMLSchema#>)\n"
    "Prefix(swrlb:=<http://www.w3.org/2003/11/swrlb#>)\n";

struct MappingCase {
  // Becomes the test's name, so it may use only letters, digits and underscores.
  const char* name;
  // Triples in the abbreviated form that expand takes.
  const char* triples;
  const char* components;  // the body of "Ontology(...)" (with the ontology IRI when the graph names one)
};

class ReverseMapping : public ::testing::TestWithParam<MappingCase> {};

// The graph and the expected text go through separate readers into the same cache, and the
// difference between the two component sets must be empty.
TEST_P(ReverseMapping, GivesTheComponents) {
  // The N-Triples parser needs full IRIs, which expand supplies, so a failure here points at the
  // case's text rather than at the mapping.
  auto triples = rdf::parse_ntriples_triples(expand(GetParam().triples));
  ASSERT_TRUE(triples) << triples.error().display();
  IriCache cache;
  // The parsed triples go straight to the mapping; the graph never passes through RDF/XML here.
  ComponentSet got = map_rdf_to_owl(*triples, cache);
  // The expected text is read as a whole functional-syntax document, and only its components are
  // compared.
  auto want = read_functional_syntax(std::string(kFunctionalPrefixes) + "Ontology(" + GetParam().components + ")",
                                     cache);
  ASSERT_TRUE(want) << want.error().display();
  EXPECT_EQ(testing::difference(got, want->components), "");
}

using testing::axiom_count;

// Because the difference must be empty, an absent item is tested as much as a present one. In
// Declarations the blank node typed owl:Class gives no declaration. In Owl1FormsReadAsOwl2 the
// class equivalent to itself and the individual same as itself give no axiom. In
// EquivalenceOfUntypedIris ex:a and ex:b give nothing. In BrokenStructuresAreDropped only the
// literal object survives. Where a graph names an ontology, its IRI and version IRI open the
// expected text, as in Header.
const MappingCase kCases[] = {
    {"Declarations",
     "ex:C rdf:type owl:Class . ex:op rdf:type owl:ObjectProperty . ex:dp rdf:type owl:DatatypeProperty .\n"
     "ex:ap rdf:type owl:AnnotationProperty . ex:i rdf:type owl:NamedIndividual . ex:D rdf:type rdfs:Datatype .\n"
     "rdfs:label rdf:type owl:AnnotationProperty . _:x rdf:type owl:Class . rdfs:Resource rdf:type rdfs:Class .",
     "Declaration(Class(ex:C)) Declaration(ObjectProperty(ex:op)) Declaration(DataProperty(ex:dp))"
     "Declaration(AnnotationProperty(ex:ap)) Declaration(NamedIndividual(ex:i)) Declaration(Datatype(ex:D))"
     "Declaration(AnnotationProperty(rdfs:label)) Declaration(Class(rdfs:Resource))"},
    {"Header",
     "ex:o rdf:type owl:Ontology . ex:o owl:versionIRI ex:o1 . ex:o owl:imports ex:other .\n"
     "ex:o rdfs:comment \"about\"@en . ex:o ex:note \"plain\" .\n"
     "_:r rdf:type owl:Annotation . _:r owl:annotatedSource ex:o . _:r owl:annotatedProperty rdfs:comment .\n"
     "_:r owl:annotatedTarget \"about\"@en . _:r rdfs:label \"meta\" .",
     "ex:o ex:o1 Import(ex:other) Annotation(Annotation(rdfs:label \"meta\") rdfs:comment \"about\"@en)"
     "Annotation(ex:note \"plain\")"},
    {"BooleanClassExpressionsInLists",
     "ex:A rdfs:subClassOf _:i . _:i rdf:type owl:Class . _:i owl:intersectionOf _:l1 .\n"
     "_:l1 rdf:first ex:B . _:l1 rdf:rest _:l2 . _:l2 rdf:first _:u . _:l2 rdf:rest rdf:nil .\n"
     "_:u owl:unionOf _:m1 . _:m1 rdf:first _:c . _:m1 rdf:rest _:m2 . _:m2 rdf:first _:o . _:m2 rdf:rest rdf:nil .\n"
     "_:c owl:complementOf ex:C . _:o owl:oneOf _:n1 . _:n1 rdf:first ex:i . _:n1 rdf:rest rdf:nil .",
     "SubClassOf(ex:A ObjectIntersectionOf(ex:B ObjectUnionOf(ObjectComplementOf(ex:C) ObjectOneOf(ex:i))))"},
    {"ObjectRestrictions",
     "ex:p rdf:type owl:ObjectProperty .\n"
     "ex:A rdfs:subClassOf _:s . _:s rdf:type owl:Restriction . _:s owl:onProperty ex:p . _:s owl:someValuesFrom ex:B .\n"
     "ex:A rdfs:subClassOf _:a . _:a owl:onProperty _:inv . _:inv owl:inverseOf ex:p . _:a owl:allValuesFrom ex:B .\n"
     "ex:A rdfs:subClassOf _:h . _:h owl:onProperty ex:p . _:h owl:hasValue ex:i .\n"
     "ex:A rdfs:subClassOf _:f . _:f owl:onProperty ex:p . _:f owl:hasSelf \"true\"^^xsd:boolean .\n"
     "ex:A rdfs:subClassOf _:m . _:m owl:onProperty ex:p . _:m owl:minCardinality \"2\"^^xsd:nonNegativeInteger .\n"
     "ex:A rdfs:subClassOf _:q . _:q owl:onProperty ex:p . _:q owl:maxQualifiedCardinality "
     "\"3\"^^xsd:nonNegativeInteger . _:q owl:onClass ex:B .\n"
     "ex:A rdfs:subClassOf _:e . _:e owl:onProperty ex:p . _:e owl:cardinality \"1\"^^xsd:nonNegativeInteger .",
     "Declaration(ObjectProperty(ex:p)) SubClassOf(ex:A ObjectSomeValuesFrom(ex:p ex:B))"
     "SubClassOf(ex:A ObjectAllValuesFrom(ObjectInverseOf(ex:p) ex:B)) SubClassOf(ex:A ObjectHasValue(ex:p ex:i))"
     "SubClassOf(ex:A ObjectHasSelf(ex:p)) SubClassOf(ex:A ObjectMinCardinality(2 ex:p))"
     "SubClassOf(ex:A ObjectMaxCardinality(3 ex:p ex:B)) SubClassOf(ex:A ObjectExactCardinality(1 ex:p))"},
    {"DataRestrictionsByTypingOrFiller",
     "ex:dp rdf:type owl:DatatypeProperty .\n"
     "ex:A rdfs:subClassOf _:s . _:s owl:onProperty ex:dp . _:s owl:someValuesFrom ex:D .\n"
     "ex:A rdfs:subClassOf _:u . _:u owl:onProperty ex:q . _:u owl:allValuesFrom xsd:integer .\n"
     "ex:A rdfs:subClassOf _:h . _:h owl:onProperty ex:q . _:h owl:hasValue \"5\"^^xsd:integer .\n"
     "ex:A rdfs:subClassOf _:m . _:m owl:onProperty ex:dp . _:m owl:minCardinality \"1\"^^xsd:nonNegativeInteger .\n"
     "ex:A rdfs:subClassOf _:x . _:x owl:onProperty ex:q . _:x owl:qualifiedCardinality "
     "\"2\"^^xsd:nonNegativeInteger . _:x owl:onDataRange xsd:string .\n"
     "ex:A rdfs:subClassOf _:n . _:n owl:onProperties _:l . _:l rdf:first ex:dp . _:l rdf:rest _:l2 .\n"
     "_:l2 rdf:first ex:dp2 . _:l2 rdf:rest rdf:nil . _:n owl:someValuesFrom xsd:integer .\n"
     // A property typed both ways is read by its filler or range.
     "ex:both rdf:type owl:DatatypeProperty . ex:both rdf:type owl:ObjectProperty . ex:both rdfs:range xsd:byte .\n"
     "ex:A rdfs:subClassOf _:b . _:b owl:onProperty ex:both . _:b owl:someValuesFrom xsd:integer .\n"
     "ex:A rdfs:subClassOf _:c . _:c owl:onProperty ex:both . _:c owl:someValuesFrom ex:B .",
     "Declaration(DataProperty(ex:dp)) SubClassOf(ex:A DataSomeValuesFrom(ex:dp ex:D))"
     "SubClassOf(ex:A DataAllValuesFrom(ex:q xsd:integer)) SubClassOf(ex:A DataHasValue(ex:q \"5\"^^xsd:integer))"
     "SubClassOf(ex:A DataMinCardinality(1 ex:dp)) SubClassOf(ex:A DataExactCardinality(2 ex:q xsd:string))"
     "SubClassOf(ex:A DataSomeValuesFrom(ex:dp ex:dp2 xsd:integer))"
     "Declaration(DataProperty(ex:both)) Declaration(ObjectProperty(ex:both)) DataPropertyRange(ex:both xsd:byte)"
     "SubClassOf(ex:A DataSomeValuesFrom(ex:both xsd:integer)) SubClassOf(ex:A ObjectSomeValuesFrom(ex:both ex:B))"},
    {"DataRanges",
     "ex:D rdf:type rdfs:Datatype . ex:D owl:equivalentClass _:r . _:r rdf:type rdfs:Datatype .\n"
     "_:r owl:onDatatype xsd:integer . _:r owl:withRestrictions _:l . _:l rdf:first _:f . _:l rdf:rest rdf:nil .\n"
     "_:f xsd:minInclusive \"0\"^^xsd:integer .\n"
     "ex:dp rdf:type owl:DatatypeProperty . ex:dp rdfs:range _:c . _:c rdf:type rdfs:Datatype .\n"
     "_:c owl:datatypeComplementOf _:o . _:o rdf:type rdfs:Datatype . _:o owl:oneOf _:m .\n"
     "_:m rdf:first \"a\" . _:m rdf:rest _:m2 . _:m2 rdf:first \"b\"@en . _:m2 rdf:rest rdf:nil .\n"
     "ex:dp rdfs:range _:i . _:i rdf:type rdfs:Datatype . _:i owl:unionOf _:k . _:k rdf:first xsd:integer .\n"
     "_:k rdf:rest _:k2 . _:k2 rdf:first xsd:string . _:k2 rdf:rest rdf:nil .",
     "Declaration(Datatype(ex:D)) Declaration(DataProperty(ex:dp))"
     "DatatypeDefinition(ex:D DatatypeRestriction(xsd:integer xsd:minInclusive \"0\"^^xsd:integer))"
     "DataPropertyRange(ex:dp DataComplementOf(DataOneOf(\"a\" \"b\"@en)))"
     "DataPropertyRange(ex:dp DataUnionOf(xsd:integer xsd:string))"},
    {"PropertyAxiomsFollowTyping",
     "ex:op rdf:type owl:ObjectProperty . ex:dp rdf:type owl:DatatypeProperty . ex:ap rdf:type "
     "owl:AnnotationProperty .\n"
     "ex:op rdfs:subPropertyOf ex:op2 . ex:dp rdfs:subPropertyOf ex:dp2 . ex:ap rdfs:subPropertyOf ex:ap2 .\n"
     "ex:op rdfs:domain ex:A . ex:dp rdfs:domain ex:A . ex:ap rdfs:domain ex:A .\n"
     "ex:op rdfs:range ex:B . ex:dp rdfs:range xsd:string . ex:ap rdfs:range ex:B . ex:u rdfs:range xsd:integer .\n"
     "ex:op rdf:type owl:FunctionalProperty . ex:dp rdf:type owl:FunctionalProperty .\n"
     "ex:t rdf:type owl:TransitiveProperty . ex:op owl:inverseOf ex:t . ex:t owl:inverseOf ex:op .\n"
     "ex:op owl:equivalentProperty ex:op2 . ex:dp owl:propertyDisjointWith ex:dp2 .",
     "Declaration(ObjectProperty(ex:op)) Declaration(DataProperty(ex:dp)) Declaration(AnnotationProperty(ex:ap))"
     "SubObjectPropertyOf(ex:op ex:op2) SubDataPropertyOf(ex:dp ex:dp2) SubAnnotationPropertyOf(ex:ap ex:ap2)"
     "ObjectPropertyDomain(ex:op ex:A) DataPropertyDomain(ex:dp ex:A) AnnotationPropertyDomain(ex:ap ex:A)"
     "ObjectPropertyRange(ex:op ex:B) DataPropertyRange(ex:dp xsd:string) AnnotationPropertyRange(ex:ap ex:B)"
     "DataPropertyRange(ex:u xsd:integer) FunctionalObjectProperty(ex:op) FunctionalDataProperty(ex:dp)"
     "Declaration(ObjectProperty(ex:t)) TransitiveObjectProperty(ex:t) InverseObjectProperties(ex:op ex:t)"
     "EquivalentObjectProperties(ex:op ex:op2) DisjointDataProperties(ex:dp ex:dp2)"},
    {"Owl1FormsReadAsOwl2",
     "ex:A owl:complementOf ex:B . ex:C rdf:type rdfs:Class . ex:C owl:oneOf _:l . _:l rdf:first ex:i .\n"
     "_:l rdf:rest rdf:nil . ex:D owl:intersectionOf _:m . _:m rdf:first ex:B . _:m rdf:rest rdf:nil .\n"
     "ex:E owl:unionOf _:n . _:n rdf:first ex:A . _:n rdf:rest _:n2 . _:n2 rdf:first ex:B . _:n2 rdf:rest rdf:nil .\n"
     "ex:s rdf:type owl:SymmetricProperty . ex:E owl:equivalentClass ex:E . ex:i owl:sameAs ex:i .",
     "EquivalentClasses(ex:A ObjectComplementOf(ex:B)) Declaration(Class(ex:C)) EquivalentClasses(ex:C ObjectOneOf(ex:i))"
     "EquivalentClasses(ex:D ex:B) EquivalentClasses(ex:E ObjectUnionOf(ex:A ex:B))"
     "Declaration(ObjectProperty(ex:s)) SymmetricObjectProperty(ex:s)"},
    {"UntypedPropertiesAreAnnotationProperties",
     "ex:p rdfs:subPropertyOf ex:q . ex:p rdfs:domain ex:A . ex:p rdf:type owl:FunctionalProperty .\n"
     "ex:p owl:equivalentProperty ex:q . ex:x ex:p ex:y . ex:r owl:inverseOf ex:s . ex:x ex:r ex:y .\n"
     "ex:t rdfs:range ex:C . ex:x ex:t ex:y . rdf:Bag rdf:type owl:Class . _:b rdf:type rdf:Bag .\n"
     "rdf:type rdfs:domain ex:Y . owl:imports rdfs:range owl:Ontology . owl:imports rdfs:domain owl:Ontology .",
     "SubAnnotationPropertyOf(ex:p ex:q) AnnotationPropertyDomain(ex:p ex:A) AnnotationAssertion(ex:p ex:x ex:y)"
     "InverseObjectProperties(ex:r ex:s) ObjectPropertyAssertion(ex:r ex:x ex:y)"
     "ObjectPropertyRange(ex:t ex:C) ObjectPropertyAssertion(ex:t ex:x ex:y)"
     "Declaration(Class(rdf:Bag)) ClassAssertion(rdf:Bag _:b) AnnotationPropertyDomain(rdf:type ex:Y)"
     "ObjectPropertyRange(owl:imports owl:Ontology) ObjectPropertyDomain(owl:imports owl:Ontology)"},
    // Two IRIs said equivalent are classes only when something says one of them is: its typing, a class
    // assertion, a subclass axiom, or being the top or bottom class. Otherwise they could as well be datatypes.
    {"EquivalenceOfUntypedIris",
     "ex:a owl:equivalentClass ex:b . ex:c owl:equivalentClass ex:d . ex:x rdf:type ex:c .\n"
     "ex:e rdfs:subClassOf ex:f . ex:f owl:equivalentClass ex:g . ex:h owl:equivalentClass owl:Thing .\n"
     "ex:k rdf:type owl:Class . ex:l owl:equivalentClass ex:k . ex:m owl:equivalentClass _:r .\n"
     "_:r owl:onProperty ex:p . _:r owl:someValuesFrom ex:n .",
     "EquivalentClasses(ex:c ex:d) ClassAssertion(ex:c ex:x) SubClassOf(ex:e ex:f) EquivalentClasses(ex:f ex:g)"
     "EquivalentClasses(ex:h owl:Thing) Declaration(Class(ex:k)) EquivalentClasses(ex:l ex:k)"
     "EquivalentClasses(ex:m ObjectSomeValuesFrom(ex:p ex:n))"},
    // A key property that nothing types is a data property.
    {"ChainsAndKeys",
     "ex:dp rdf:type owl:DatatypeProperty . ex:q rdf:type owl:ObjectProperty .\n"
     "ex:p owl:propertyChainAxiom _:l . _:l rdf:first ex:q . _:l rdf:rest _:l2 . _:l2 rdf:first _:inv .\n"
     "_:inv owl:inverseOf ex:r . _:l2 rdf:rest rdf:nil .\n"
     "ex:A owl:hasKey _:k . _:k rdf:first ex:dp . _:k rdf:rest _:k2 . _:k2 rdf:first ex:q . _:k2 rdf:rest _:k3 .\n"
     "_:k3 rdf:first ex:u . _:k3 rdf:rest _:k4 . _:k4 rdf:first _:inv . _:k4 rdf:rest rdf:nil .",
     "Declaration(DataProperty(ex:dp)) Declaration(ObjectProperty(ex:q))"
     "SubObjectPropertyOf(ObjectPropertyChain(ex:q ObjectInverseOf(ex:r)) ex:p)"
     "HasKey(ex:A (ex:q ObjectInverseOf(ex:r)) (ex:dp ex:u))"},
    {"NaryAxiomsOnTheirOwnNodes",
     "_:d rdf:type owl:AllDisjointClasses . _:d owl:members _:l . _:l rdf:first ex:A . _:l rdf:rest _:l2 .\n"
     "_:l2 rdf:first ex:B . _:l2 rdf:rest _:l3 . _:l3 rdf:first ex:C . _:l3 rdf:rest rdf:nil .\n"
     "_:d rdfs:comment \"three\" .\n"
     "_:x rdf:type owl:AllDifferent . _:x owl:distinctMembers _:m . _:m rdf:first ex:i . _:m rdf:rest _:m2 .\n"
     "_:m2 rdf:first ex:j . _:m2 rdf:rest rdf:nil .\n"
     "ex:dp rdf:type owl:DatatypeProperty . _:p rdf:type owl:AllDisjointProperties . _:p owl:members _:n .\n"
     "_:n rdf:first ex:dp . _:n rdf:rest _:n2 . _:n2 rdf:first ex:dq . _:n2 rdf:rest rdf:nil .\n"
     "_:u rdf:type owl:AllDisjointProperties . _:u owl:members _:w . _:w rdf:first ex:u1 . _:w rdf:rest _:w2 .\n"
     "_:w2 rdf:first ex:u2 . _:w2 rdf:rest rdf:nil .\n"
     "ex:U owl:disjointUnionOf _:l . ex:A owl:disjointWith ex:B . ex:B owl:disjointWith ex:A .",
     "Declaration(DataProperty(ex:dp)) DisjointClasses(Annotation(rdfs:comment \"three\") ex:A ex:B ex:C)"
     "DifferentIndividuals(ex:i ex:j) DisjointDataProperties(ex:dp ex:dq) DisjointUnion(ex:U ex:A ex:B ex:C)"
     "DisjointDataProperties(ex:u1 ex:u2)"
     "DisjointClasses(ex:A ex:B)"},
    {"NegativeAssertions",
     "ex:p rdf:type owl:ObjectProperty . ex:dp rdf:type owl:DatatypeProperty .\n"
     "_:n rdf:type owl:NegativePropertyAssertion . _:n owl:sourceIndividual ex:i . _:n owl:assertionProperty ex:p .\n"
     "_:n owl:targetIndividual ex:j .\n"
     "_:m rdf:type owl:NegativePropertyAssertion . _:m owl:sourceIndividual ex:i . _:m owl:assertionProperty ex:dp .\n"
     "_:m owl:targetValue \"7\"^^xsd:integer . _:m rdfs:label \"not seven\" .",
     "Declaration(ObjectProperty(ex:p)) Declaration(DataProperty(ex:dp))"
     "NegativeObjectPropertyAssertion(ex:p ex:i ex:j)"
     "NegativeDataPropertyAssertion(Annotation(rdfs:label \"not seven\") ex:dp ex:i \"7\"^^xsd:integer)"},
    {"AssertionsByPredicateTyping",
     "ex:p rdf:type owl:ObjectProperty . ex:dp rdf:type owl:DatatypeProperty .\n"
     "ex:i ex:p ex:j . ex:i ex:dp \"x\"^^xsd:string . ex:i ex:dp \"y\"@de . ex:i ex:undeclared \"z\" .\n"
     "ex:i ex:undeclared ex:k . ex:i rdf:type ex:A . _:b rdf:type ex:A . _:b ex:p ex:i . ex:i owl:sameAs ex:j .\n"
     "ex:j owl:sameAs ex:i . ex:i owl:differentFrom _:b . ex:i rdf:type owl:Thing . ex:i rdfs:seeAlso ex:k .\n"
     "ex:i owl:topObjectProperty ex:j . ex:i owl:bottomDataProperty \"v\" . ex:i owl:members ex:j .",
     "Declaration(ObjectProperty(ex:p)) Declaration(DataProperty(ex:dp)) ObjectPropertyAssertion(ex:p ex:i ex:j)"
     "DataPropertyAssertion(ex:dp ex:i \"x\") DataPropertyAssertion(ex:dp ex:i \"y\"@de)"
     "AnnotationAssertion(ex:undeclared ex:i \"z\") AnnotationAssertion(ex:undeclared ex:i ex:k)"
     "ClassAssertion(ex:A ex:i) ClassAssertion(ex:A _:b) ObjectPropertyAssertion(ex:p _:b ex:i)"
     "SameIndividual(ex:i ex:j) DifferentIndividuals(ex:i _:b) ClassAssertion(owl:Thing ex:i)"
     "AnnotationAssertion(rdfs:seeAlso ex:i ex:k) ObjectPropertyAssertion(owl:topObjectProperty ex:i ex:j)"
     "DataPropertyAssertion(owl:bottomDataProperty ex:i \"v\")"},
    {"AxiomAnnotationsThroughReification",
     "ex:A rdfs:subClassOf ex:B .\n"
     "_:r1 rdf:type owl:Axiom . _:r1 owl:annotatedSource ex:A . _:r1 owl:annotatedProperty rdfs:subClassOf .\n"
     "_:r1 owl:annotatedTarget ex:B . _:r1 rdfs:comment \"one\" .\n"
     "_:r2 rdf:type owl:Axiom . _:r2 owl:annotatedSource ex:A . _:r2 owl:annotatedProperty rdfs:subClassOf .\n"
     "_:r2 owl:annotatedTarget ex:B . _:r2 rdfs:comment \"two\" .\n"
     "_:a rdf:type owl:Annotation . _:a owl:annotatedSource _:r2 . _:a owl:annotatedProperty rdfs:comment .\n"
     "_:a owl:annotatedTarget \"two\" . _:a rdfs:label \"on the annotation\" .\n"
     "ex:A rdfs:label \"A\" . _:r3 rdf:type owl:Axiom . _:r3 owl:annotatedSource ex:A .\n"
     "_:r3 owl:annotatedProperty rdfs:label . _:r3 owl:annotatedTarget \"A\" . _:r3 ex:source ex:doc .\n"
     "ex:A rdf:type owl:Class . _:r4 rdf:type owl:Axiom . _:r4 owl:annotatedSource ex:A .\n"
     "_:r4 owl:annotatedProperty rdf:type . _:r4 owl:annotatedTarget owl:Class . _:r4 rdfs:comment \"declared\" .",
     "SubClassOf(Annotation(rdfs:comment \"one\") ex:A ex:B)"
     "SubClassOf(Annotation(Annotation(rdfs:label \"on the annotation\") rdfs:comment \"two\") ex:A ex:B)"
     "AnnotationAssertion(Annotation(ex:source ex:doc) rdfs:label ex:A \"A\")"
     "Declaration(Annotation(rdfs:comment \"declared\") Class(ex:A))"},
    {"ReificationRepeatingTheList",
     "ex:p owl:propertyChainAxiom _:l . _:l rdf:first ex:q . _:l rdf:rest _:l2 . _:l2 rdf:first ex:r .\n"
     "_:l2 rdf:rest rdf:nil .\n"
     "_:x rdf:type owl:Axiom . _:x owl:annotatedSource ex:p . _:x owl:annotatedProperty owl:propertyChainAxiom .\n"
     "_:x owl:annotatedTarget _:c . _:c rdf:first ex:q . _:c rdf:rest _:c2 . _:c2 rdf:first ex:r .\n"
     "_:c2 rdf:rest rdf:nil . _:x rdfs:comment \"chain\" .",
     "SubObjectPropertyOf(Annotation(rdfs:comment \"chain\") ObjectPropertyChain(ex:q ex:r) ex:p)"},
    {"Rules",
     "ex:x rdf:type swrl:Variable . ex:y rdf:type swrl:Variable . ex:p rdf:type owl:ObjectProperty .\n"
     "ex:dp rdf:type owl:DatatypeProperty .\n"
     "_:r rdf:type swrl:Imp . _:r swrl:body _:b . _:r swrl:head _:h . _:r rdfs:comment \"rule\" .\n"
     "_:b rdf:type swrl:AtomList . _:b rdf:first _:a1 . _:b rdf:rest _:b2 . _:b2 rdf:first _:a2 .\n"
     "_:b2 rdf:rest _:b3 . _:b3 rdf:first _:a3 . _:b3 rdf:rest rdf:nil .\n"
     "_:a1 rdf:type swrl:ClassAtom . _:a1 swrl:classPredicate ex:A . _:a1 swrl:argument1 ex:x .\n"
     "_:a2 rdf:type swrl:DatavaluedPropertyAtom . _:a2 swrl:propertyPredicate ex:dp . _:a2 swrl:argument1 ex:x .\n"
     "_:a2 swrl:argument2 ex:y .\n"
     "_:a3 rdf:type swrl:BuiltinAtom . _:a3 swrl:builtin swrlb:greaterThan . _:a3 swrl:arguments _:g .\n"
     "_:g rdf:first ex:y . _:g rdf:rest _:g2 . _:g2 rdf:first \"3\"^^xsd:integer . _:g2 rdf:rest rdf:nil .\n"
     "_:h rdf:first _:a4 . _:h rdf:rest rdf:nil . _:a4 rdf:type swrl:IndividualPropertyAtom .\n"
     "_:a4 swrl:propertyPredicate ex:p . _:a4 swrl:argument1 ex:x . _:a4 swrl:argument2 ex:i .",
     "Declaration(ObjectProperty(ex:p)) Declaration(DataProperty(ex:dp))"
     "DLSafeRule(Annotation(rdfs:comment \"rule\") Body(ClassAtom(ex:A Variable(ex:x))"
     "DataPropertyAtom(ex:dp Variable(ex:x) Variable(ex:y))"
     "BuiltInAtom(swrlb:greaterThan Variable(ex:y) \"3\"^^xsd:integer))"
     "Head(ObjectPropertyAtom(ex:p Variable(ex:x) ex:i)))"},
    {"BrokenStructuresAreDropped",
     "ex:A rdfs:subClassOf _:l . _:l owl:intersectionOf _:c . _:c rdf:first ex:B . _:c rdf:rest _:c .\n"
     "ex:A rdfs:subClassOf _:r . _:r rdf:type owl:Restriction . _:r owl:onProperty ex:p .\n"
     "ex:A rdfs:subClassOf _:s . _:s owl:onProperty ex:p . _:s owl:someValuesFrom _:s .\n"
     "ex:A rdfs:subClassOf _:m . _:m owl:onProperty ex:p . _:m owl:minCardinality \"many\" .\n"
     "ex:A owl:disjointUnionOf ex:notAList . _:z owl:annotatedSource ex:A . _:z rdfs:comment \"orphan\" .\n"
     "ex:A rdfs:subClassOf \"literal\" .",
     // A literal given to a thing of its own by a triple that maps to nothing is kept, as an annotation.
     "AnnotationAssertion(rdfs:subClassOf ex:A \"literal\")"},
};

// Test names come straight from each case's name.
INSTANTIATE_TEST_SUITE_P(Graphs, ReverseMapping, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Maps three label triples on one subject, one for each literal form, and checks the literal that
// each resulting annotation assertion carries.
TEST(ReverseMapping, LiteralForms) {
  // A simple literal (xsd:string) is the plain literal of the model; other datatypes and language tags stay.
  std::vector<rdf::RdfTriple> triples = {
      {rdf::RdfTerm::iri("http://example.org/i"), rdf::RdfTerm::iri("http://www.w3.org/2000/01/rdf-schema#label"),
       rdf::RdfTerm::literal("plain")},
      {rdf::RdfTerm::iri("http://example.org/i"), rdf::RdfTerm::iri("http://www.w3.org/2000/01/rdf-schema#label"),
       rdf::RdfTerm::lang_literal("tagged", "en-GB")},
      {rdf::RdfTerm::iri("http://example.org/i"), rdf::RdfTerm::iri("http://www.w3.org/2000/01/rdf-schema#label"),
       rdf::RdfTerm::literal("1", "http://www.w3.org/2001/XMLSchema#integer")},
  };
  IriCache cache;
  // The test expects each of the three triples to give one annotation assertion; the loop below
  // collects only those.
  ComponentSet set = map_rdf_to_owl(triples, cache);
  std::vector<Literal> values;
  for (const auto& c : set)
    if (const auto* a = std::get_if<AnnotationAssertion>(&c.component))
      values.push_back(std::get<Literal>(a->value));
  // Sorting gives an order that does not depend on how the set iterates, so the three values can
  // be checked by position.
  std::sort(values.begin(), values.end());
  ASSERT_EQ(values.size(), 3u);
  // The integer literal keeps its datatype and has an empty language tag.
  EXPECT_EQ(values[0], (Literal{"1", "", Datatype{make_iri(cache, "http://www.w3.org/2001/XMLSchema#integer")}}));
  // The xsd:string literal comes back with no datatype at all, equal to a literal written without
  // one.
  EXPECT_EQ(values[1], (Literal{"plain", "", std::nullopt}));
  // The tagged literal keeps "en-GB" and gets no datatype.
  EXPECT_EQ(values[2], (Literal{"tagged", "en-GB", std::nullopt}));
}

// How many triples a graph leaves unused: those that give no component and take part in none.
TEST(ReverseMapping, CountsTheTriplesItLeavesUnused) {
  // A graph in expand's abbreviated form, and how many of its triples must remain unused.
  struct Case {
    const char* triples;
    std::size_t unused;
  };
  // Worked count for the second case: 4 unused triples. They are the FunctionalProperty typing of
  // the untyped ex:p (1), the subclass triple whose restriction has no filler (1) and that
  // restriction's own two triples (2). The sameAs with a literal is kept as an annotation and so
  // counts as used.
  const Case cases[] = {
      // A restriction, a list, a reified annotation, the header: every triple is used.
      {"ex:o rdf:type owl:Ontology . ex:o rdfs:comment \"c\" . ex:A rdfs:subClassOf _:r . _:r rdf:type owl:Restriction .\n"
       "_:r owl:onProperty ex:p . _:r owl:someValuesFrom _:u . _:u owl:unionOf _:l . _:l rdf:first ex:B .\n"
       "_:l rdf:rest _:l2 . _:l2 rdf:first ex:C . _:l2 rdf:rest rdf:nil . _:x rdf:type owl:Axiom .\n"
       "_:x owl:annotatedSource ex:A . _:x owl:annotatedProperty rdfs:subClassOf . _:x owl:annotatedTarget _:r .\n"
       "_:x rdfs:comment \"why\" .",
       0},
      // An untyped property's characteristic and a restriction without a filler; built-in vocabulary with a
      // literal is kept as an annotation.
      {"ex:p rdf:type owl:FunctionalProperty . ex:i owl:sameAs \"3\" . ex:A rdfs:subClassOf _:r .\n"
       "_:r rdf:type owl:Restriction . _:r owl:onProperty ex:p .",
       4},
      // A symmetric axiom stated in both directions is one axiom, and both its triples are used.
      {"ex:A owl:disjointWith ex:B . ex:B owl:disjointWith ex:A . ex:p owl:inverseOf ex:q . ex:q owl:inverseOf ex:p .",
       0},
      // A list that does not end leaves the axiom and its cells unused.
      {"ex:A owl:disjointUnionOf _:l . _:l rdf:first ex:B .", 2},
      // An equivalence of two IRIs that nothing types maps to nothing.
      {"ex:A owl:equivalentClass ex:B .", 1},
      // A reification of a triple the graph does not hold annotates nothing, in a graph with a header or without.
      {"_:z owl:annotatedSource ex:A . _:z owl:annotatedProperty rdfs:label . _:z owl:annotatedTarget \"x\" .\n"
       "_:z rdfs:comment \"orphan\" .",
       4},
      {"ex:o rdf:type owl:Ontology . _:z owl:annotatedSource ex:A . _:z owl:annotatedProperty rdfs:label .\n"
       "_:z owl:annotatedTarget \"x\" .",
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.triples);
    // Each case is expanded and parsed just as in the parameterised cases.
    auto triples = rdf::parse_ntriples_triples(expand(c.triples));
    ASSERT_TRUE(triples) << triples.error().display();
    IriCache cache;
    // The mapper is used directly so its unused count can be read. Every triple is added, finish()
    // is called, and only then is unused_triples() read.
    RdfToOwlMapper mapper(cache);
    for (const auto& t : *triples) mapper.add(t);
    mapper.finish();
    EXPECT_EQ(mapper.unused_triples(), c.unused);
  }
}

// An expression nested deeper than the functional reader allows is the same error, not a silently dropped axiom.
TEST(ReverseMapping, DeepNestingIsAnError) {
  // Builds an RDF/XML document in which A is a subclass of B wrapped in the given number of nested
  // anonymous classes, each the complement of the one inside it. The closing loop writes as many
  // end tags as the opening loop wrote start tags, so the XML stays balanced.
  auto nested = [](int levels) {
    std::string doc =
        "<?xml version=\"1.0\"?>\n<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"\n"
        " xmlns:rdfs=\"http://www.w3.org/2000/01/rdf-schema#\" xmlns:owl=\"http://www.w3.org/2002/07/owl#\">\n"
        "<owl:Class rdf:about=\"http://example.org/A\"><rdfs:subClassOf>";
    for (int i = 0; i < levels; ++i) doc += "<owl:Class><owl:complementOf>";
    doc += "<owl:Class rdf:about=\"http://example.org/B\"/>";
    for (int i = 0; i < levels; ++i) doc += "</owl:complementOf></owl:Class>";
    return doc + "</rdfs:subClassOf></owl:Class>\n</rdf:RDF>\n";
  };
  IriCache cache;
  // At 1900 levels the document stays under the limit of 2000 named in the expected error and must
  // read. At 2100 it goes over and must fail, so the limit is tested from both sides with a
  // margin.
  auto shallow = read_rdf_xml(nested(1900), cache);
  ASSERT_TRUE(shallow) << shallow.error().display();
  EXPECT_EQ(axiom_count(*shallow), 3u);  // the subclass axiom and the declarations of A and B
  // The same cache is reused for the deep document after the shallow one.
  auto deep = read_rdf_xml(nested(2100), cache);
  ASSERT_FALSE(deep);
  // The message is compared in full, so its wording is part of what is tested.
  EXPECT_EQ(deep.error().display(), "Parsing Error: expected less deeply nested expressions (at most 2000 levels)");
}

// A namespace with a space in it makes element names into IRIs that no document can hold: refused on reading, as
// the same IRI in rdf:about is, rather than read into a file that cannot be saved and read again.
TEST(ReverseMapping, InvalidIrisFromNamespacesAreRefused) {
  // The ex namespace holds a space, so the element name ex:C expands to the IRI in the expected
  // message, even though the rdf:about value is well formed.
  IriCache cache;
  auto r = read_rdf_xml(
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns:ex=\"http://e.org/a b#\">\n"
      "<ex:C rdf:about=\"http://e.org/x\"/></rdf:RDF>\n",
      cache);
  // The whole read must fail; leaving out just the offending class would not pass.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "Parsing Error: 'http://e.org/a b#C' is not a valid IRI");
}

// Random graphs over the mapping's own vocabulary (with cycles, shared nodes, broken lists and literals in odd
// places) map without failing, and whatever they give can be written and parsed again.
TEST(ReverseMapping, RandomGraphsMapAndWrite) {
  // Vocabulary IRIs come first, then six user IRIs e0 to e5, then eight blank nodes n0 to n7.
  // first_user is the index just past the vocabulary entries, which relies on vocabulary_iris
  // holding vocabulary_size entries.
  std::vector<rdf::RdfTerm> nodes;
  for (std::string_view v : rdfvocab::vocabulary_iris) nodes.push_back(rdf::RdfTerm::iri(std::string(v)));
  for (int i = 0; i < 6; ++i) nodes.push_back(rdf::RdfTerm::iri("http://example.org/e" + std::to_string(i)));
  for (int i = 0; i < 8; ++i) nodes.push_back(rdf::RdfTerm::blank("n" + std::to_string(i)));
  // Literals of several kinds: typed numbers, one of them negative, a plain literal and a tagged
  // one, so any object position may receive any of them.
  std::vector<rdf::RdfTerm> literals = {rdf::RdfTerm::literal("1", "http://www.w3.org/2001/XMLSchema#nonNegativeInteger"),
                                        rdf::RdfTerm::literal("x"), rdf::RdfTerm::lang_literal("y", "en"),
                                        rdf::RdfTerm::literal("-3", "http://www.w3.org/2001/XMLSchema#integer")};
  const std::size_t first_user = rdfvocab::vocabulary_size;
  // A fixed seed makes every run produce the same 3000 graphs, so a failure can be reproduced.
  std::uint64_t state = 42;
  auto next = [&](std::size_t n) {
    // A 64-bit linear congruential step; the multiplication and addition wrap modulo 2^64 through
    // unsigned overflow.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The upper 31 bits of the state are reduced modulo n, giving a value in [0, n); n must not be
    // zero.
    return static_cast<std::size_t>((state >> 33) % n);
  };
  std::size_t produced = 0;
  // 3000 rounds of 25 random triples each, and each round is mapped with a fresh cache.
  for (int round = 0; round < 3000; ++round) {
    std::vector<rdf::RdfTriple> triples;
    for (int k = 0; k < 25; ++k) {
      // Subjects are user IRIs or blank nodes; predicates mostly vocabulary; objects anything.
      const rdf::RdfTerm& s = nodes[first_user + next(nodes.size() - first_user)];
      // About one predicate in five is a user IRI, chosen from e0 to e5 by next(6); the others are
      // vocabulary IRIs. The draw that makes this choice is consumed in either case.
      const rdf::RdfTerm& p = next(5) == 0 ? nodes[first_user + next(6)] : nodes[next(first_user)];
      // About one object in six is a literal; the rest may be any node, vocabulary IRIs included.
      rdf::RdfTerm o = next(6) == 0 ? literals[next(literals.size())] : nodes[next(nodes.size())];
      triples.push_back({s, p, o});
    }
    IriCache cache;
    ComponentSet set = map_rdf_to_owl(triples, cache);
    // One component of each set is left out of the count. So a total above 3000 over 3000 rounds
    // means more than that one component per round on average.
    produced += set.size() - 1;
    std::string xml;
    StringSink sink(xml);
    // Whatever the mapping gave, however odd, must be writable and readable again.
    auto w = write_rdf_xml(index_components_by_kind(set), sink);
    ASSERT_TRUE(w) << w.error().display();
    auto back = read_rdf_xml(xml, cache);
    // The written XML is added to the failure message, so the output that failed to read can be
    // inspected.
    ASSERT_TRUE(back) << back.error().display() << "\n" << xml;
  }
  EXPECT_GT(produced, 3000u);  // the graphs do map to components, not only to nothing
}

}  // namespace
}  // namespace owl2
