// Searching axioms, labels, prefixes and the ontology IRI.
#include <algorithm>

#include <gtest/gtest.h>

#include "ontology/manager.hpp"
#include "test_support.hpp"

namespace tavoro {
namespace {

using testing::ScratchDir;
using testing::read_text;
using testing::write_text;

// The fixture holds six SubClassOf axioms (one of them annotated and written with ex:) and five
// annotation assertions. A has a language-tagged label and a comment, B has a label typed as
// xsd:string, ex:F has a plain label, and a blank node has a label. The ontology itself carries a
// comment in its header.
constexpr const char* labelled_file =
    "Prefix(rdfs:=<http://www.w3.org/2000/01/rdf-schema#>)\n"
    "Prefix(ex:=<http://example.org/>)\n"
    "Ontology(<http://x/o>\n"
    "    Annotation(rdfs:comment \"ontology comment\")\n"
    "    SubClassOf(<http://x/A> <http://x/B>)\n"
    "    SubClassOf(<http://x/A> <http://x/C>)\n"
    "    SubClassOf(<http://x/B> <http://x/C>)\n"
    "    SubClassOf(<http://x/D> <http://x/C>)\n"
    "    SubClassOf(<http://x/E> <http://x/C>)\n"
    "    SubClassOf(Annotation(rdfs:comment \"hidden\") ex:F ex:G)\n"
    "    AnnotationAssertion(rdfs:label <http://x/A> \"Alpha\"@en)\n"
    "    AnnotationAssertion(rdfs:label <http://x/B> \"Beta\"^^<http://www.w3.org/2001/XMLSchema#string>)\n"
    "    AnnotationAssertion(rdfs:comment <http://x/A> \"a comment\")\n"
    "    AnnotationAssertion(rdfs:label ex:F \"Eff\")\n"
    "    AnnotationAssertion(rdfs:label _:b \"blank\")\n"
    ")\n";

// Each test writes the fixture into a fresh scratch directory and loads it through its own
// manager. entry_ is the pointer that get_or_load hands back, so the tests call the loaded entry
// directly.
class Queries : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (dir_ / "q.ofn").string();
    write_text(path_, labelled_file);
    auto e = manager_.get_or_load(path_, false, false);
    ASSERT_TRUE(e) << e.error().display();
    entry_ = *e;
  }
  // The results are sorted, so each test compares them without relying on the order find_axioms
  // returns. A failed search is recorded as a failure and then treated as no matches.
  std::vector<std::string> find(const char* pattern, std::size_t limit = 100, bool labels = false,
                                std::optional<std::string> property = std::nullopt) {
    auto r = entry_->find_axioms(pattern, limit, labels, property);
    EXPECT_TRUE(r) << r.error().display();
    auto out = r.value_or(std::vector<std::string>{});
    std::sort(out.begin(), out.end());
    return out;
  }

  ScratchDir dir_;
  std::string path_;
  OntologyManager manager_;
  LoadedOntology* entry_ = nullptr;
};

TEST_F(Queries, FindAxiomsSearchesRenderedAxiomsWithoutTheHeader) {
  // 11 is the six SubClassOf axioms plus the five annotation assertions. The header, with the
  // ontology ID and its annotation, is never searched.
  EXPECT_EQ(find("").size(), 11u);  // everything but the ontology ID and its annotation
  EXPECT_EQ(find("ontology comment").size(), 0u);
  EXPECT_EQ(find("SubClassOf").size(), 6u);
  EXPECT_EQ(find("SubClassOf", 2).size(), 2u);
  // The limit caps the number of matches, so a limit of 0 returns nothing even though six axioms
  // match.
  EXPECT_EQ(find("SubClassOf", 0).size(), 0u);
  EXPECT_EQ(find("hidden").size(), 0u);  // annotations are not searched
  // Axioms are rendered with the file's prefixes and without their own annotations, so the
  // annotated axiom reads as "SubClassOf(ex:F ex:G)".
  EXPECT_EQ(find("ex:F ex:G"), std::vector<std::string>{"SubClassOf(ex:F ex:G)"});
  // The pattern is a regular expression: '^' anchors it at the start of the rendered axiom, and
  // the parenthesis is escaped.
  EXPECT_EQ(find("^SubClassOf\\(<http://x/A>"),
            (std::vector<std::string>{"SubClassOf(<http://x/A> <http://x/B>)", "SubClassOf(<http://x/A> <http://x/C>)"}));
}

