// The catalogue rows against the report texts: ids in check order, importance, titles, and the description lengths.
#include <gtest/gtest.h>

#include "pitfalls/catalogue.hpp"

namespace tavoro {
namespace {

// A row holds what one catalogue entry must carry. description_length is the description's size()
// in bytes, and description_start is a prefix of it.
struct Row {
  const char* id;
  const char* importance;
  const char* title;
  std::size_t description_length;
  const char* description_start;
};

// The rows are listed in catalogue order. Check ids with a suffix, such as P08-A or P13-Y, have
// their own rows and sit next to each other.
TEST(PitfallCatalogue, EveryRowCarriesItsTexts) {
  // The P36 description starts with "{}" slots. The catalogue holds them as they are; they are not
  // filled in here.
  const Row rows[] = {
      {"P02", "Minor", "Creating synonyms as classes", 187, "Classes in the same namespace"},
      {"P03", "Critical", "Creating the relationship \"is\" instead of using OWL primitives", 162, "An object property named 'is'"},
      {"P04", "Minor", "Creating unconnected ontology elements", 136, "Ontology elements (classes"},
      {"P05", "Critical", "Defining wrong inverse relationships", 150, "Inverse properties have mismatched"},
      {"P06", "Critical", "Including cycles in a class hierarchy", 157, "A cycle was detected"},
      {"P07", "Minor", "Merging different concepts in the same class", 126, "A class name contains 'and'"},
      {"P08-A", "Minor", "Missing annotations - Label & Comment", 138, "Ontology elements lack both"},
      {"P08-L", "Minor", "Missing annotations - Label", 68, "Ontology elements have rdfs:comment"},
      {"P08-C", "Minor", "Missing annotations - Comment", 68, "Ontology elements have rdfs:label"},
      {"P10", "Important", "Missing disjointness", 147, "The ontology defines multiple classes"},
      {"P11", "Important", "Missing domain or range in properties", 138, "Object and/or datatype properties"},
      {"P12", "Important", "Equivalent properties not explicitly declared", 165, "Properties with identical normalized"},
      {"P13-Y", "Important", "Missing inverse relationships - inverse candidate found", 114, "Object properties without an inverse declaration where"},
      {"P13-S", "Important", "Missing inverse relationships - possibly symmetric", 116, "Object properties with equal domain"},
      {"P13-N", "Important", "Missing inverse relationships - no suggestion", 129, "Object properties without an inverse declaration and"},
      {"P19", "Critical", "Defining multiple domains or ranges in properties", 201, "A property has multiple rdfs:domain"},
      {"P20", "Minor", "Misusing ontology annotations", 124, "Annotation content appears swapped"},
      {"P21", "Minor", "Using a miscellaneous class", 146, "A class name contains tokens like 'other'"},
      {"P22", "Minor", "Using different naming conventions", 205, "The ontology uses mixed naming"},
      {"P24", "Important", "Using recursive definitions", 128, "A class appears in its own SubClassOf"},
      {"P25", "Important", "Defining a relationship as inverse to itself", 123, "A property is declared as its own inverse"},
      {"P26", "Minor", "Defining inverse relationships for a symmetric one", 171, "A symmetric property also has an inverse"},
      {"P27", "Important", "Defining wrong equivalent properties", 136, "Properties declared equivalent have"},
      {"P28", "Important", "Defining wrong symmetric relationships", 129, "A symmetric property has different"},
      {"P29", "Important", "Defining wrong transitive relationships", 133, "A transitive property has different"},
      {"P30", "Important", "Equivalent classes not explicitly declared", 153, "Classes with identical normalized"},
      {"P31", "Important", "Defining wrong equivalent classes", 152, "Classes declared equivalent have names"},
      {"P32", "Minor", "Several classes with the same label", 126, "Multiple non-equivalent classes"},
      {"P33", "Minor", "Creating a property chain with just one property", 144, "A SubPropertyChainOf axiom"},
      {"P34", "Minor", "Untyped class", 187, "Classes are used in axioms"},
      {"P35", "Important", "Untyped property", 196, "Properties are used in axioms"},
      {"P36", "Minor", "URI contains file extension", 143, "The ontology URI '{}' contains a file extension '{}'."},
      {"P38", "Important", "No OWL ontology declaration", 150, "The ontology lacks an explicit"},
      {"P39", "Important", "Ambiguous namespace", 148, "The ontology has no explicit IRI"},
      {"P41", "Important", "No license declared", 172, "The ontology metadata does not include"},
  };
  // Adding, removing or reordering a catalogue entry without changing this table makes the size
  // check or the per-index checks fail.
  const auto catalogue = pitfall_catalogue();
  ASSERT_EQ(catalogue.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto& row = rows[i];
    const auto& entry = catalogue[i];
    EXPECT_EQ(entry.id, row.id);
    EXPECT_EQ(entry.importance, row.importance) << row.id;
    EXPECT_EQ(entry.title, row.title) << row.id;
    // Comparing the length in bytes catches edits to the middle or end of a description that the
    // prefix check would miss.
    EXPECT_EQ(entry.description.size(), row.description_length) << row.id;
    EXPECT_TRUE(entry.description.starts_with(row.description_start)) << row.id << ": " << entry.description;
    // The lookup by id must give the entry at the same index. An entry that is only equal to it
    // does not pass.
    EXPECT_EQ(find_catalogue_entry(row.id), &entry);
  }
  // An id with no row gives nullptr.
  EXPECT_EQ(find_catalogue_entry("P09"), nullptr);
  // Lookup matches the whole id, so "P08" does not find "P08-A".
  EXPECT_EQ(find_catalogue_entry("P08"), nullptr);  // only its variants have rows
}

// make_record takes the title, importance and description from the catalogue row for the id. It
// keeps the affected list as given and sets the count to that list's length, so two elements give
// 2 and an empty list gives 0.
TEST(PitfallCatalogue, MakeRecordCopiesTheRowAndCountsTheAffectedElements) {
  const auto record = make_record("P13-S", {"http://e/p", "http://e/q"});
  EXPECT_EQ(record.id, "P13-S");
  EXPECT_EQ(record.title, "Missing inverse relationships - possibly symmetric");
  EXPECT_EQ(record.importance, "Important");
  EXPECT_EQ(record.description, find_catalogue_entry("P13-S")->description);
  EXPECT_EQ(record.affected_elements, (std::vector<std::string>{"http://e/p", "http://e/q"}));
  EXPECT_EQ(record.num_affected_elements, 2u);
  EXPECT_EQ(make_record("P10", {}).num_affected_elements, 0u);
}

}  // namespace
}  // namespace tavoro
