// The SPARQL tool: render every requested file as RDF/XML under the lock, then query without it.
#include "sparql/runner.hpp"
#include "tools/functions.hpp"

namespace tavoro {

Task<ToolResult> run_sparql_query(SharedManager manager, SparqlQuery args) {
  return run_withdrawable_sparql_query(std::move(manager), std::move(args), nullptr);
}

Task<ToolResult> run_withdrawable_sparql_query(SharedManager manager, SparqlQuery args,
                                               std::shared_ptr<mcp::RequestTicket> ticket) {
  if (args.owl_file_paths.empty())
    co_return std::unexpected(
        ToolCallError::ontology(OntologyError::parse("owl_file_paths must contain at least one path")));
  std::vector<std::string> documents;
  {
    auto lock = co_await lock_manager(std::move(manager));
    if (auto withdrawn = start_unless_withdrawn(ticket.get())) co_return std::unexpected(std::move(*withdrawn));
    for (const auto& path : args.owl_file_paths) {
      auto entry = lock->get_or_load(path, false, false);
      if (!entry) co_return std::unexpected(ToolCallError::ontology(entry.error()));
      auto text = (*entry)->to_rdf_xml();
      if (!text) co_return std::unexpected(ToolCallError::ontology(text.error()));
      documents.push_back(std::move(*text));
    }
  }
  // The answer's text is read when the result is written, a piece at a time; the result keeps the store.
  auto answer = answer_sparql(std::move(documents), args.query);
  if (!answer) co_return std::unexpected(ToolCallError::ontology(answer.error()));
  std::vector<mcp::TextContent> blocks;
  blocks.push_back(mcp::streamed_text_content(std::move(*answer)));
  co_return mcp::call_tool_result(std::move(blocks));
}

}  // namespace tavoro