TEST_F(Queries, FindAxiomsWithLabels) {
  // In label mode, " ## " is appended, followed by one "IRI # label" per labelled IRI, joined by
  // "; ". The language tag stays as "@en", and the xsd:string datatype of B's label is dropped.
  EXPECT_EQ(find("<http://x/A> <http://x/B>", 10, true),
            std::vector<std::string>{
                "SubClassOf(<http://x/A> <http://x/B>) ## <http://x/A> # Alpha@en; <http://x/B> # Beta"});
  // D has no label, so the line is returned with no " ## " part at all.
  EXPECT_EQ(find("<http://x/D>", 10, true), std::vector<std::string>{"SubClassOf(<http://x/D> <http://x/C>)"});
  // Prefixed names are resolved through the file's prefixes; quoted text and undeclared prefixes are not.
  EXPECT_EQ(find("SubClassOf\\(ex:F", 10, true),
            std::vector<std::string>{"SubClassOf(ex:F ex:G) ## <http://example.org/F> # Eff"});
  EXPECT_EQ(entry_->append_labels("X(ex:F \"ex:F <http://x/A>\"^^ex:F no:F <http://x/B>)", std::nullopt),
            "X(ex:F \"ex:F <http://x/A>\"^^ex:F no:F <http://x/B>) ## <http://example.org/F> # Eff; "
            "<http://example.org/F> # Eff; <http://x/B> # Beta");
  // The property argument chooses which annotation supplies the text, here A's comment instead of
  // its label.
  EXPECT_EQ(find("<http://x/A> <http://x/C>", 10, true, "rdfs:comment"),
            std::vector<std::string>{"SubClassOf(<http://x/A> <http://x/C>) ## <http://x/A> # a comment"});
}

// Adding and removing axioms, adding prefixes and reloading from disk all show up in the next
// search.
TEST_F(Queries, SearchesSeeEveryChange) {
  EXPECT_EQ(find("http://x/Q").size(), 0u);
  ASSERT_TRUE(entry_->add_axiom("SubClassOf(<http://x/Q> <http://x/R>)"));
  EXPECT_EQ(find("<http://x/Q>"), std::vector<std::string>{"SubClassOf(<http://x/Q> <http://x/R>)"});
  ASSERT_TRUE(entry_->add_prefix("x:", "http://x/"));
  // Once x: is declared, the stored axiom is rendered as x:Q x:R, so a search for the full IRI
  // form would no longer match it.
  EXPECT_EQ(find("x:Q"), std::vector<std::string>{"SubClassOf(x:Q x:R)"});
  // Q and R have no labels yet, so nothing is appended.
  EXPECT_EQ(find("x:Q", 10, true), std::vector<std::string>{"SubClassOf(x:Q x:R)"});
  ASSERT_TRUE(entry_->add_axiom("AnnotationAssertion(rdfs:label x:R \"Arr\")"));
  EXPECT_EQ(find("x:Q", 10, true), std::vector<std::string>{"SubClassOf(x:Q x:R) ## <http://x/R> # Arr"});
  ASSERT_TRUE(entry_->remove_axiom("SubClassOf(x:Q x:R)"));
  EXPECT_EQ(find("x:Q").size(), 0u);
  write_text(path_, "Ontology(SubClassOf(<http://x/S> <http://x/T>))\n");
  // Moving the modification time five seconds ahead makes it differ from the time seen at load,
  // even if both writes fall in the same tick of the file clock.
  std::filesystem::last_write_time(path_, std::filesystem::last_write_time(path_) + std::chrono::seconds(5));
  ASSERT_TRUE(entry_->reload_if_changed());
  // After the reload only the new file's single axiom is left. The fixture's axioms are gone.
  EXPECT_EQ(find(""), std::vector<std::string>{"SubClassOf(<http://x/S> <http://x/T>)"});
}

