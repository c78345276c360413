// Parsing: query text to the syntax tree. Syntax errors are refused here, with their line and column.
#pragma once

#include <expected>
#include <string_view>

#include "sparql/sparql.hpp"
#include "sparql/syntax.hpp"

namespace sparql::detail {

std::expected<QuerySyntax, Error> parse_query_syntax(std::string_view text, const ParseOptions& options);

}  // namespace sparql::detail
