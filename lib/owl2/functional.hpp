// OWL 2 Functional-Style Syntax: reading a document, writing one, and rendering one component on one line.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "owl2/byte_sink.hpp"
#include "owl2/component_set.hpp"
#include "owl2/error.hpp"
#include "owl2/prefix_mapping.hpp"

namespace owl2 {

struct FunctionalDocument {
  ComponentSet components;  // the ontology ID (from the header), ontology annotations, imports and all axioms
  PrefixMapping prefixes;   // the Prefix declarations in document order; a repeated name replaces in place
};

// Parses a whole document. Errors are Parsing errors naming what was expected and the line and column.
// The set always holds one OntologyID (without IRIs for an anonymous ontology). A prefixed name's local part runs
// up to white space, '(', ')', '<', '>' or '"'; the names owl, rdf, rdfs and xsd stand for their usual namespaces
// when the document does not declare them. Nesting deeper than 2,000 levels is a Parsing error.
std::expected<FunctionalDocument, OwlLibraryError> read_functional_syntax(std::string_view text, IriCache& cache);
// The same, taking the text over: the pages of text already read are given back to the system while the rest is
// read, so that a large document's text and its components are not held at once. `text` is left empty.
std::expected<FunctionalDocument, OwlLibraryError> read_functional_syntax_consuming(std::string&& text,
                                                                                   IriCache& cache);

// Writes the document in the saved-file layout: Prefix lines, "Ontology(" with IRI and version IRI, one component per
// line indented by four spaces, sections in ComponentKind order, ")". Appends to `out`. An IRI whose rest after
// its first matching prefix would not read back as one name is written in full. Fails with a Validity error, and
// leaves `out` as it was, when a prefix name, IRI, language tag or blank node could not be read back.
std::expected<void, OwlLibraryError> write_functional_syntax(const ComponentIndex& index, const PrefixMapping& prefixes,
                                                             std::string& out);
// The same text handed to `sink` through a fixed buffer, a piece at a time, with the same refusals; the sink may have
// taken part of the text before a refusal, and an Io error tells that the sink refused bytes.
std::expected<void, OwlLibraryError> write_functional_syntax(const ComponentIndex& index, const PrefixMapping& prefixes,
                                                             ByteSink& sink);

// The one-line functional-syntax text of a component, its annotations first, IRIs abbreviated with `prefixes`.
std::string render_component(const AnnotatedComponent& component, const PrefixMapping& prefixes);
void render_component_into(std::string& out, const AnnotatedComponent& component, const PrefixMapping& prefixes);
// The same text for a component without its annotations.
void render_unannotated_component_into(std::string& out, const Component& component, const PrefixMapping& prefixes);

}  // namespace owl2
