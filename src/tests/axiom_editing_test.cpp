// Adding and removing axiom texts, and the file staying in step with memory.
#include <gtest/gtest.h>

#include "ontology/manager.hpp"
#include "owl2/functional.hpp"
#include "test_support.hpp"

namespace tavoro {
namespace {

using testing::ScratchDir;
using testing::read_text;
using testing::write_text;

// SetUp prepends an rdfs prefix to this text so that the annotated SubClassOf on :A and :B parses.
// The removal test depends on that axiom and on its exact comment.
constexpr const char* base_file =
    "Prefix(:=<http://x/>)\n"
    "Prefix(ex:=<http://example.org/>)\n"
    "Ontology(<http://x/o>\n"
    "    Declaration(Class(:A))\n"
    "    SubClassOf(Annotation(rdfs:comment \"why\") :A :B)\n"
    ")\n";

// Each test gets a scratch directory holding o.ofn, written and loaded writable through manager_.
// entry_ keeps the pointer that get_or_load returned.
class Editing : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (dir_ / "o.ofn").string();
    write_text(path_, std::string("Prefix(rdfs:=<http://www.w3.org/2000/01/rdf-schema#>)\n") + base_file);
    auto e = manager_.get_or_load(path_, false, false);
    ASSERT_TRUE(e) << e.error().display();
    entry_ = *e;
  }

  // Loading the saved file afresh gives what memory holds.
  void expect_file_matches_memory() {
    OntologyManager fresh;
    owl2::IriCache cache;
    // The file text is parsed with a new IriCache, not the entry's own. The false flag matches the
    // functional-syntax file written in SetUp, as the corpus test passes is_rdf_xml in this
    // position.
    auto parsed = parse_ontology_text(read_text(path_), cache, false);
    ASSERT_TRUE(parsed) << parsed.error().display();
    EXPECT_EQ(parsed->ontology, entry_->ontology);
    EXPECT_EQ(parsed->prefix_mapping, entry_->prefix_mapping);
  }

  ScratchDir dir_;
  std::string path_;
  OntologyManager manager_;
  LoadedOntology* entry_ = nullptr;
};

// All cases run on the same entry in turn, so later cases see earlier additions. The count reports
// how many distinct axioms the text parsed into, whether or not they were already present: a
// repeated text still counts 1, and the same axiom twice in one text counts 1.
TEST_F(Editing, AddAxiomResults) {
  struct Case {
    const char* text;
    std::string expected;
  };
  // The fifth case needs owl and xsd to resolve without a Prefix line in the file. Text that
  // parses to no axiom, including an annotation alone, a bare IRI or an empty string, gives a
  // warning and not an error.
  const Case cases[] = {
      {"SubClassOf(:C :D)", "Successfully added 1 axiom(s)"},
      {"SubClassOf(:C :D)", "Successfully added 1 axiom(s)"},  // already present, still counted
      {"SubClassOf(:E :F) SubClassOf(:G :H)", "Successfully added 2 axiom(s)"},
      {"SubClassOf(:I :J) SubClassOf(:I :J)", "Successfully added 1 axiom(s)"},  // a set
      {"SubClassOf(owl:Thing rdfs:Resource) Declaration(Datatype(xsd:string))", "Successfully added 2 axiom(s)"},
      {"Annotation(rdfs:comment \"header only\")", "Warning: no axiom parsed from: Annotation(rdfs:comment \"header only\")"},
      {"<http://x/other>", "Warning: no axiom parsed from: <http://x/other>"},
      {"", "Warning: no axiom parsed from: "},
  };
  for (const auto& c : cases) {
    auto r = entry_->add_axiom(c.text);
    ASSERT_TRUE(r) << c.text << ": " << r.error().display();
    EXPECT_EQ(*r, c.expected) << c.text;
  }
  expect_file_matches_memory();
  const std::string file = read_text(path_);
  // find and rfind return the same position only when the text occurs once, so adding the same
  // axiom again wrote nothing new.
  EXPECT_EQ(file.find("SubClassOf(:C :D)"), file.rfind("SubClassOf(:C :D)"));  // written once
}

