// One RDF/XML document read in pieces, on several threads. The top-level node elements of rdf:RDF are
// independent but for what the whole document shares: the prolog and the root's start tag (entities, namespaces,
// xml:base, xml:lang), which every piece reads again, and what a piece can only report for the caller to settle
// across pieces: its blank nodes (rdf:nodeID values are document-wide, and blank nodes are numbered in document
// order), the IRIs it made from rdf:ID (each may be used once in a document) and the text its entity references
// added (the document's whole budget applies to all pieces together).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rdf/rdfxml_parser.hpp"

namespace rdf {

// Where to cut `text` into about `pieces` pieces of similar size, at places where top-level node elements seem to
// start: ascending boundaries, the first where the root's content starts, the last text.size(); piece i is
// [boundaries[i], boundaries[i + 1]). Only a guess, found from the indentation of the root's first child, which
// parse_rdf_xml_piece checks. Empty when the document is not to be cut (fewer than two pieces, a prolog the fast
// tokenizer does not read, a root without indented children).
std::vector<std::size_t> cut_rdf_xml(std::string_view text, std::size_t pieces);

// How a piece first met one of the blank nodes it numbered.
struct PieceBlank {
  enum class Kind : std::uint8_t {
    Fresh,     // a node without rdf:nodeID: the document's alone
    Numbered,  // rdf:nodeID "b<n>" (n without leading zeros): `number` is n
    Named,     // any other rdf:nodeID: `number` indexes RdfXmlPiece::node_ids
  };
  Kind kind = Kind::Fresh;
  std::uint32_t number = 0;
};

// What a piece leaves to settle with the others. The piece's blank nodes have the labels <prefix>0, <prefix>1, ...
// in the piece's own order (prefix from the options); blanks[k] says how the piece met node k.
struct RdfXmlPiece {
  std::size_t content = 0;  // where the root's content starts, which is where the first piece must begin
  std::vector<PieceBlank> blanks;
  std::vector<std::string> node_ids;  // the Named rdf:nodeID values
  std::vector<std::string> rdf_ids;   // the IRIs made from rdf:ID
  std::size_t expanded = 0;           // bytes that entity references added, the root's start tag's included
};

// Reads the piece [begin, end) of `text`: first the prolog and the root's start tag, then the piece as the root's
// content, from `begin` (the start of that content, or where another piece ends). The triples go to the sink; true when the piece read without error as whole top-level elements of
// rdf:RDF (the last piece, ending at text.size(), with the root's end tag and what follows). False on every error,
// on a cut that is not between top-level elements and on whatever the fast tokenizer leaves to expat: the document
// is then to be read whole, which reports the error if there is one.
bool parse_rdf_xml_piece(std::string_view text, std::size_t begin, std::size_t end, std::string_view base_iri,
                         const TermSink& sink, const RdfXmlOptions& options, RdfXmlPiece& out);

// Whether the pieces between `bounds` (one more than the pieces), each read without error, make the document, read
// as a whole reading reads it: the first beginning where the root's content does, each of the others where the one
// before ends, the last at the document's end; no rdf:ID used in two pieces; no more text added by entity
// references than the document holds (beyond that the fast tokenizer leaves the document to expat).
bool pieces_agree(std::span<const RdfXmlPiece> pieces, std::span<const std::size_t> bounds,
                  std::size_t document_size);

// The number that a reading of the whole document gives each blank node of each piece (by piece, then by the
// piece's number): blank nodes in document order, one number for all uses of an rdf:nodeID.
std::vector<std::vector<std::size_t>> number_blank_nodes(std::span<const RdfXmlPiece> pieces);

}  // namespace rdf
