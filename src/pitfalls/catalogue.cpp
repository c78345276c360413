// The catalogue rows, one per record id, texts exactly as the report shows them.
#include "pitfalls/catalogue.hpp"

#include <array>
#include <cassert>

namespace tavoro {

namespace {
// Each row gives the id, the importance (Minor, Important or Critical), the title and the
// description, in that order. The array size is fixed at 35, which matches the rows listed: a 36th
// row would fail to compile, while a missing row would leave an empty row at the end rather than
// an error. The ids are unique, so a lookup's first match is the only one. The P36 description
// holds two {} fields, which make_record copies unfilled.
constexpr std::array<PitfallCatalogueEntry, 35> kCatalogue{{
    {"P02", "Minor", "Creating synonyms as classes",
     "Classes in the same namespace are declared equivalent but have different local names. This suggests they may be synonyms that should be merged into a single class with alternative labels."},
    {"P03", "Critical", "Creating the relationship \"is\" instead of using OWL primitives",
     "An object property named 'is', 'isa', 'is-a', or 'is_a' was found. This relationship is typically better expressed using rdfs:subClassOf, rdf:type, or owl:sameAs."},
    {"P04", "Minor", "Creating unconnected ontology elements",
     "Ontology elements (classes, object properties and datatype properties) exist in isolation, with no relation to the rest of the ontology."},
    {"P05", "Critical", "Defining wrong inverse relationships",
     "Inverse properties have mismatched domains and ranges. For a correct inverse, domain(P1) should equal range(P2) and range(P1) should equal domain(P2)."},
    {"P06", "Critical", "Including cycles in a class hierarchy",
     "A cycle was detected in the class hierarchy (e.g. A subClassOf B and B subClassOf A). This may cause reasoning issues and usually indicates a modeling error."},
    {"P07", "Minor", "Merging different concepts in the same class",
     "A class name contains 'and' or 'or', suggesting it may represent multiple concepts that should be modeled as separate classes."},
    {"P08-A", "Minor", "Missing annotations - Label & Comment",
     "Ontology elements lack both rdfs:label and rdfs:comment annotations. Human-readable annotations help understanding and reusing ontologies."},
    {"P08-L", "Minor", "Missing annotations - Label",
     "Ontology elements have rdfs:comment but lack rdfs:label annotations."},
    {"P08-C", "Minor", "Missing annotations - Comment",
     "Ontology elements have rdfs:label but lack rdfs:comment annotations."},
    {"P10", "Important", "Missing disjointness",
     "The ontology defines multiple classes but includes no DisjointClasses axioms. Specifying class disjointness helps reasoners detect inconsistencies."},
    {"P11", "Important", "Missing domain or range in properties",
     "Object and/or datatype properties are missing domain or range (or both). Defining domains and ranges improves reasoning and documentation."},
    {"P12", "Important", "Equivalent properties not explicitly declared",
     "Properties with identical normalized local names exist but are not declared equivalent. Consider adding owl:equivalentProperty axioms or renaming to avoid confusion."},
    {"P13-Y", "Important", "Missing inverse relationships - inverse candidate found",
     "Object properties without an inverse declaration where another property exists with matching swapped domain/range."},
    {"P13-S", "Important", "Missing inverse relationships - possibly symmetric",
     "Object properties with equal domain and range that lack an inverse. These may need to be declared symmetric instead."},
    {"P13-N", "Important", "Missing inverse relationships - no suggestion",
     "Object properties without an inverse declaration and no obvious inverse candidate was found. Consider whether an inverse applies."},
    {"P19", "Critical", "Defining multiple domains or ranges in properties",
     "A property has multiple rdfs:domain or rdfs:range statements. In OWL these are interpreted as a conjunction (intersection), which may not be the intended meaning. Use owl:unionOf if a union is desired."},
    {"P20", "Minor", "Misusing ontology annotations",
     "Annotation content appears swapped or misused: the label is longer than the comment, or they are identical, or one is empty."},
    {"P21", "Minor", "Using a miscellaneous class",
     "A class name contains tokens like 'other' or 'miscellaneous', suggesting a catch-all class. Such classes weaken the ontology's conceptual clarity."},
    {"P22", "Minor", "Using different naming conventions",
     "The ontology uses mixed naming conventions within the same entity type. Classes should follow a consistent style (e.g. UpperCamelCase) and properties should follow a consistent style (e.g. lowerCamelCase)."},
    {"P24", "Important", "Using recursive definitions",
     "A class appears in its own SubClassOf axiom's super expression, creating a recursive definition that may cause reasoning issues."},
    {"P25", "Important", "Defining a relationship as inverse to itself",
     "A property is declared as its own inverse. This is likely an error; the property may instead need to be declared symmetric."},
    {"P26", "Minor", "Defining inverse relationships for a symmetric one",
     "A symmetric property also has an inverse declared. Symmetric properties are their own inverse by definition, so an explicit inverse is redundant and potentially confusing."},
    {"P27", "Important", "Defining wrong equivalent properties",
     "Properties declared equivalent have different domains or ranges. Equivalent properties should share the same domain and range semantics."},
    {"P28", "Important", "Defining wrong symmetric relationships",
     "A symmetric property has different domain and range. For a property to be symmetric, its domain and range must be the same class."},
    {"P29", "Important", "Defining wrong transitive relationships",
     "A transitive property has different domain and range. For a property to be transitive, its domain and range should be the same class."},
    {"P30", "Important", "Equivalent classes not explicitly declared",
     "Classes with identical normalized names or labels are not declared equivalent. Consider adding owl:equivalentClass axioms or renaming to avoid ambiguity."},
    {"P31", "Important", "Defining wrong equivalent classes",
     "Classes declared equivalent have names where one is a substring of the other, suggesting a hierarchical (subclass) rather than equivalence relationship."},
    {"P32", "Minor", "Several classes with the same label",
     "Multiple non-equivalent classes share the same rdfs:label. This creates ambiguity for humans and tools consuming the ontology."},
    {"P33", "Minor", "Creating a property chain with just one property",
     "A SubPropertyChainOf axiom has only one property in the chain. This is equivalent to a simple SubPropertyOf and the chain syntax is unnecessary."},
    {"P34", "Minor", "Untyped class",
     "Classes are used in axioms but lack an explicit Declaration(Class(...)) axiom. While OWL does not strictly require declarations, they improve clarity and help tools validate the ontology."},
    {"P35", "Important", "Untyped property",
     "Properties are used in axioms but lack an explicit Declaration axiom. Adding property declarations clarifies whether each property is an object property, datatype property, or annotation property."},
    {"P36", "Minor", "URI contains file extension",
     "The ontology URI '{}' contains a file extension '{}'. Best practices recommend avoiding technology-specific file extensions in persistent URIs."},
    {"P38", "Important", "No OWL ontology declaration",
     "The ontology lacks an explicit ontology IRI declaration. Every OWL ontology should declare its IRI to be properly identified, imported, and versioned."},
    {"P39", "Important", "Ambiguous namespace",
     "The ontology has no explicit IRI declaration, making its namespace ambiguous. Without a base namespace, entity URIs may depend on the file location."},
    {"P41", "Important", "No license declared",
     "The ontology metadata does not include a license statement. Declaring a license (using dcterms:license or similar) clarifies how the ontology may be used and redistributed."},
}};
}  // namespace

// The span views the static array, so it stays valid for the whole program and gives all 35 rows
// in table order.
std::span<const PitfallCatalogueEntry> pitfall_catalogue() { return kCatalogue; }

// A linear scan comparing ids exactly, so with 35 rows it costs at most 35 string comparisons. An
// unknown id, an empty one, or one differing in case such as p08-a gives nullptr.
const PitfallCatalogueEntry* find_catalogue_entry(std::string_view id) {
  for (const auto& entry : kCatalogue)
    if (entry.id == id) return &entry;
  return nullptr;
}

// Builds a record from the catalogue row for `id` and takes ownership of the affected IRIs. For
// example, id P08-L with two IRIs gives title Missing annotations - Label, importance Minor,
// num_affected_elements 2, and both IRIs in their given order.
PitfallRecord make_record(std::string_view id, std::vector<std::string> affected) {
  const auto* entry = find_catalogue_entry(id);
  // The assert stops debug builds on an id with no row. With NDEBUG it compiles away, and the
  // check below leaves title, description and importance empty instead of dereferencing null.
  assert(entry != nullptr && "a record id must have a catalogue row");
  PitfallRecord record;
  // The id comes from the argument, so it is set even when the row is missing.
  record.id = std::string(id);
  if (entry != nullptr) {
    record.title = std::string(entry->title);
    record.description = std::string(entry->description);
    record.importance = std::string(entry->importance);
  }
  // The count must be read before the move below, since a moved-from vector's size is unspecified.
  record.num_affected_elements = affected.size();
  record.affected_elements = std::move(affected);
  return record;
}

// Lets a check return its result directly: an empty list gives no record at all, instead of one
// that reports zero elements.
std::vector<PitfallRecord> record_if_any(std::string_view id, std::vector<std::string> affected) {
  if (affected.empty()) return {};
  std::vector<PitfallRecord> out;
  out.push_back(make_record(id, std::move(affected)));
  return out;
}

}  // namespace tavoro
