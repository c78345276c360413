// The SPARQL query runner: loads RDF/XML texts into a fresh store, answers one query, and renders it as JSON.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "ontology/error.hpp"

namespace tavoro {

std::expected<std::string, OntologyError> run_sparql(const std::vector<std::string>& documents,
                                                     std::string_view query);

// The projected variable names, without "?", in projection order.
std::vector<std::string> sparql_variable_names(const std::vector<std::string>& variables);

}  // namespace tavoro