// Patterns without regex syntax are searched as text: the same matches as the matcher, case and all, and the
// matcher's verdict on a pattern that is not valid UTF-8.
TEST_F(Queries, PlainTextPatternsMatchAsTheRegexWould) {
  // A non-ASCII label is added, so the plain-text cases below can test matching on multi-byte
  // characters.
  ASSERT_TRUE(entry_->add_axiom("AnnotationAssertion(rdfs:label <http://x/K> \"Café crème\")"));
  struct Case {
    const char* pattern;
    std::size_t matches;
  };
  // Matching is case sensitive ("alpha" finds nothing). "Caf. cr.me" matches "Café crème", so '.'
  // covers a whole multi-byte character, not a single byte.
  for (const auto& c : std::initializer_list<Case>{{"Alpha", 1},
                                                   {"alpha", 0},
                                                   {"x/A> <http://x/", 2},
                                                   {"é cr", 1},
                                                   {"Caf. cr.me", 1},
                                                   {"rdfs:label ex:F", 1}}) {
    EXPECT_EQ(find(c.pattern).size(), c.matches) << c.pattern;
  }
  // A lone 0xC3 byte is not valid UTF-8. The pattern is refused with the same Regex error the
  // matcher gives, even though it has no regex syntax.
  auto invalid = entry_->find_axioms(std::string("caf\xc3"), 10, false, std::nullopt);
  ASSERT_FALSE(invalid);
  EXPECT_TRUE(std::holds_alternative<OntologyError::Regex>(invalid.error().error));
}

TEST_F(Queries, RegexErrorsAndLinearTime) {
  // An unclosed group is refused, and the message starts with "Regex error: ".
  auto bad = entry_->find_axioms("(unclosed", 10, false, std::nullopt);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().display().starts_with("Regex error: ")) << bad.error().display();

  std::string huge;
  // 2000 alternations of thousand-fold repeats make a pattern too large to compile. It is refused
  // as a Regex error rather than built.
  for (int i = 0; i < 2000; ++i) huge += "(a{1000}|b{1000})";
  auto large = entry_->find_axioms(huge, 10, false, std::nullopt);
  ASSERT_FALSE(large);
  EXPECT_TRUE(std::holds_alternative<OntologyError::Regex>(large.error().error));

  // Catastrophic for a backtracking engine, linear here.
  ASSERT_TRUE(entry_->add_axiom("AnnotationAssertion(rdfs:label <http://x/Z> \"" + std::string(50000, 'a') + "!\")"));
  const auto start = std::chrono::steady_clock::now();
  auto r = entry_->find_axioms("(a+)+$", 10, false, std::nullopt);
  ASSERT_TRUE(r);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(Queries, LabelsForIriInEveryForm) {
  struct Case {
    const char* iri;
    std::optional<std::string> property;
    std::vector<std::string> expected;
  };
  // An IRI is accepted in angle brackets, bare, or as a prefixed name using the file's prefixes.
  // An unknown prefix yields no labels. The property can be given abbreviated or as a full IRI.
  const Case cases[] = {
      {"<http://x/A>", std::nullopt, {"Alpha@en"}},
      {"http://x/A", std::nullopt, {"Alpha@en"}},
      {"ex:F", std::nullopt, {"Eff"}},
      {"http://example.org/F", std::nullopt, {"Eff"}},
      {"nope:F", std::nullopt, {}},
      {"http://x/A", "rdfs:comment", {"a comment"}},
      {"http://x/A", "http://www.w3.org/2000/01/rdf-schema#comment", {"a comment"}},
      {"_:b", std::nullopt, {}},  // blank-node subjects are passed over
  };
  for (const auto& c : cases) EXPECT_EQ(entry_->get_labels_for_iri(c.iri, c.property), c.expected) << c.iri;
}

// The Cell Ontology writes its IRIs through obo: and the like; labelled listings resolve them.
TEST(LabelsOnCorpus, PrefixedNamesOfClEditGetTheirLabels) {
  OntologyManager m;
  auto e = m.get_or_load(testing::corpus("ontologies/cl-edit.owl").string(), false, false);
  ASSERT_TRUE(e) << e.error().display();
  auto found = (*e)->find_axioms("^SubClassOf\\(obo:CL_\\d+ obo:CL_\\d+\\)$", 200, true, std::nullopt);
  ASSERT_TRUE(found);
  ASSERT_FALSE(found->empty());
  std::size_t labelled = 0;
  for (const auto& line : *found)
    if (line.find(" ## <http://purl.obolibrary.org/obo/CL_") != std::string::npos) ++labelled;
  // At least 90% of the matched lines must carry a label. The check uses integer arithmetic, so
  // 200 matches need at least 180 labelled lines.
  EXPECT_GE(labelled * 10, found->size() * 9) << labelled << " of " << found->size() << ", e.g. " << (*found)[0];
}

