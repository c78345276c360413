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
  auto answer = run_sparql(std::move(documents), args.query);
  if (!answer) co_return std::unexpected(ToolCallError::ontology(answer.error()));
  co_return text_result(std::move(*answer));
}

}  // namespace tavoro
