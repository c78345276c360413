// RDF/XML documents of ontologies, through the OWL 2 mapping to RDF graphs.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "owl2/byte_sink.hpp"
#include "owl2/component_set.hpp"
#include "owl2/error.hpp"

namespace owl2 {

// Parses an RDF/XML document and maps its graph to components; triples that map to no component are dropped, and
// counted into `unused_triples` when it is given. An expression nested deeper than 2,000 levels is a Parsing error,
// as in functional syntax.
std::expected<ComponentSet, OwlLibraryError> read_rdf_xml(std::string_view text, IriCache& cache,
                                                          std::size_t* unused_triples = nullptr);

// Writes the ontology's RDF graph as RDF/XML: XML declaration (version "1.0", encoding "UTF-8"), root rdf:RDF declaring
// exactly the rdf, owl and swrl namespaces.
std::expected<void, OwlLibraryError> write_rdf_xml(const ComponentIndex& index, ByteSink& sink);

}  // namespace owl2
