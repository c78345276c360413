// Translation: the syntax tree to the algebra, with the scope rules that the grammar alone does not enforce.
#pragma once

#include <expected>

#include "sparql/algebra.hpp"
#include "sparql/sparql.hpp"
#include "sparql/syntax.hpp"

namespace sparql::detail {

std::expected<Query, Error> translate_query(QuerySyntax syntax);

}  // namespace sparql::detail
