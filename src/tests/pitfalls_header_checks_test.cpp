// The ontology header checks: a file extension in the ontology IRI, no ontology IRI, no licence.
#include <gtest/gtest.h>

#include "pitfalls/checks.hpp"
#include "pitfalls_check_rows.hpp"

namespace tavoro {
namespace {

// Each case builds an ontology whose header holds only the given IRI. The cases show that ".OWL"
// is not found, so the match is case-sensitive. An extension is found before a "#" or in the
// middle of the path. "pizza.ttl.owl" gives one record naming ".owl", and "pizza.rdfxml" gives
// ".rdfxml" rather than ".rdf".
TEST(PitfallsHeader, FileExtensionInTheOntologyIri) {
  struct Case {
    std::string_view iri;
    std::string_view extension;  // empty: no record
  };
  // The rdfhost case is reported because "data.rdfhost.org" contains ".rdf", even though the IRI
  // ends in no extension.
  for (const auto& c : std::initializer_list<Case>{
           {"http://x.org/pizza.owl", ".owl"},
           {"http://x.org/pizza.owl#", ".owl"},
           {"http://x.org/pizza.owl/v2", ".owl"},
           {"http://x.org/pizza.rdfxml", ".rdfxml"},
           {"http://x.org/pizza.rdf", ".rdf"},
           {"http://x.org/pizza.ttl.owl", ".owl"},
           {"http://x.org/pizza.n3", ".n3"},
           {"http://data.rdfhost.org/pizza", ".rdf"},  // a plain substring search
           {"http://x.org/pizza.OWL", ""},
           {"http://x.org/pizza", ""},
       }) {
    // All cases share one loop body, so the trace tags any failure with the IRI of the case being
    // run.
    SCOPED_TRACE(c.iri);
    // No axioms are given; the angle brackets make the header text a single IRI.
    const auto records = check_file_extension_in_uri(testing::fixture("", "<" + std::string(c.iri) + ">"));
    // Cases that expect no record stop here, so the field checks below run only for firing cases.
    if (c.extension.empty()) {
      EXPECT_TRUE(records.empty());
      continue;
    }
    // This is an ASSERT rather than an EXPECT because records[0] is read on the following lines.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, "P36");
    EXPECT_EQ(records[0].title, "URI contains file extension");
    EXPECT_EQ(records[0].importance, "Minor");
    EXPECT_EQ(records[0].description, "The ontology URI '" + std::string(c.iri) + "' contains a file extension '" +
                                          std::string(c.extension) +
                                          "'. Best practices recommend avoiding technology-specific file extensions "
                                          "in persistent URIs.");
    // The one affected element is the ontology IRI itself, which is why the count is 1.
    EXPECT_EQ(records[0].affected_elements, std::vector<std::string>{std::string(c.iri)});
    EXPECT_EQ(records[0].num_affected_elements, 1u);
  }
  // The version IRI is never looked at.
  EXPECT_TRUE(check_file_extension_in_uri(testing::fixture("", "<http://x.org/o> <http://x.org/o/1.0.owl>")).empty());
  // An empty header has no IRI at all, so there is nothing to search.
  EXPECT_TRUE(check_file_extension_in_uri(testing::fixture("", "")).empty());
}

// P38 and P39 run on the same ontologies and fire together. They fire once when the header has no
// ontology IRI and never when it has one, with or without a version IRI.
TEST(PitfallsHeader, NoOntologyIri) {
  struct Case {
    std::string_view name;
    std::string_view header;
    bool fires;
  };
  for (const auto& c : std::initializer_list<Case>{
           {"anonymous", "", true},
           {"an IRI", "<http://x.org/o>", false},
           {"an IRI and a version IRI", "<http://x.org/o> <http://x.org/o/1>", false},
       }) {
    SCOPED_TRACE(c.name);
    // The class declaration is the same in every case, so the header is the only thing that
    // differs between them.
    const auto set = testing::fixture("Declaration(Class(:A))", c.header);
    // Both checks share the PitfallCheckFunction type, so one loop body tests each of them; the id
    // is streamed on failure to tell them apart.
    for (const auto& [check, id] : {std::pair<PitfallCheckFunction, std::string_view>{check_missing_ontology_declaration, "P38"},
                                    std::pair<PitfallCheckFunction, std::string_view>{check_ambiguous_namespace, "P39"}}) {
      const auto records = check(set);
      ASSERT_EQ(records.size(), c.fires ? 1u : 0u) << id;
      if (!c.fires) continue;
      EXPECT_EQ(records[0].id, id);
      // These records name no element, because there is no ontology IRI to list.
      EXPECT_TRUE(records[0].affected_elements.empty());
      EXPECT_EQ(records[0].num_affected_elements, 0u);
    }
  }
  // A header with only a version IRI, which the functional syntax cannot write.
  auto set = testing::fixture("", "");
  // The fixture's header has no IRI; this cache backs the make_iri call below.
  owl2::IriCache cache;
  // The fixture's own OntologyID component is removed first, so the one inserted next is the only
  // header.
  erase_if(
      set, [](const owl2::AnnotatedComponent& ac) { return std::holds_alternative<owl2::OntologyID>(ac.component); });
  // The inserted header has no ontology IRI (std::nullopt) but does have a version IRI ending in
  // ".owl".
  owl2::insert_component(set, {owl2::OntologyID{std::nullopt, owl2::make_iri(cache, "http://x.org/o.owl")}, {}});
  // Without an ontology IRI, both checks fire even though a version IRI is present.
  EXPECT_EQ(check_missing_ontology_declaration(set).size(), 1u);
  EXPECT_EQ(check_ambiguous_namespace(set).size(), 1u);
  // P36 reads only the ontology IRI, so the ".owl" in the version IRI yields no record.
  EXPECT_TRUE(check_file_extension_in_uri(set).empty());
}

// One record fires unless a licence property is found, either as an ontology annotation or in an
// annotation assertion on any subject, blank nodes included.
TEST(PitfallsHeader, NoLicence) {
  struct Case {
    std::string_view name;
    std::string_view axioms;
    bool fires;
  };
  // dc:rights counts but dcterms:rights does not, and the https form of the schema.org licence IRI
  // does not count while schema:license does. Annotations placed on an axiom are not searched.
  for (const auto& c : std::initializer_list<Case>{
           {"nothing", "Declaration(Class(:A))", true},
           {"an ontology annotation", "Annotation(dcterms:license \"CC-BY\")", false},
           {"on a class", "AnnotationAssertion(dc:rights :A \"mine\")", false},
           {"schema.org", "AnnotationAssertion(schema:license :A <http://x.org/l>)", false},
           {"creative commons", "Annotation(<http://creativecommons.org/ns#license> <http://x.org/l>)", false},
           {"xhtml", "Annotation(<http://www.w3.org/1999/xhtml/vocab#license> \"x\")", false},
           {"on an anonymous subject", "AnnotationAssertion(dcterms:license _:b \"x\")", false},
           {"only on an axiom", "SubClassOf(Annotation(dcterms:license \"x\") :A :B)", true},
           {"the secure scheme", "Annotation(<https://schema.org/license> \"x\")", true},
           {"another property", "Annotation(dcterms:rights \"x\")", true},
       }) {
    SCOPED_TRACE(c.name);
    const auto records = check_missing_license(testing::fixture(c.axioms));
    ASSERT_EQ(records.size(), c.fires ? 1u : 0u);
    if (!c.fires) continue;
    EXPECT_EQ(records[0].id, "P41");
    // The record lists no elements, because a missing licence concerns the ontology as a whole.
    EXPECT_EQ(records[0].num_affected_elements, 0u);
  }
}

}  // namespace
}  // namespace tavoro
