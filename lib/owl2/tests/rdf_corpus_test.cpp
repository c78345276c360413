// The RDF/XML reader and writer on the corpus: reference counts, both serialisations of one ontology, round trips.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "owl2/functional.hpp"
#include "owl2/rdf_xml.hpp"
#include "rdf_support.hpp"

namespace owl2 {
namespace {

using testing::axiom_count;
using testing::corpus_text;
using testing::difference;

// Only a diagnostic: counts the components of each variant alternative, keyed by index so kinds
// are listed in ascending order, for example " kind3=12 kind7=4". It is appended to a failing
// axiom-count check, so a wrong total shows which kinds moved.
std::string kind_counts(const ComponentSet& set) {
  std::map<std::size_t, std::size_t> by_kind;
  for (const auto& c : set) ++by_kind[c.component.index()];
  std::string out;
  for (auto [k, n] : by_kind) out += " kind" + std::to_string(k) + "=" + std::to_string(n);
  return out;
}

// Reads either serialisation into a component set and turns each reader's error into its display
// text, so callers handle both formats through one result type. From the functional reader's
// document only the components are kept; both reads in a test share the caller's cache.
std::expected<ComponentSet, std::string> read_any(const std::string& text, bool rdf_xml, IriCache& cache) {
  if (rdf_xml) {
    auto r = read_rdf_xml(text, cache);
    if (!r) return std::unexpected(r.error().display());
    return std::move(*r);
  }
  auto r = read_functional_syntax(text, cache);
  if (!r) return std::unexpected(r.error().display());
  return std::move(r->components);
}

// Groups the set's components by kind, as the writer takes them, and writes them as RDF/XML into
// an in-memory string. That text is read back with the same cache, and an error from either step
// comes back as display text.
std::expected<ComponentSet, std::string> write_and_read(const ComponentSet& set, IriCache& cache) {
  std::string xml;
  StringSink sink(xml);
  if (auto w = write_rdf_xml(index_components_by_kind(set), sink); !w) return std::unexpected(w.error().display());
  auto r = read_rdf_xml(xml, cache);
  if (!r) return std::unexpected(r.error().display());
  return std::move(*r);
}

// The RDF mapping writes n-ary equivalences and sameAs as chains of binary triples, and a property assertion on an
// inverse property as the assertion on the named property with its individuals swapped; what is read back is that
// binary, named form. The originals are brought into it before comparing.
ComponentSet as_written_to_rdf(const ComponentSet& set) {
  ComponentSet out;
  for (const auto& c : set) {
    // For n items this adds the n-1 consecutive pairs, each with the original's annotations:
    // EquivalentClasses(A B C) becomes (A B) and (B C). The test i + 1 < size leaves the loop
    // empty for fewer than two items.
    auto pairs = [&](const auto& items, auto make) {
      for (std::size_t i = 0; i + 1 < items.size(); ++i)
        insert_component(out, AnnotatedComponent{make(items[i], items[i + 1]), c.annotations});
    };
    // Only lists of more than two members are split; a two-member equivalence or sameAs already
    // has the binary form and reaches the last branch unchanged.
    if (const auto* e = std::get_if<EquivalentClasses>(&c.component); e && e->classes.size() > 2) {
      pairs(e->classes, [](const auto& a, const auto& b) { return Component{EquivalentClasses{{a, b}}}; });
    } else if (const auto* p = std::get_if<EquivalentObjectProperties>(&c.component); p && p->properties.size() > 2) {
      pairs(p->properties, [](const auto& a, const auto& b) { return Component{EquivalentObjectProperties{{a, b}}}; });
    } else if (const auto* d = std::get_if<EquivalentDataProperties>(&c.component); d && d->properties.size() > 2) {
      pairs(d->properties, [](const auto& a, const auto& b) { return Component{EquivalentDataProperties{{a, b}}}; });
    } else if (const auto* s = std::get_if<SameIndividual>(&c.component); s && s->individuals.size() > 2) {
      pairs(s->individuals, [](const auto& a, const auto& b) { return Component{SameIndividual{{a, b}}}; });
    } else if (const auto* a = std::get_if<ObjectPropertyAssertion>(&c.component);
               a && std::holds_alternative<ObjectInverseOf>(a->property)) {
      // The inverse is removed by swapping the individuals: an assertion of ObjectInverseOf(p)
      // from x to y becomes an assertion of p from y to x.
      ObjectPropertyAssertion named{std::get<ObjectInverseOf>(a->property).property, a->to, a->from};
      insert_component(out, AnnotatedComponent{Component{std::move(named)}, c.annotations});
    } else {
      // Every other component is copied as it is, annotations included.
      insert_component(out, c);
    }
  }
  return out;
}

// ---- reference counts -------------------------------------------------------------------------------------------

struct CountCase {
  // Path under the corpus's ontologies directory, and also the source of the test's name.
  const char* file;
  // The axiom_count the RDF/XML reader's set must have for that file.
  std::size_t axioms;
};

class RdfXmlCorpusCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(RdfXmlCorpusCounts, ReadsTheReferenceNumberOfAxioms) {
  auto text = corpus_text(std::string("ontologies/") + GetParam().file);
  ASSERT_TRUE(text) << GetParam().file;
  IriCache cache;
  auto set = read_rdf_xml(*text, cache);
  ASSERT_TRUE(set) << set.error().display();
  // The per-kind breakdown is printed only when the count differs.
  EXPECT_EQ(axiom_count(*set), GetParam().axioms) << kind_counts(*set);
}

// Test names may hold only letters, digits and underscores, so the generator replaces every other
// byte: "galen-el.rdf.gz" gives "galen_el_rdf_gz".
INSTANTIATE_TEST_SUITE_P(Ontologies, RdfXmlCorpusCounts,
                         ::testing::Values(CountCase{"pizza.owl", 939}, CountCase{"bfo-core.owl", 602},
                                           CountCase{"ro.owl", 7936}, CountCase{"pato-base.owl", 23009},
                                           CountCase{"iao.owl", 3718}, CountCase{"obi-edit.owl", 12941},
                                           CountCase{"galen-el.rdf.gz", 60633}),
                         [](const auto& info) {
                           std::string n = info.param.file;
                           for (auto& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// ---- one ontology, two serialisations -----------------------------------------------------------------------

struct PairCase {
  const char* rdf_xml;
  const char* functional;
  bool same_version_iri = true;  // false where the two files name different version IRIs
};

// Clears the version IRI of each ontology ID. The IDs are copied out first so the set is not
// changed while it is iterated, and each one is removed before it is altered and reinserted
// afterwards, so no member changes while it is inside the set.
void drop_version_iri(ComponentSet& set) {
  std::vector<AnnotatedComponent> ids;
  for (const auto& c : set)
    if (std::holds_alternative<OntologyID>(c.component)) ids.push_back(c);
  for (auto& c : ids) {
    remove_component(set, c);
    std::get<OntologyID>(c.component).version_iri.reset();
    insert_component(set, c);
  }
}

class BothSerialisations : public ::testing::TestWithParam<PairCase> {};

TEST_P(BothSerialisations, ReadToEqualComponentSets) {
  auto xml = corpus_text(GetParam().rdf_xml);
  auto fss = corpus_text(GetParam().functional);
  ASSERT_TRUE(xml && fss);
  IriCache cache;
  auto a = read_any(*xml, true, cache);
  auto b = read_any(*fss, false, cache);
  ASSERT_TRUE(a) << a.error();
  ASSERT_TRUE(b) << b.error();
  // Version IRIs are dropped from both sides, and only for pairs marked as naming different ones;
  // otherwise the IDs take part in the comparison.
  if (!GetParam().same_version_iri) {
    drop_version_iri(*a);
    drop_version_iri(*b);
  }
  // difference gives an empty string when nothing differs; otherwise its text appears in the
  // failure message.
  EXPECT_EQ(difference(*a, *b), "");
}

INSTANTIATE_TEST_SUITE_P(Ontologies, BothSerialisations,
                         ::testing::Values(PairCase{"ontologies/pizza.owl", "ontologies/pizza.fss.owl"},
                                           // bfo-core.owl and bfo-core.ofn each name their own file as the version IRI.
                                           PairCase{"ontologies/bfo-core.owl", "ontologies/bfo-core.ofn", false}),
                         [](const auto& info) {
                           // Names come from the functional file with everything up to the first
                           // slash removed: "ontologies/bfo-core.ofn" gives "bfo_core_ofn".
                           std::string n = info.param.functional;
                           n = n.substr(n.find('/') + 1);
                           for (auto& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// ---- the OWL 2 conformance ontologies -------------------------------------------------------------------------

struct WgCase {
  // The case's folder under owl2-wg, taken from column 1 counting from zero.
  std::string folder;
  // Set when column 6 reads exactly "true"; premise_rdf is set the same way from column 7.
  bool premise_ofn = false;
  bool premise_rdf = false;
  std::string parses_equal;  // whether cases.tsv records the two premise parses as equal
};

// Parses cases.tsv: the first line is skipped as a header, every other line is split at each tab
// with empty fields kept, and a line with fewer than 13 fields is ignored. A missing file gives an
// empty list, which each test using it asserts against.
std::vector<WgCase> wg_cases() {
  std::vector<WgCase> out;
  auto text = testing::read_file(testing::corpus_path("owl2-wg/cases.tsv"));
  if (!text) return out;
  std::istringstream in(*text);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::size_t start = 0;
    // Running i up to size() inclusive treats the end of the line as one more tab, so the last
    // field is kept: "a\t\tb" gives "a", "" and "b".
    for (std::size_t i = 0; i <= line.size(); ++i)
      if (i == line.size() || line[i] == '\t') {
        f.push_back(line.substr(start, i - start));
        start = i + 1;
      }
    if (f.size() < 13) continue;
    // Only the exact text "true" counts as true; "TRUE" or " true" would not.
    out.push_back(WgCase{f[1], f[6] == "true", f[7] == "true", f[12]});
  }
  return out;
}

TEST(Owl2WgPremises, BothSerialisationsReadEqualWhereMarkedEqual) {
  auto cases = wg_cases();
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    // Cases not marked as parsing equal are skipped here and get no comparison.
    if (c.parses_equal != "true") continue;
    SCOPED_TRACE(c.folder);
    auto xml = corpus_text("owl2-wg/" + c.folder + "/premise.rdf");
    auto fss = corpus_text("owl2-wg/" + c.folder + "/premise.ofn");
    ASSERT_TRUE(xml && fss);
    // A fresh cache for each case, so no IRI carries over from one case to the next.
    IriCache cache;
    auto a = read_any(*xml, true, cache);
    auto b = read_any(*fss, false, cache);
    ASSERT_TRUE(a) << a.error();
    ASSERT_TRUE(b) << b.error();
    EXPECT_EQ(difference(*a, *b), "");
  }
}

// ---- writing and reading back -----------------------------------------------------------------------------

// Documents whose round trip cannot be exact, and why. Each must still differ (or fail to read), so that an entry
// which no longer applies is noticed.
const std::map<std::string, const char*> known_round_trip_differences = {
    {"owl2-wg/FS2RDF-domain-range-expression-ar/premise.ofn",
     "p3 and p4 are declared data properties but used in object property axioms; in RDF the declaration decides"},
    {"owl2-wg/FS2RDF-domain-range-simple-ar/premise.ofn",
     "p3 to p6 are declared data properties but used in object and annotation property axioms; in RDF the "
     "declaration decides"},
    {"owl2-wg/FS2RDF-literals-ar/premise.rdf",
     "not RDF/XML: an XML literal is written as raw markup inside a property element with rdf:datatype"},
    {"owl2-wg/FS2RDF-literals-ar/premise.ofn",
     "Declaration(DataProperty(:dp)) is stated both bare and annotated; both have the same main triple, so only "
     "the annotated one is read back"},
};

// Reads a document, writes it as RDF/XML, reads that back and compares it with the first reading
// brought into its RDF form. For a document listed in known_round_trip_differences the rule
// inverts: a read failure ends the check quietly, and an equal read-back is reported as a failure.
void expect_round_trip(const std::string& rel, bool rdf_xml) {
  SCOPED_TRACE(rel);
  auto text = corpus_text(rel);
  ASSERT_TRUE(text);
  auto known = known_round_trip_differences.find(rel);
  IriCache cache;
  auto first = read_any(*text, rdf_xml, cache);
  // Only a listed document may fail to read; an unlisted one fails the assertion below.
  if (!first && known != known_round_trip_differences.end()) return;
  ASSERT_TRUE(first) << first.error();
  auto again = write_and_read(*first, cache);
  ASSERT_TRUE(again) << again.error();
  // Only the first reading is put into the written form, since the read-back is already in it; the
  // comparison uses difference_beyond_declarations rather than difference.
  std::string diff = testing::difference_beyond_declarations(as_written_to_rdf(*first), *again);
  if (known != known_round_trip_differences.end()) {
    EXPECT_NE(diff, "") << "listed as differing (" << known->second << ") but reads back equal";
    return;
  }
  EXPECT_EQ(diff, "");
}

// The first list is read as RDF/XML; the second is read as functional syntax and then written as
// RDF/XML.
TEST(RdfXmlRoundTrip, CorpusOntologies) {
  for (const char* f : {"pizza.owl", "bfo-core.owl", "ro.owl", "pato-base.owl", "iao.owl", "obi-edit.owl",
                        "galen-el.rdf.gz"})
    expect_round_trip(std::string("ontologies/") + f, true);
  for (const char* f : {"pizza.fss.owl", "bfo-core.ofn", "ro-edit.owl", "cl-edit.owl", "galen-el.ofn.gz"})
    expect_round_trip(std::string("ontologies/") + f, false);
}

TEST(RdfXmlRoundTrip, Owl2WgPremises) {
  auto cases = wg_cases();
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    // Each case is checked for every premise form cases.tsv says it has, so a case adds zero, one
    // or two round trips.
    if (c.premise_rdf) expect_round_trip("owl2-wg/" + c.folder + "/premise.rdf", true);
    if (c.premise_ofn) expect_round_trip("owl2-wg/" + c.folder + "/premise.ofn", false);
  }
}

}  // namespace
}  // namespace owl2
