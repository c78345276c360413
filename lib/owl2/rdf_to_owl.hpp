// The reverse mapping: an RDF graph, fed one triple at a time, to the components of the ontology it encodes.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "owl2/component_set.hpp"
#include "rdf/term.hpp"

namespace owl2 {

// Collects triples (interning their terms) and maps the whole graph at the end. Blank-node labels become anonymous
// individuals named "_:" + label. Triples that map to no component are dropped.
class RdfToOwlMapper {
 public:
  explicit RdfToOwlMapper(IriCache& cache);
  ~RdfToOwlMapper();
  RdfToOwlMapper(const RdfToOwlMapper&) = delete;
  RdfToOwlMapper& operator=(const RdfToOwlMapper&) = delete;

  // Room for about `triples` triples, to spare regrowth when the document's size is known.
  void reserve(std::size_t triples);
  // Blank nodes labelled `prefix` and a number (as a reader numbers the nodes of its document) are looked up by
  // that number; any other label still works.
  void number_blank_nodes(std::string_view prefix);
  void add(const rdf::RdfTriple& triple);
  // The same, from a triple's terms in place; the predicate is an IRI.
  void add(const rdf::RdfTerm& subject, std::string_view predicate, const rdf::RdfTerm& object);
  // Maps the collected graph; the mapper is spent afterwards.
  ComponentSet finish();
  // After finish: how many triples gave no component and took part in none (a save does not keep them).
  std::size_t unused_triples() const;
  // After finish: whether an expression nested deeper than the functional reader's limit was left out.
  bool nested_too_deeply() const;
  // The first IRI of the graph that holds a character no IRI may contain (a space, say), if any.
  const std::optional<std::string>& invalid_iri() const;


 private:
  struct State;
  std::unique_ptr<State> state_;
};

ComponentSet map_rdf_to_owl(std::span<const rdf::RdfTriple> triples, IriCache& cache);

}  // namespace owl2
