// The callback through which the readers hand over triples one at a time.
#pragma once

#include <functional>

#include "rdf/term.hpp"

namespace rdf {

// Receives each triple as it is read. The reference is only valid during the call.
using TripleSink = std::function<void(const RdfTriple&)>;

}  // namespace rdf
