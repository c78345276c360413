// Reading functional-syntax documents: every construct, the header, prefixes, and the errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "functional_support.hpp"

namespace owl2 {
namespace {

// Declares ':' and the xsd and rdfs names so the case texts can use short forms. render_component
// is given the parsed prefixes, which is why expected outputs come back in the same short forms.
const std::string kPrefixes =
    "Prefix(:=<http://x.org/>)\n"
    "Prefix(xsd:=<http://www.w3.org/2001/XMLSchema#>)\n"
    "Prefix(rdfs:=<http://www.w3.org/2000/01/rdf-schema#>)\n";

// Parses `body` inside an anonymous ontology with kPrefixes and returns its axioms rendered one per line, sorted.
std::string parse_and_render(const std::string& body) {
  // Each call gets its own cache, so the cases share no interned IRIs.
  IriCache cache;
  // The body sits on lines of its own inside an anonymous Ontology. Line numbers in any error
  // therefore count the three prefix lines and the "Ontology(" line first.
  auto doc = read_functional_syntax(kPrefixes + "Ontology(\n" + body + "\n)\n", cache);
  // On failure the error's display text is returned in place of the rendering, so a failing
  // EXPECT_EQ prints the parse error.
  if (!doc) return doc.error().display();
  std::vector<std::string> lines;
  // The OntologyID component is present even for an anonymous ontology, so it is dropped here and
  // only axioms remain.
  for (const auto& c : doc->components)
    if (kind_of(c.component) != ComponentKind::OntologyID) lines.push_back(render_component(c, doc->prefixes));
  // Sorting makes the result independent of the set's iteration order. The lines are joined by
  // "\n" with none at the end, so two axioms give "X\nY".
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const auto& l : lines) out += (out.empty() ? "" : "\n") + l;
  return out;
}

// Returns the first non-ID component. It throws logic_error when there is none, and gtest reports
// that as a failed test.
const AnnotatedComponent& only_axiom(const FunctionalDocument& doc) {
  for (const auto& c : doc.components)
    if (kind_of(c.component) != ComponentKind::OntologyID) return c;
  // Reached only when the document holds nothing but its OntologyID.
  throw std::logic_error("no axiom");
}

// Each text is already in the written form: reading and rendering it again gives it back unchanged.
TEST(FunctionalReader, EveryConstructReadsAndRendersBack) {
  // Each text is a single axiom already written as the renderer writes it, with set operands in
  // rendered order, so the whole string must come back byte for byte.
  const char* cases[] = {
      "Declaration(Class(:A))",
      "Declaration(ObjectProperty(:p))",
      "Declaration(DataProperty(:d))",
      "Declaration(AnnotationProperty(:a))",
      "Declaration(NamedIndividual(:i))",
      "Declaration(Datatype(:dt))",
      "Declaration(Annotation(rdfs:comment \"c\") Class(:A))",
      "SubClassOf(:A :B)",
      "SubClassOf(<http://other.org/A> :B)",
      "SubClassOf(Annotation(rdfs:comment \"c\") :A :B)",
      "SubClassOf(Annotation(Annotation(rdfs:label \"inner\") rdfs:comment \"outer\") :A :B)",
      "EquivalentClasses(:A ObjectIntersectionOf(:B :C))",
      "DisjointClasses(:A :B :C)",
      "DisjointUnion(:A :B :C)",
      "SubClassOf(:A ObjectUnionOf(:B ObjectComplementOf(:C)))",
      "SubClassOf(:A ObjectOneOf(:i :j))",
      "SubClassOf(:A ObjectSomeValuesFrom(ObjectInverseOf(:p) :B))",
      "SubClassOf(:A ObjectAllValuesFrom(:p :B))",
      "SubClassOf(:A ObjectHasValue(:p _:b1))",
      "SubClassOf(:A ObjectHasSelf(:p))",
      "SubClassOf(:A ObjectMinCardinality(2 :p))",
      "SubClassOf(:A ObjectMaxCardinality(3 :p :B))",
      "SubClassOf(:A ObjectExactCardinality(4294967295 :p :B))",
      "SubClassOf(:A DataSomeValuesFrom(:d xsd:integer))",
      "SubClassOf(:A DataSomeValuesFrom(:d :e DatatypeRestriction(xsd:integer xsd:maxInclusive \"9\"^^xsd:integer "
      "xsd:minInclusive \"5\"^^xsd:integer)))",
      "SubClassOf(:A DataAllValuesFrom(:e :d xsd:string))",
      "SubClassOf(:A DataHasValue(:d \"x\"@en))",
      "SubClassOf(:A DataMinCardinality(1 :d))",
      "SubClassOf(:A DataMaxCardinality(1 :d DataUnionOf(xsd:integer xsd:string)))",
      "SubClassOf(:A DataExactCardinality(1 :d DataComplementOf(DataOneOf(\"a\" \"b\"))))",
      "DatatypeDefinition(:dt DataIntersectionOf(xsd:integer DatatypeRestriction(xsd:integer xsd:maxExclusive "
      "\"9\"^^xsd:integer)))",
      "SubObjectPropertyOf(:p :q)",
      "SubObjectPropertyOf(ObjectPropertyChain(:q :p) :r)",
      "EquivalentObjectProperties(:p ObjectInverseOf(:q))",
      "DisjointObjectProperties(:p :q)",
      "InverseObjectProperties(:q :p)",
      "ObjectPropertyDomain(:p :A)",
      "ObjectPropertyRange(:p ObjectIntersectionOf(:A :B))",
      "FunctionalObjectProperty(:p)",
      "InverseFunctionalObjectProperty(:p)",
      "ReflexiveObjectProperty(:p)",
      "IrreflexiveObjectProperty(:p)",
      "SymmetricObjectProperty(:p)",
      "AsymmetricObjectProperty(:p)",
      "TransitiveObjectProperty(ObjectInverseOf(:p))",
      "SubDataPropertyOf(:d :e)",
      "EquivalentDataProperties(:d :e)",
      "DisjointDataProperties(:d :e)",
      "DataPropertyDomain(:d :A)",
      "DataPropertyRange(:d xsd:integer)",
      "FunctionalDataProperty(:d)",
      "HasKey(:A (:p ObjectInverseOf(:q)) (:d))",
      "HasKey(:A () (:d))",
      "SameIndividual(:i :j)",
      "DifferentIndividuals(:i :j _:x)",
      "ClassAssertion(:A :i)",
      "ObjectPropertyAssertion(:p :i _:b)",
      "NegativeObjectPropertyAssertion(ObjectInverseOf(:p) :i :j)",
      "DataPropertyAssertion(:d :i \"1\"^^xsd:integer)",
      "NegativeDataPropertyAssertion(:d _:b \"x\")",
      "AnnotationAssertion(rdfs:label :A \"say \\\"hi\\\" \\\\ there\"@en-GB)",
      "AnnotationAssertion(rdfs:seeAlso _:b :B)",
      "SubAnnotationPropertyOf(:a :b)",
      "AnnotationPropertyDomain(:a :A)",
      "AnnotationPropertyRange(:a xsd:string)",
      "DLSafeRule(Body(ClassAtom(:A Variable(:x)) ObjectPropertyAtom(:p Variable(:x) Variable(:y))) "
      "Head(ClassAtom(ObjectSomeValuesFrom(:p :B) Variable(:y))))",
      "DLSafeRule(Annotation(rdfs:comment \"r\") Body(DataRangeAtom(xsd:integer Variable(:v)) "
      "DataPropertyAtom(:d :i \"1\") BuiltInAtom(:gt Variable(:v) \"18\"^^xsd:integer)) "
      "Head(SameIndividualAtom(Variable(:x) :i) DifferentIndividualsAtom(:i _:j)))",
      "DLSafeRule(Body() Head())",
  };
  // A parse failure shows up here as the error text standing where the axiom was expected.
  for (const char* text : cases) EXPECT_EQ(parse_and_render(text), text);
}

// Inputs that are read into the same components as a different written form.
TEST(FunctionalReader, InputFormsAndSetSemantics) {
  // `input` is what is read and `rendered` is the one line it must render to.
  struct Case {
    const char* input;
    const char* rendered;
  } cases[] = {
      {"SubClassOf(<http://x.org/A> <http://x.org/B>)", "SubClassOf(:A :B)"},
      {"SubClassOf( # a comment ( with \"odd\" <chars\n  :A\t\r\n:B )", "SubClassOf(:A :B)"},
      {"DisjointClasses(:C :A :B :A)", "DisjointClasses(:A :B :C)"},
      {"EquivalentClasses(ObjectIntersectionOf(:C :B :C) :A)", "EquivalentClasses(:A ObjectIntersectionOf(:B :C))"},
      {"SubClassOf(Annotation(rdfs:label \"b\") Annotation(rdfs:label \"a\") Annotation(rdfs:label \"b\") :A :B)",
       "SubClassOf(Annotation(rdfs:label \"a\") Annotation(rdfs:label \"b\") :A :B)"},
      {"DataPropertyRange(:d DataOneOf(\"b\" \"a\"))", "DataPropertyRange(:d DataOneOf(\"a\" \"b\"))"},
      {"SubClassOf(:A :B) SubClassOf(:A :B) SubClassOf(:A\n:B)", "SubClassOf(:A :B)"},
      {"DataPropertyAssertion(:d :i \"x\"^^<http://www.w3.org/2001/XMLSchema#integer>)",
       "DataPropertyAssertion(:d :i \"x\"^^xsd:integer)"},
      // A string literal is the same literal as the plain one.
      {"DataPropertyAssertion(:d :i \"x\"^^xsd:string) DataPropertyAssertion(:d :i \"x\")",
       "DataPropertyAssertion(:d :i \"x\")"},
      // Local parts may hold any character that cannot end a name; rendered, an IRI whose rest is no local name of
      // the PN_LOCAL form is written in full, and a prefix name alone is no prefixed name.
      {"SubClassOf(:a/b#c.d :e%20f=g@h^i)", "SubClassOf(<http://x.org/a/b#c.d> <http://x.org/e%20f=g@h^i>)"},
      {"SubClassOf(: :A)", "SubClassOf(<http://x.org/> :A)"},
      // An unknown backslash sequence stays in the text as it is.
      {"AnnotationAssertion(rdfs:label :A \"a\\nb\")", "AnnotationAssertion(rdfs:label :A \"a\\\\nb\")"},
      {"EquivalentClasses(:A :A)", "EquivalentClasses(:A)"},
  };
  // Set-valued operands are sorted and deduplicated, and repeated axioms collapse to one. For
  // example, "DisjointClasses(:C :A :B :A)" renders as "DisjointClasses(:A :B :C)", and three
  // copies of SubClassOf(:A :B) render as one line.
  for (const auto& c : cases) EXPECT_EQ(parse_and_render(c.input), c.rendered) << c.input;
}

// Inspects the built values directly rather than their rendering: escapes undone, language tag
// kept, blank node label kept with its "_:" prefix.
TEST(FunctionalReader, ValuesAreBuiltAsWritten) {
  IriCache cache;
  auto doc = read_functional_syntax(
      kPrefixes + "Ontology(AnnotationAssertion(rdfs:label _:n1 \"a \\\"q\\\" \\\\ b\"@en-GB))", cache);
  ASSERT_TRUE(doc) << doc.error().display();
  const auto& a = std::get<AnnotationAssertion>(only_axiom(*doc).component);
  EXPECT_EQ(std::get<AnonymousIndividual>(a.subject).id, "_:n1");
  EXPECT_EQ(a.property.iri.str(), "http://www.w3.org/2000/01/rdf-schema#label");
  const auto& lit = std::get<Literal>(a.value);
  EXPECT_EQ(lit.text, "a \"q\" \\ b");
  EXPECT_EQ(lit.lang, "en-GB");
  // A language-tagged literal carries no datatype.
  EXPECT_FALSE(lit.datatype);

  auto plain = read_functional_syntax(kPrefixes + "Ontology(DataPropertyAssertion(:d :i \"\"))", cache);
  ASSERT_TRUE(plain);
  const auto& to = std::get<DataPropertyAssertion>(only_axiom(*plain).component).to;
  // The empty literal reads as empty text, empty language and no datatype; the comparison spells
  // out all three fields.
  EXPECT_EQ(to, (Literal{"", "", std::nullopt}));

  auto card = read_functional_syntax(kPrefixes + "Ontology(SubClassOf(:A ObjectMinCardinality(7 :p)))", cache);
  ASSERT_TRUE(card);
  const auto& sup = std::get<SubClassOf>(only_axiom(*card).component).sup;
  const auto& min = std::get<ObjectMinCardinality>(sup.v);
  EXPECT_EQ(min.n, 7u);
  // ObjectMinCardinality given only a number and a property has no filler.
  EXPECT_FALSE(min.filler);

  // The IRIs are interned: the same text gives the same handle across parses with one cache.
  EXPECT_EQ(cache.intern("http://x.org/A"), std::get<Class>(std::get<SubClassOf>(only_axiom(*card).component).sub.v).iri);
}

// Checks that the header's parts become separate components (ID, imports, ontology annotations)
// alongside the axioms.
TEST(FunctionalReader, HeaderGivesIdImportsAndOntologyAnnotations) {
  IriCache cache;
  // Imports and annotations are interleaved here on purpose, so the index must sort them into
  // their own kinds whatever their document order.
  auto doc = read_functional_syntax(kPrefixes +
                                        "Ontology(:o <http://x.org/o/1.0>\n"
                                        "  Import(<http://x.org/other>)\n"
                                        "  Annotation(Annotation(rdfs:comment \"why\") rdfs:label \"onto\")\n"
                                        "  Annotation(rdfs:comment \"c\")\n"
                                        "  Import(:third)\n"
                                        "  Declaration(Class(:A))\n"
                                        ")",
                                    cache);
  ASSERT_TRUE(doc) << doc.error().display();
  auto index = index_components_by_kind(doc->components);
  // The index groups components by kind; the ID, two imports and two annotations are checked kind
  // by kind.
  ASSERT_EQ(index.of(ComponentKind::OntologyID).size(), 1u);
  const auto& id = std::get<OntologyID>(index.of(ComponentKind::OntologyID)[0].component);
  // The prefixed name ":o" has been expanded through kPrefixes.
  EXPECT_EQ(id.iri->str(), "http://x.org/o");
  EXPECT_EQ(id.version_iri->str(), "http://x.org/o/1.0");
  ASSERT_EQ(index.of(ComponentKind::Import).size(), 2u);
  EXPECT_EQ(std::get<Import>(index.of(ComponentKind::Import)[0].component).iri.str(), "http://x.org/other");
  ASSERT_EQ(index.of(ComponentKind::OntologyAnnotation).size(), 2u);
  // The annotation's own annotation stays inside it; the component itself carries none.
  const auto& annotated = index.of(ComponentKind::OntologyAnnotation)[1];
  EXPECT_TRUE(annotated.annotations.empty());
  const auto& label = std::get<OntologyAnnotation>(annotated.component).annotation;
  EXPECT_EQ(std::get<Literal>(label.value).text, "onto");
  ASSERT_EQ(label.annotations.size(), 1u);
  EXPECT_EQ(std::get<Literal>(label.annotations[0].value).text, "why");
  // The ID, the imports and the ontology annotations are not counted as axioms; only the
  // Declaration is.
  EXPECT_EQ(testing::axiom_count(doc->components), 1u);

  // An anonymous ontology still has its (empty) ID component, and only that.
  auto empty = read_functional_syntax("Ontology()", cache);
  ASSERT_TRUE(empty);
  ASSERT_EQ(empty->components.size(), 1u);
  // The anonymous ID equals a default-constructed OntologyID.
  EXPECT_EQ(std::get<OntologyID>(empty->components.begin()->component), OntologyID{});

  auto iri_only =
      read_functional_syntax("\xEF\xBB\xBFOntology(<http://x.org/o> Declaration(Class(<http://x.org/A>)))", cache);
  ASSERT_TRUE(iri_only);
  const auto* found = find_ontology_id(iri_only->components);
  // An ID with an ontology IRI but no version IRI.
  ASSERT_TRUE(found && found->iri && !found->version_iri);
}

// Later declarations of a name replace earlier ones, and the empty name ':' is an ordinary named
// prefix.
TEST(FunctionalReader, PrefixDeclarationsKeepDocumentOrder) {
  IriCache cache;
  // "b" is declared twice and ':' is written with spaces around it.
  auto doc = read_functional_syntax(
      "Prefix(b:=<http://b.org/>)\n"
      "Prefix( : = <http://empty.org/> )\n"
      "Prefix(a:=<http://a.org/>)\n"
      "Prefix(b:=<http://b2.org/>)\n"
      "Ontology(SubClassOf(b:X :Y))",
      cache);
  ASSERT_TRUE(doc) << doc.error().display();
  using Named = std::vector<std::pair<std::string, std::string>>;
  // b keeps the position of its first declaration but takes the IRI of its second. The empty name
  // appears in `named` with an empty key.
  EXPECT_EQ(doc->prefixes.named,
            (Named{{"b", "http://b2.org/"}, {"", "http://empty.org/"}, {"a", "http://a.org/"}}));
  // Declaring ':' does not set default_prefix.
  EXPECT_FALSE(doc->prefixes.default_prefix);
  const auto& sub = std::get<SubClassOf>(only_axiom(*doc).component);
  // b:X resolves with the later IRI for b.
  EXPECT_EQ(std::get<Class>(sub.sub.v).iri.str(), "http://b2.org/X");
  EXPECT_EQ(std::get<Class>(sub.sup.v).iri.str(), "http://empty.org/Y");

  // The four standard prefix names stand for their namespaces when a document forgets to declare them,
  // without entering its mapping; a declaration overrides them.
  auto standard = read_functional_syntax("Ontology(DataPropertyRange(<http://x.org/d> xsd:integer))", cache);
  ASSERT_TRUE(standard) << standard.error().display();
  // The built-in names are used for resolving but never added to the document's mapping.
  EXPECT_TRUE(standard->prefixes.named.empty());
  EXPECT_EQ(std::get<Datatype>(std::get<DataPropertyRange>(only_axiom(*standard).component).range.v).iri.str(),
            "http://www.w3.org/2001/XMLSchema#integer");
  auto redeclared =
      read_functional_syntax("Prefix(xsd:=<http://example.org/>)Ontology(Declaration(Datatype(xsd:integer)))", cache);
  ASSERT_TRUE(redeclared);
  EXPECT_EQ(std::get<DeclareDatatype>(only_axiom(*redeclared).component).entity.iri.str(),
            "http://example.org/integer");
}

TEST(FunctionalReader, BrokenInputsGiveParseErrorsWithPlace) {
  struct Case {
    std::string input;
    std::string message;  // expected to occur in the display text
  } cases[] = {
      {"", "Parsing Error: expected 'Prefix(' or 'Ontology(' but found the end of the text at line 1, column 1"},
      {"Ontology(", "expected an axiom or ')' but found the end of the text at line 1, column 10"},
      {"Ontology(\n  SubClassOf(:A :B))", "undeclared prefix ':' in ':A' at line 2, column 14"},
      {"Ontology(\n  SubClassOf(foo:A <http://b>))", "undeclared prefix 'foo:' in 'foo:A' at line 2, column 14"},
      {"Ontology(SubClassOf(<http://a> <http://b>)", "found the end of the text at line 1, column 43"},
      {"Ontology(SubClassOf(<http://a> <http://b>)) junk", "expected the end of the text after the closing ')'"},
      {"Ontology(SubClassOf(<http://a> <http://b> <http://c>))", "expected ')' but found the IRI <http://c>"},
      {"Ontology(Declaration(Klass(<http://a>)))", "expected an entity kind"},
      {"Ontology(Frobnicate(<http://a>))", "expected an axiom or ')' but found 'Frobnicate' at line 1, column 10"},
      {"Ontology(SubClassOf(<http://a> <http://b>) Import(<http://c>))", "expected an axiom but found 'Import'"},
      {"Ontology(SubClassOf(<http://a> <http://b>) Annotation(<http://p> \"x\"))",
       "expected an axiom but found 'Annotation'"},
      {"Ontology(SubClassOf(<http://a> \"x))", "a string not closed by '\"' at line 1, column 32"},
      {"Ontology(SubClassOf(<http://a <http://b>))", "an IRI not closed by '>' at line 1, column 21"},
      {"Ontology(SubClassOf(<http://a> ObjectMinCardinality(99999999999 <http://p>)))",
       "expected a cardinality of at most 4294967295 but found '99999999999'"},
      {"Ontology(SubClassOf(<http://a> ObjectMinCardinality(-1 <http://p>)))",
       "expected a non-negative integer but found '-1'"},
      {"Ontology(SubClassOf(<http://a> ObjectInverseOf(<http://p>)))", "expected a class expression"},
      {"Ontology(SubClassOf(<http://a> ObjectSomeValuesFrom(ObjectInverseOf(ObjectInverseOf(<http://p>)) <http://b>)))",
       "expected an IRI but found 'ObjectInverseOf'"},
      {"Ontology(SubClassOf(<http://a> ObjectIntersectionOf()))", "expected a class expression but found ')'"},
      {"Ontology(SubClassOf(<http://a> DataSomeValuesFrom(<http://d>)))", "expected a data property and a data range"},
      {"Ontology(SubObjectPropertyOf(ObjectPropertyChain(<http://p>) <http://q>))",
       "expected an object property expression but found ')'"},
      {"Ontology(DLSafeRule(Head() Body()))", "expected 'Body(' but found 'Head'"},
      {"Ontology(DLSafeRule(Body(ClassAtom(<http://a> <http://i>)) Head(Frob())))", "expected an atom but found 'Frob'"},
      {"Ontology(AnnotationAssertion(<http://p> \"lit\" <http://v>))", "expected an annotation subject"},
      {"Ontology(DataPropertyAssertion(<http://d> <http://i> <http://v>))", "expected a quoted literal"},
      {"Ontology(AnnotationAssertion(<http://p> <http://s> \"x\"@))", "expected a language tag after '@'"},
      {"Ontology(AnnotationAssertion(<http://p> <http://s> \"x\"^<http://t>))", "expected '^^' and a datatype"},
      {"Prefix(_:=<http://x/>) Ontology()", "a prefix name other than '_'"},
      {"Prefix(x=<http://x/>) Ontology()", "expected a prefix name ending in ':'"},
      {"Prefix(x:<http://x/>) Ontology()", "expected '=' after the prefix name"},
      {"Prefix(x:=x:y) Ontology()", "expected a full IRI in angle brackets"},
      {"Ontology(<http://o> Import(<http://i>) (", "expected an axiom or ')' but found '('"},
      {"Ontology(SubClassOf(<http://a> <http://b>)>", "expected an axiom or ')' but found >"},
      {"Ontology(ClassAssertion(<http://a> _:))", "found a blank node without a label"},
      {"Ontology(Declaration(Class(<http://é> )) Declaration(Class(x:y)))", "undeclared prefix 'x:' in 'x:y' at line 1, column 60"},
  };
  // One cache serves every case, including the ones that fail.
  IriCache cache;
  for (const auto& c : cases) {
    auto doc = read_functional_syntax(c.input, cache);
    ASSERT_FALSE(doc) << c.input;
    EXPECT_EQ(doc.error().kind, OwlErrorKind::Parsing);
    // On a mismatch the full display text is printed for comparison.
    EXPECT_NE(doc.error().display().find(c.message), std::string::npos)
        << c.input << "\n  gave: " << doc.error().display();
  }
}

// Writes `open` depth times, then `inner`, then `close` depth times, reserving the exact size
// first. For example, nested("A(", 2, "x", ")") is "A(A(x))".
std::string nested(const std::string& open, int depth, const std::string& inner, const std::string& close) {
  std::string s;
  s.reserve(depth * (open.size() + close.size()) + inner.size());
  for (int i = 0; i < depth; ++i) s += open;
  s += inner;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

// Hostile nesting ends in an error, never a stack overflow; nesting below the limit is read and handled whole.
// A text taken over by the reader is read as the same text read in place, also when the reader has given back the
// many megabytes before an error: the error names the same line and column, counted through multi-byte characters
// and through a line that runs across the pages given back.
TEST(FunctionalReader, TextTakenOverReadsAsInPlace) {
  // 40,000 axioms, each with a literal holding two-byte UTF-8 characters and 60 filler bytes.
  // Error columns must be counted correctly across them.
  std::string many_lines, one_line;
  for (int i = 0; i < 40000; ++i) {
    const std::string axiom = "AnnotationAssertion(rdfs:label :a" + std::to_string(i) + " \"\u00e9t\u00e9 " +
                              std::string(60, 'x') + "\"@fr)";
    many_lines += "  " + axiom + "\n";
    one_line += axiom + " ";
  }
  // One valid case. One error on a line of its own at the end. One error at the end of a single
  // line over 4 MiB long, whose column must be counted across the whole line.
  const struct {
    std::string body;
    bool valid;
  } cases[] = {
      {many_lines, true},
      {many_lines + "  Frobnicate(:a)\n", false},
      {one_line + "SubClassOf(:a foo:b)", false},
  };
  for (const auto& c : cases) {
    const std::string text = kPrefixes + "Ontology(\n" + c.body + ")\n";
    // std::size_t{4} << 20 is 4,194,304, so each text is over 4 MiB long.
    ASSERT_GT(text.size(), std::size_t{4} << 20);
    IriCache in_place_cache, taken_cache;
    auto in_place = read_functional_syntax(text, in_place_cache);
    std::string taken_text = text;
    // The copy is moved in; the original `text` is still needed for the in-place read.
    auto taken = read_functional_syntax_consuming(std::move(taken_text), taken_cache);
    // The consuming reader must leave the moved-from string empty.
    EXPECT_TRUE(taken_text.empty());
    ASSERT_EQ(in_place.has_value(), c.valid) << (in_place ? "" : in_place.error().display());
    ASSERT_EQ(taken.has_value(), c.valid);
    if (c.valid) {
      EXPECT_EQ(taken->components, in_place->components);
      EXPECT_EQ(taken->prefixes, in_place->prefixes);
    } else {
      // The whole display text must match, including line and column, not just the error kind.
      EXPECT_EQ(taken.error().display(), in_place.error().display());
    }
  }
}

// Nesting must end in an error, not a stack overflow, and the limit must be exactly 2,000 levels.
TEST(FunctionalReader, DeepNestingIsBounded) {
  IriCache cache;
  struct Case {
    std::string open, inner, close;
  } kinds[] = {
      {"ObjectComplementOf(", "<http://a>", ")"},
      {"ObjectSomeValuesFrom(<http://p> ", "<http://a>", ")"},
      {"ObjectIntersectionOf(<http://b> ", "<http://a>", ")"},
      {"DataComplementOf(", "<http://dt>", ")"},
  };
  for (const auto& k : kinds) {
    // Data range constructors need a data range position, so they go inside DataPropertyRange; the
    // class constructors go inside SubClassOf.
    bool data = k.open.starts_with("Data");
    std::string head = data ? "Ontology(DataPropertyRange(<http://d> " : "Ontology(SubClassOf(<http://x> ";
    // 100,000 levels is far past the limit, and the error must be the depth message.
    auto deep = read_functional_syntax(head + nested(k.open, 100000, k.inner, k.close) + "))", cache);
    ASSERT_FALSE(deep) << k.open;
    EXPECT_NE(deep.error().display().find("less deeply nested"), std::string::npos) << deep.error().display();

    // Truncated deep text: an error too.
    auto cut = read_functional_syntax(head + nested(k.open, 100000, k.inner, k.close).substr(0, 50000), cache);
    ASSERT_FALSE(cut);

    // The reader accepts 2,000 levels and no more.
    auto over = read_functional_syntax(head + nested(k.open, 2001, k.inner, k.close) + "))", cache);
    ASSERT_FALSE(over);
    auto fine = read_functional_syntax(head + nested(k.open, 2000, k.inner, k.close) + "))", cache);
    ASSERT_TRUE(fine) << fine.error().display();
    // The written form of the 2,000-deep document must also read back under the same limit, to
    // equal components.
    std::string written = testing::write_document(*fine);
    auto again = read_functional_syntax(written, cache);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->components, fine->components);
  }
  // With an empty inner part, each level closes with a property and a literal. Nested annotations
  // inside an axiom's annotation count toward the depth limit too.
  std::string annotations = nested("Annotation(", 100000, "", "<http://p> \"x\")");
  auto deep = read_functional_syntax("Ontology(SubClassOf(" + annotations + " <http://a> <http://b>))", cache);
  ASSERT_FALSE(deep);
  EXPECT_NE(deep.error().display().find("less deeply nested"), std::string::npos);
}

}  // namespace
}  // namespace owl2
