// The SPARQL query runner: loads RDF/XML texts into a fresh store, answers one query, and gives its JSON text,
// as a source to be read when the text is written, or whole.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "mcp/text_source.hpp"
#include "ontology/error.hpp"
#include "sparql/sparql.hpp"

namespace tavoro {

// Bounds on one run, so that no query can take the process's memory: the evaluation's own (intermediate tables,
// made terms) and the length of the answer's JSON text.
struct SparqlLimits {
  sparql::EvalOptions evaluation;
  std::size_t max_answer_bytes = std::size_t{1} << 30;  // 1 GiB
};

// The answer's JSON text as a source, which keeps the store and the answer until it goes. Each document is dropped
// as soon as it is in the store. An answer whose text is over the bound fails here, before any of it is written.
std::expected<std::shared_ptr<const mcp::TextSource>, OntologyError> answer_sparql(std::vector<std::string> documents,
                                                                                   std::string_view query,
                                                                                   const SparqlLimits& limits = {});

// The same text whole.
std::expected<std::string, OntologyError> run_sparql(std::vector<std::string> documents, std::string_view query,
                                                     const SparqlLimits& limits = {});

// The projected variable names, without "?", in projection order.
std::vector<std::string> sparql_variable_names(const std::vector<std::string>& variables);

}  // namespace tavoro
