// The forward mapping: the components of an ontology to the triples of its RDF graph.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "owl2/component_set.hpp"
#include "rdf/term.hpp"

namespace owl2 {

// A graph over numbered terms. Texts point into the ComponentIndex it was made from (or into `owned`), so the graph
// must not outlive that index.
struct RdfOutGraph {
  static constexpr std::uint32_t kIri = 0, kBlank = 1u << 30, kLiteral = 2u << 30, kKindMask = 3u << 30;

  struct Lit {
    std::string_view text;
    std::string_view lang;
    std::string_view datatype;  // empty for a plain literal
  };
  struct Triple {
    std::uint32_t s, p, o;  // a term is its kind bits or'ed with its index in `iris`, the blank count or `literals`
  };

  std::vector<std::string_view> iris;
  std::uint32_t blank_count = 0;
  std::vector<Lit> literals;
  std::vector<Triple> triples;
  std::deque<std::string> owned;

  static std::uint32_t kind(std::uint32_t term) { return term & kKindMask; }
  static std::uint32_t index(std::uint32_t term) { return term & ~kKindMask; }
};

RdfOutGraph map_owl_to_rdf(const ComponentIndex& index);

// The same graph as plain triples; blank nodes are labelled "b<n>" and plain literals get xsd:string.
std::vector<rdf::RdfTriple> owl_to_rdf_triples(const ComponentIndex& index);

}  // namespace owl2