TEST_F(Editing, ParseFailuresChangeNothing) {
  const auto before = entry_->ontology;
  const std::string file_before = read_text(path_);
  // The four texts fail in different ways: unclosed text, an undeclared prefix, names with no
  // prefix, and an unknown construct. Each must come back as an error with the parse-error prefix.
  for (const char* text : {"SubClassOf(:A", "SubClassOf(nope:A :B)", "SubClassOf(A B)", "Frobnicate(:A)"}) {
    auto r = entry_->add_axiom(text);
    ASSERT_FALSE(r) << text;
    EXPECT_TRUE(r.error().display().starts_with("OWL parse error: Parsing Error: ")) << r.error().display();
  }
  // Comparing memory and the file with their earlier states shows that a failed parse changes
  // neither.
  EXPECT_EQ(entry_->ontology, before);
  EXPECT_EQ(read_text(path_), file_before);
}

// A file with no Prefix lines rejects :A until add_prefix maps the empty prefix. The exact file
// text then shows the Prefix line written ahead of Ontology, with the axiom placed inside it.
TEST_F(Editing, EmptyPrefixNeedsADeclaration) {
  OntologyManager m;
  write_text(dir_ / "bare.ofn", "Ontology()\n");
  auto bare = m.get_or_load((dir_ / "bare.ofn").string(), false, false);
  ASSERT_TRUE(bare);
  EXPECT_FALSE((*bare)->add_axiom("SubClassOf(:A :B)"));
  ASSERT_TRUE((*bare)->add_prefix(":", "http://x/"));
  auto r = (*bare)->add_axiom("SubClassOf(:A :B)");
  ASSERT_TRUE(r) << r.error().display();
  EXPECT_EQ(read_text(dir_ / "bare.ofn"), "Prefix(:=<http://x/>)\nOntology(    SubClassOf(:A :B)\n)\n");
}

// Mapping owl to another namespace makes owl:Thing resolve there, so a prefix of the entry wins
// over the built-in mapping of the same name.
TEST_F(Editing, EntryPrefixesOverrideTheFixedOnes) {
  ASSERT_TRUE(entry_->add_prefix("owl", "http://not-owl/"));
  ASSERT_TRUE(entry_->add_axiom("SubClassOf(:A owl:Thing)"));
  const auto sup = owl2::Class{owl2::make_iri(entry_->iri_cache, "http://not-owl/Thing")};
  const owl2::AnnotatedComponent expected{
      owl2::SubClassOf{owl2::class_expr(owl2::Class{owl2::make_iri(entry_->iri_cache, "http://x/A")}),
                       owl2::class_expr(sup)},
      {}};
  EXPECT_TRUE(entry_->ontology.contains(expected));
}

// A batch containing one bad text adds none of its other texts. The file is then deleted so that
// an empty batch can show it rewrites the file anyway. The last batch counts 2 because the
// annotation-only text parses to no axiom.
TEST_F(Editing, AddAxiomsIsAllOrNothingAndAlwaysSaves) {
  const auto before = entry_->ontology;
  auto bad = entry_->add_axioms({"SubClassOf(:P :Q)", "SubClassOf(:R"});
  ASSERT_FALSE(bad);
  EXPECT_EQ(entry_->ontology, before);

  std::filesystem::remove(path_);
  auto empty = entry_->add_axioms({});
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, "Successfully added 0 axiom(s)");
  EXPECT_TRUE(std::filesystem::exists(path_));  // written even with nothing to add

  auto two = entry_->add_axioms({"SubClassOf(:P :Q)", "Annotation(rdfs:comment \"x\")", "SubClassOf(:R :S)"});
  ASSERT_TRUE(two);
  EXPECT_EQ(*two, "Successfully added 2 axiom(s)");
  expect_file_matches_memory();
}

// Removal matches whole annotated axioms. The bare SubClassOf and the copy with a different
// comment are not found, while the exact annotated form is. In a text with two axioms, only the
// one present is counted, and the declaration is removed once and then reported missing.
TEST_F(Editing, RemovalNeedsEqualAnnotations) {
  struct Case {
    const char* text;
    std::string expected;
  };
  const Case cases[] = {
      {"SubClassOf(:A :B)", "Warning: axiom not found in ontology: SubClassOf(:A :B)"},
      {"SubClassOf(Annotation(rdfs:comment \"other\") :A :B)",
       "Warning: axiom not found in ontology: SubClassOf(Annotation(rdfs:comment \"other\") :A :B)"},
      {"SubClassOf(Annotation(rdfs:comment \"why\") :A :B) SubClassOf(:Y :Z)", "Successfully removed 1 axiom(s)"},
      {"Declaration(Class(:A))", "Successfully removed 1 axiom(s)"},
      {"Declaration(Class(:A))", "Warning: axiom not found in ontology: Declaration(Class(:A))"},
      {"", "Warning: axiom not found in ontology: "},
  };
  for (const auto& c : cases) {
    auto r = entry_->remove_axiom(c.text);
    ASSERT_TRUE(r) << c.text << ": " << r.error().display();
    EXPECT_EQ(*r, c.expected) << c.text;
  }
  expect_file_matches_memory();
}

