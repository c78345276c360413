// Comparing RDF graphs up to a renaming of blank nodes.
#pragma once

#include <vector>

#include "rdf/term.hpp"

namespace rdf {

// True when the two triple collections, taken as sets, are the same graph under some one-to-one renaming of blank
// nodes. Blank nodes are told apart by iterated hashing of their neighbourhoods; where that leaves ties, each
// candidate pairing is tried in turn, so the answer is exact (the search is exponential only for graphs full of
// indistinguishable blank nodes).
bool are_isomorphic(const std::vector<RdfTriple>& a, const std::vector<RdfTriple>& b);

}  // namespace rdf
