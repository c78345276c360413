// Streaming RDF/XML reader (W3C RDF 1.1 XML Syntax) on its own XML tokenizer, with expat for whatever that does not
// handle and for every document with an error: one call per document, one sink call per triple.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rdf/parse_error.hpp"
#include "rdf/term.hpp"
#include "rdf/triple_sink.hpp"

namespace rdf {

struct RdfXmlOptions {
  // Blank nodes get the labels <prefix>0, <prefix>1, ... in document order, rdf:nodeID values included; give each
  // document loaded into one store its own prefix so that their blank nodes never meet.
  std::string blank_node_prefix = "b";
  // Elements nested deeper than this are refused.
  std::size_t max_depth = 10000;
};

// Parses `text` with `base_iri` as the document's base (may be empty: relative references then stay relative).
// Triples already passed to the sink when an error is found are not taken back.
std::expected<void, ParseError> parse_rdf_xml(std::string_view text, std::string_view base_iri,
                                              const TripleSink& sink, const RdfXmlOptions& options = {});

// The same, handing over each triple's terms in place (the predicate is an IRI), without making an RdfTriple.
using TermSink = std::function<void(const RdfTerm& subject, std::string_view predicate, const RdfTerm& object)>;
std::expected<void, ParseError> parse_rdf_xml_terms(std::string_view text, std::string_view base_iri,
                                                    const TermSink& sink, const RdfXmlOptions& options = {});

// The same, collecting the triples.
std::expected<std::vector<RdfTriple>, ParseError> parse_rdf_xml_triples(std::string_view text,
                                                                        std::string_view base_iri,
                                                                        const RdfXmlOptions& options = {});

}  // namespace rdf
