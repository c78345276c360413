// The RDF/XML reader's two ways through a document, one at a time, for the tests that hold them to each other and
// for benchmarks; parse_rdf_xml tries the first and falls back on the second.
#pragma once

#include <expected>
#include <string_view>

#include "rdf/parse_error.hpp"
#include "rdf/rdfxml_parser.hpp"
#include "rdf/triple_sink.hpp"

namespace rdf::detail {

// With the fast tokenizer alone: true when it read the whole document without error; false when it gave up or
// found an error, after handing the sink the triples read until then.
bool parse_rdf_xml_fast(std::string_view text, std::string_view base_iri, const TripleSink& sink,
                        const RdfXmlOptions& options = {});

// With expat alone.
std::expected<void, ParseError> parse_rdf_xml_expat(std::string_view text, std::string_view base_iri,
                                                    const TripleSink& sink, const RdfXmlOptions& options = {});

}  // namespace rdf::detail
