// Loading an RDF/XML document into a MemoryStore. A small document is read whole on the calling thread; a large one
// in pieces (rdfxml_pieces.hpp) on several threads, each numbering its own terms, whose terms and triples are then
// merged so that the store ends up exactly as the whole reading leaves it: the same terms under the same ids (in
// the order of their first appearance in the document), the same triples, the same error for a bad document.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "rdf/parse_error.hpp"
#include "rdf/store.hpp"

namespace rdf {

struct StoreLoadOptions {
  // Blank nodes are labelled <prefix>0, <prefix>1, ... in document order: give each document loaded into one store
  // its own prefix, so that their blank nodes never meet.
  std::string blank_node_prefix = "b";
  // Threads for one document: 0 for as many as the hardware runs at once less those that other loads run on at
  // the moment, at most max_load_threads; fewer when the document holds less than piece_bytes for each.
  std::size_t threads = 0;
  std::size_t piece_bytes = std::size_t{1} << 20;
  // Where to cut the document, as boundaries of the shape cut_rdf_xml gives; empty to let the loader choose.
  std::vector<std::size_t> cuts;
};

// A cap on threads per document: beyond it what runs on one thread (adding the new terms to the store) and the
// terms that several pieces hold each outweigh what more threads save.
inline constexpr std::size_t max_load_threads = 8;

// Parses `text` (base IRI `base_iri`, may be empty) into the store. Returns the number of pieces that were read
// in parallel and merged, 1 when the document was read whole. On an error the store keeps whatever triples were
// read before it (as a whole reading leaves them).
std::expected<std::size_t, ParseError> load_rdf_xml(MemoryStore& store, std::string_view text,
                                                    std::string_view base_iri, const StoreLoadOptions& options = {});

}  // namespace rdf