TEST(LabelsWithoutPrefix, AbbreviatedPropertyNeedsTheFileToDeclareIt) {
  ScratchDir dir;
  write_text(dir / "n.ofn",
             "Ontology(AnnotationAssertion(<http://www.w3.org/2000/01/rdf-schema#label> <http://x/A> \"A\"))\n");
  OntologyManager m;
  auto e = m.get_or_load((dir / "n.ofn").string(), false, false);
  ASSERT_TRUE(e);
  EXPECT_EQ((*e)->get_labels_for_iri("http://x/A", std::nullopt), std::vector<std::string>{"A"});
  // With no property given, the default label property is found by its full IRI. "rdfs:label"
  // resolves to nothing here because this file declares no rdfs: prefix.
  EXPECT_TRUE((*e)->get_labels_for_iri("http://x/A", "rdfs:label").empty());
}

TEST_F(Queries, AddPrefixKeepsTheFirstPlace) {
  ASSERT_EQ(*entry_->add_prefix("new:", "http://one/"), "Added prefix new:=<http://one/>");
  ASSERT_EQ(*entry_->add_prefix("new", "http://two/"), "Added prefix new=<http://two/>");
  // The trailing colons are dropped, so this re-adds the existing rdfs: prefix with its own IRI,
  // and the returned message echoes the name as given.
  ASSERT_EQ(*entry_->add_prefix("rdfs::", "http://www.w3.org/2000/01/rdf-schema#"),
            "Added prefix rdfs::=<http://www.w3.org/2000/01/rdf-schema#>");
  ASSERT_EQ(*entry_->add_prefix(":", "http://x/"), "Added prefix :=<http://x/>");
  const std::string file = read_text(path_);
  EXPECT_TRUE(file.starts_with("Prefix(rdfs:=<http://www.w3.org/2000/01/rdf-schema#>)\n"
                               "Prefix(ex:=<http://example.org/>)\n"
                               "Prefix(new:=<http://two/>)\n"
                               "Prefix(:=<http://x/>)\n"
                               "Ontology(:o\n"))
      << file;
  EXPECT_NE(file.find("SubClassOf(:A :B)"), std::string::npos);  // abbreviation takes effect at once

  // The '_:' name is reserved for blank nodes and is refused.
  auto reserved = entry_->add_prefix("_:", "http://blank/");
  ASSERT_FALSE(reserved);
  EXPECT_EQ(reserved.error().display(), "OWL parse error: Failed to add prefix: ReservedPrefix");
}

