// The SPARQL query runner: loads RDF/XML texts into a fresh store, answers one query, and renders it as JSON.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "ontology/error.hpp"
#include "sparql/sparql.hpp"

namespace tavoro {

// Bounds on one run, so that no query can take the process's memory: the evaluation's own (intermediate tables,
// made terms) and the length of the answer's JSON text.
struct SparqlLimits {
  sparql::EvalOptions evaluation;
  std::size_t max_answer_bytes = std::size_t{1} << 30;  // 1 GiB
};

// Each document is dropped as soon as it is in the store.
std::expected<std::string, OntologyError> run_sparql(std::vector<std::string> documents, std::string_view query,
                                                     const SparqlLimits& limits = {});

// The projected variable names, without "?", in projection order.
std::vector<std::string> sparql_variable_names(const std::vector<std::string>& variables);

}  // namespace tavoro
