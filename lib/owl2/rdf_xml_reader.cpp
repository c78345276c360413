// RDF/XML input: the streaming parser feeds the reverse mapping triple by triple.
#include <algorithm>
#include <string>

#include "owl2/large_page_allocator.hpp"
#include "owl2/rdf_to_owl.hpp"
#include "owl2/rdf_xml.hpp"
#include "rdf/rdfxml_parser.hpp"

namespace owl2 {

std::expected<ComponentSet, OwlLibraryError> read_rdf_xml(std::string_view text, IriCache& cache,
                                                          std::size_t* unused_triples) {
  // The model of a document takes about as many bytes as its text; a thread's heap holds 64 MiB at most, so no
  // more than 40 MiB are asked for at once.
  prefer_huge_pages_for_next(std::min<std::size_t>(text.size(), std::size_t{40} << 20));
  RdfToOwlMapper mapper(cache);
  mapper.reserve(text.size() / 80);  // RDF/XML of ontologies spends about a hundred bytes on a triple
  const rdf::RdfXmlOptions options;
  mapper.number_blank_nodes(options.blank_node_prefix);
  auto parsed = rdf::parse_rdf_xml_terms(
      text, {}, [&](const rdf::RdfTerm& s, std::string_view p, const rdf::RdfTerm& o) { mapper.add(s, p, o); },
      options);
  if (!parsed) {
    rdf::ParseError& e = parsed.error();
    return std::unexpected(OwlLibraryError::parsing_at(std::move(e.message), e.line, e.column));
  }
  if (const auto& bad = mapper.invalid_iri()) return std::unexpected(OwlLibraryError::parsing("'" + *bad + "' is not a valid IRI"));
  ComponentSet set = mapper.finish();
  if (mapper.nested_too_deeply())
    return std::unexpected(OwlLibraryError::parsing("expected less deeply nested expressions (at most 2000 levels)"));
  if (unused_triples) *unused_triples = mapper.unused_triples();
  return set;
}

}  // namespace owl2
