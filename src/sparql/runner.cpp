/*
 * Answers a query in a fixed order of steps: make a store, load each document, parse the query,
 * evaluate it, then count the JSON text against the bound. It then wraps the store and the answer
 * together as a text source. Each failing step returns an OntologyError of the parse kind, with a
 * prefix that names the step. run_sparql reads that source whole and turns an allocation failure
 * during the read into the same kind of error.
 */
#include "sparql/runner.hpp"

#include <new>

#include <fmt/format.h>

#include "sparql/json_answer.hpp"

namespace tavoro {

namespace {

OntologyError parse_error(std::string message) { return OntologyError::parse(std::move(message)); }

std::string too_large(std::size_t max_bytes) {
  // The bound is shown in MiB only when it is a whole number of MiB. For example, 1<<30 gives
  // "1024 MiB" and 3<<20 gives "3 MiB", but 1572864 leaves a remainder of 524288 and gives
  // "1572864 bytes".
  const std::string bound = max_bytes >= (std::size_t{1} << 20) && max_bytes % (std::size_t{1} << 20) == 0
                                ? fmt::format("{} MiB", max_bytes >> 20)
                                : fmt::format("{} bytes", max_bytes);
  return fmt::format("SPARQL evaluation error: the answer is larger than {}; add LIMIT to the query to fetch fewer "
                     "results",
                     bound);
}

}  // namespace

std::vector<std::string> sparql_variable_names(const std::vector<std::string>& variables) {
  std::vector<std::string> out;
  out.reserve(variables.size());
  for (const auto& v : variables) out.push_back(v.starts_with('?') || v.starts_with('$') ? v.substr(1) : v);
  return out;
}

std::expected<std::shared_ptr<const mcp::TextSource>, OntologyError> answer_sparql(std::vector<std::string> documents,
                                                                                   std::string_view query_text,
                                                                                   const SparqlLimits& limits) {
  auto store = sparql::new_memory_store();
  // The store's own error message is passed on without a step prefix.
  if (!store) return std::unexpected(parse_error(store.error().message));
  for (auto& doc : documents) {
    if (auto loaded = sparql::load_rdf_xml_into_store(**store, doc); !loaded)
      return std::unexpected(parse_error("RDF load error: " + loaded.error().message));
    // Swapping with an empty string frees this document's buffer once it is loaded. The vector was
    // taken by value, so only this function's copies are freed.
    std::string().swap(doc);
  }
  auto query = sparql::parse_sparql_query(query_text);
  if (!query) return std::unexpected(parse_error("SPARQL parse error: " + query.error().message));
  auto answer = sparql::evaluate_query_answer(**store, *query, limits.evaluation);
  if (!answer) return std::unexpected(parse_error("SPARQL evaluation error: " + answer.error().message));
  const auto size = answer_json_size(*answer, limits.max_answer_bytes);
  // Counting happens before any writing, so an answer over the bound fails here and no partial
  // text is produced. The counted length is later reported by the source.
  if (!size) return std::unexpected(parse_error(too_large(limits.max_answer_bytes)));
  // The store is moved into the source together with the answer, since the answer refers to it.
  return answer_json_source(std::move(*store), std::move(*answer), *size);
}

std::expected<std::string, OntologyError> run_sparql(std::vector<std::string> documents, std::string_view query_text,
                                                     const SparqlLimits& limits) {
  auto source = answer_sparql(std::move(documents), query_text, limits);
  if (!source) return std::unexpected(std::move(source.error()));
  try {
    // Only std::bad_alloc is caught; any other exception leaves the function.
    return mcp::read_whole(**source);
  } catch (const std::bad_alloc&) {
    return std::unexpected(parse_error("SPARQL evaluation error: out of memory while writing the answer; add LIMIT to "
                                       "the query to fetch fewer results"));
  }
}

}  // namespace tavoro