// Both flags are true and the path was never written, yet the load succeeds. Every editing call,
// even an empty batch or a null IRI, then fails with the same message.
TEST_F(Editing, ReadOnlyEntriesRefuseEveryChange) {
  OntologyManager m;
  auto ro = m.get_or_load(path_ + ".ro", true, true);
  ASSERT_TRUE(ro);
  const std::string expected = "Ontology is read-only";
  EXPECT_EQ((*ro)->add_axiom("SubClassOf(:A :B)").error().display(), expected);
  EXPECT_EQ((*ro)->add_axioms({}).error().display(), expected);
  EXPECT_EQ((*ro)->remove_axiom("SubClassOf(:A :B)").error().display(), expected);
  EXPECT_EQ((*ro)->add_prefix("a", "http://a/").error().display(), expected);
  EXPECT_EQ((*ro)->set_ontology_iri(std::nullopt, std::nullopt).error().display(), expected);
}

// Each editing operation on a copy of a real ontology leaves the file equal to memory.
// An assertion with a property pizza.owl never declares is saved with the typing that reads it back as the same
// assertion, so that a reload (or the watcher's) can remove it again.
TEST(EditingCorpus, AddedAssertionKeepsItsKindInRdfXml) {
  ScratchDir dir;
  const auto path = dir / "pizza.owl";
  std::filesystem::copy_file(testing::corpus("ontologies/pizza.owl"), path);
  const std::string axiom = "ObjectPropertyAssertion(<http://e.org/p> <http://e.org/i> <http://e.org/j>)";
  {
    OntologyManager m;
    auto e = m.get_or_load(path.string(), false, false);
    ASSERT_TRUE(e) << e.error().display();
    ASSERT_EQ(*(*e)->add_axiom(axiom), "Successfully added 1 axiom(s)");
  }
  OntologyManager again;
  auto e = again.get_or_load(path.string(), false, false);
  ASSERT_TRUE(e) << e.error().display();
  EXPECT_EQ(*(*e)->remove_axiom(axiom), "Successfully removed 1 axiom(s)");
  // After the removal only a declaration of the property is left, showing that the reload read it
  // as an object property.
  EXPECT_EQ((*e)->find_axioms("e\\.org/p", 10, false, std::nullopt).value(),
            std::vector<std::string>{"Declaration(ObjectProperty(<http://e.org/p>))"});
}

// The same sequence of edits runs on a functional-syntax copy of pizza and of bfo-core. After each
// step the file is reparsed with the entry's own format flag and compared with memory.
TEST(EditingCorpus, EveryOperationKeepsFileAndMemoryInStep) {
  ScratchDir dir;
  for (const char* name : {"pizza.fss.owl", "bfo-core.ofn"}) {
    const auto copy = dir / name;
    std::filesystem::copy_file(testing::corpus(std::string("ontologies/") + name), copy);
    OntologyManager m;
    auto e = m.get_or_load(copy.string(), false, false);
    ASSERT_TRUE(e) << e.error().display();
    LoadedOntology& o = **e;
    auto check = [&](const char* what) {
      owl2::IriCache cache;
      auto parsed = parse_ontology_text(read_text(copy), cache, o.is_rdf_xml);
      ASSERT_TRUE(parsed) << name << " after " << what << ": " << parsed.error().display();
      EXPECT_EQ(parsed->ontology, o.ontology) << name << " after " << what;
    };
    ASSERT_TRUE(o.add_axiom("SubClassOf(<http://x/New> <http://x/Old>)"));
    check("add_axiom");
    ASSERT_TRUE(o.add_axioms({"Declaration(Class(<http://x/New>))", "SubClassOf(<http://x/N2> <http://x/New>)"}));
    check("add_axioms");
    ASSERT_TRUE(o.remove_axiom("SubClassOf(<http://x/New> <http://x/Old>)"));
    check("remove_axiom");
    // The prefix is given here with its trailing colon, while the other tests pass it without one.
    ASSERT_TRUE(o.add_prefix("tst:", "http://x/"));
    check("add_prefix");
    // The version IRI is a CURIE using the tst prefix added in the step before, so the order of
    // these two steps matters.
    ASSERT_TRUE(o.set_ontology_iri("<http://x/onto>", "tst:v1"));
    check("set_ontology_iri");
  }
}

}  // namespace
}  // namespace tavoro
