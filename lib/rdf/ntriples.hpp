// N-Triples (W3C RDF 1.1 N-Triples): a reader with line/column errors, and the writer of terms and triples.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "rdf/parse_error.hpp"
#include "rdf/term.hpp"
#include "rdf/triple_sink.hpp"

namespace rdf {

struct NTriplesOptions {
  // Put in front of every blank-node label, so that documents read into one store keep their blank nodes apart;
  // empty keeps the labels as written.
  std::string blank_node_prefix;
};

// Reads a whole N-Triples document.
std::expected<void, ParseError> parse_ntriples(std::string_view text, const TripleSink& sink,
                                               const NTriplesOptions& options = {});
std::expected<std::vector<RdfTriple>, ParseError> parse_ntriples_triples(std::string_view text,
                                                                         const NTriplesOptions& options = {});

// Writes one term: <iri>, _:label, "lexical", "lexical"@lang or "lexical"^^<datatype> (xsd:string is left out).
// In literals " \ and control characters are escaped (\n \r \t \b \f by name, others as \u00XX); in IRIs any
// character N-Triples does not allow there is written as \u00XX.
void append_ntriples(std::string& out, const RdfTerm& term);
std::string to_ntriples(const RdfTerm& term);

// "<s> <p> <o> ." without a line break.
void append_ntriples(std::string& out, const RdfTriple& triple);
std::string to_ntriples(const RdfTriple& triple);

}  // namespace rdf