// A refused name or IRI changes nothing, in memory or on disk, on either kind of file; an accepted one at the edge of
// the grammar is written so that the file reads back.
TEST(AddPrefix, RefusesNamesAndIrisNoReaderTakes) {
  struct Case {
    const char* name;
    const char* iri;
    const char* error;  // empty when accepted
  };
  // The error texts show that trailing colons are stripped before a name is checked ('p(z:' is
  // reported as 'p(z'). A name may not start with a digit or '_', end with '.', or contain a
  // space. The IRI must be absolute, with no brackets or white space. Inner dots, hyphens and
  // underscores, non-ASCII letters and the empty name are accepted.
  const Case cases[] = {
      {"1a", "http://x/", "'1a' is not a prefix name"},
      {"p(z:", "http://x/", "'p(z' is not a prefix name"},
      {"a.", "http://x/", "'a.' is not a prefix name"},
      {"_a", "http://x/", "'_a' is not a prefix name"},
      {"a b", "http://x/", "'a b' is not a prefix name"},
      {"ex", "http://x/ ", "'http://x/ ' is not an absolute IRI"},
      {"ex", "<http://x/>", "'<http://x/>' is not an absolute IRI"},
      {"ex", "x/y", "'x/y' is not an absolute IRI"},
      {"ex", "", "'' is not an absolute IRI"},
      {"a.b-c_1", "http://x/a#", ""},
      {"\xC3\xA9t\xC3\xA9", "urn:x:", ""},
      {":", "http://e/", ""},
  };
  // Every case runs on both a functional-syntax file and an RDF/XML file, each in a fresh
  // directory, so one case's prefix never reaches the next.
  for (const char* file : {"p.ofn", "p.owl"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(file) + " " + c.name + " " + c.iri);
      ScratchDir dir;
      const std::string path = (dir / file).string();
      write_text(path, std::string(file) == "p.owl"
                           ? "<?xml version=\"1.0\"?>\n<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/>\n"
                           : "Prefix(ex:=<http://example.org/>)\nOntology()\n");
      const std::string before = read_text(path);
      OntologyManager m;
      auto e = m.get_or_load(path, false, false);
      ASSERT_TRUE(e) << e.error().display();
      // The mapping and the file text are captured before the call, so a refusal can be checked to
      // change neither.
      const owl2::PrefixMapping mapping = (*e)->prefix_mapping;
      auto r = (*e)->add_prefix(c.name, c.iri);
      if (*c.error) {
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().display().starts_with(std::string("OWL parse error: Failed to add prefix: ") + c.error))
            << r.error().display();
        EXPECT_EQ((*e)->prefix_mapping, mapping);
        EXPECT_EQ(read_text(path), before);
        continue;
      }
      ASSERT_TRUE(r) << r.error().display();
      std::string name = c.name;
      while (!name.empty() && name.back() == ':') name.pop_back();
      const std::string axiom = "SubClassOf(" + name + ":A " + name + ":B)";
      ASSERT_TRUE((*e)->add_axiom(axiom));
      OntologyManager again;
      // A second manager reads the file back from disk. Equal ontologies show that the written
      // prefix and axiom parse back to what is in memory.
      auto reread = again.get_or_load(path, false, false);
      ASSERT_TRUE(reread) << reread.error().display() << "\n" << read_text(path);
      EXPECT_TRUE((*reread)->ontology == (*e)->ontology) << read_text(path);
    }
  }
}

TEST_F(Queries, SetOntologyIriLeavesExactlyOneId) {
  struct Case {
    std::optional<std::string> iri, version;
    std::string message;
    std::string first_line;
  };
  // The message wraps each IRI in angle brackets exactly as it was given, so an IRI already in
  // brackets shows doubled ones. ex:v2 is written to the file as given. A null IRI clears the ID,
  // leaving no IRI after "Ontology(".
  const Case cases[] = {
      {"<http://x/new>", "ex:v2", "IRI set to <<http://x/new>>, version IRI set to <ex:v2>",
       "Ontology(<http://x/new> ex:v2"},
      {"http://x/only", std::nullopt, "IRI set to <http://x/only>", "Ontology(<http://x/only>"},
      {std::nullopt, std::nullopt, "Ontology IRI cleared", "Ontology(    "},
      {"http://x/again", std::nullopt, "IRI set to <http://x/again>", "Ontology(<http://x/again>"},
  };
  for (const auto& c : cases) {
    auto r = entry_->set_ontology_iri(c.iri, c.version);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, c.message);
    // After each change exactly one OntologyID component exists, so setting the IRI replaces the
    // ID instead of adding one, and clearing keeps an empty ID.
    const std::size_t ids = std::count_if(entry_->ontology.begin(), entry_->ontology.end(), [](const auto& x) {
      return std::holds_alternative<owl2::OntologyID>(x.component);
    });
    EXPECT_EQ(ids, 1u);
    const std::string file = read_text(path_);
    const auto ont = file.find("Ontology(");
    EXPECT_EQ(file.substr(ont, c.first_line.size()), c.first_line) << file;
  }
  // A version IRI alone could not be written: refused, and nothing changes in memory or on disk.
  const std::string before = read_text(path_);
  auto refused = entry_->set_ontology_iri(std::nullopt, "http://x/v");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(),
            "OWL parse error: A version IRI needs an ontology IRI: give the ontology IRI together with the version IRI");
  EXPECT_EQ(read_text(path_), before);
  ASSERT_NE(owl2::find_ontology_id(entry_->ontology), nullptr);
  EXPECT_EQ(owl2::find_ontology_id(entry_->ontology)->iri->str(), "http://x/again");
}

}  // namespace
}  // namespace tavoro
