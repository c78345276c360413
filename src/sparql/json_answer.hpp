// The JSON text of a query answer, written straight from the answer's rows: the same bytes as the JSON library's
// two-space pretty printer gives for the answer's tree, without building that tree. Counted, written whole, or
// given piece by piece as a text source, so that a message writer can stream it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "mcp/text_source.hpp"
#include "sparql/sparql.hpp"

namespace tavoro {

// The length of the answer's JSON text, or nothing when it is longer than `max_bytes` (counting stops there).
std::optional<std::size_t> answer_json_size(const sparql::QueryAnswer& answer, std::size_t max_bytes);

// Appends the answer's JSON text to `out`.
void write_answer_json(const sparql::QueryAnswer& answer, std::string& out);

// The answer's JSON text as a source that keeps the answer and the store it refers to; `size` is the text's length
// (answer_json_size), which the source reports.
std::shared_ptr<const mcp::TextSource> answer_json_source(std::unique_ptr<sparql::MemoryStore> store,
                                                          sparql::QueryAnswer answer, std::size_t size);

}  // namespace tavoro
