// The JSON text of a query answer, written straight from the answer's rows: the same bytes as the JSON library's
// two-space pretty printer gives for the answer's tree, without building that tree.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "sparql/sparql.hpp"

namespace tavoro {

// The length of the answer's JSON text, or nothing when it is longer than `max_bytes` (counting stops there).
std::optional<std::size_t> answer_json_size(const sparql::QueryAnswer& answer, std::size_t max_bytes);

// The answer's JSON text, or nothing when it is longer than `max_bytes`.
std::optional<std::string> answer_json(const sparql::QueryAnswer& answer, std::size_t max_bytes);

// Appends the answer's JSON text to `out`.
void write_answer_json(const sparql::QueryAnswer& answer, std::string& out);

}  // namespace tavoro
