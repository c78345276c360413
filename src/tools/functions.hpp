// The tool functions shared by the MCP server and the command line, and their result builders.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "mcp/records.hpp"
#include "mcp/request_ticket.hpp"
#include "ontology/manager.hpp"
#include "pitfalls/scan.hpp"
#include "runtime/turn.hpp"
#include "tools/args.hpp"
#include "tools/tool_call_error.hpp"

namespace tavoro {

using ToolResult = std::expected<mcp::CallToolResult, ToolCallError>;
template <class T>
using Task = boost::asio::awaitable<T>;

mcp::CallToolResult text_result(std::string text);
mcp::CallToolResult text_lines_result(std::vector<std::string> lines);

// The frame of every tool that reads one file (the editing tools add the file's lock): lock the store, load, work
// on the entry, build the result, unlock. A file loaded already is read under the lock shared with the other
// readers; the first use of a file loads it, which changes the store, so that takes the lock alone.
template <class Work>
Task<ToolResult> with_entry(SharedManager manager, const std::string& path, bool create_if_missing, Work work) {
  {
    auto reading = co_await lock_manager_shared(manager);
    if (const LoadedOntology* loaded = reading->find_loaded(path)) co_return work(*loaded);
  }
  auto lock = co_await lock_manager(std::move(manager));
  auto entry = lock->get_or_load(path, false, create_if_missing);
  if (!entry) co_return std::unexpected(ToolCallError::ontology(entry.error()));
  co_return work(std::as_const(**entry));
}

// The axioms of the entry, header left out, at most `limit`, rendered without their annotations.
std::vector<std::string> render_all_axioms(const LoadedOntology& entry, std::size_t limit, bool include_labels,
                                           const std::optional<std::string>& annotation_property);
// The ontology ID and the ontology annotations, rendered.
std::vector<std::string> render_ontology_header(const LoadedOntology& entry);
// Fills `ids` with the pieces of `text` between commas, each trimmed of white space and upper-cased.
void parse_pitfall_ids(std::string_view text, PitfallIdSet& ids);

// The editing tools take the call's turn, if it has one, to give back while another process holds the file's lock.
// Marks a queued call started once its turn has come. Gives the error to answer instead when its time-out withdrew
// it while it waited: the client has had its time-out answer already, and nobody reads this one.
inline std::optional<ToolCallError> start_unless_withdrawn(mcp::RequestTicket* ticket) {
  if (ticket == nullptr || ticket->start()) return std::nullopt;
  return ToolCallError::invalid_arguments({"Request timed out"});
}

Task<ToolResult> run_add_axiom(SharedManager manager, AddAxiom args, Turn* turn = nullptr);
Task<ToolResult> run_add_axioms(SharedManager manager, AddAxioms args, Turn* turn = nullptr);
Task<ToolResult> run_remove_axiom(SharedManager manager, RemoveAxiom args, Turn* turn = nullptr);
Task<ToolResult> run_find_axioms(SharedManager manager, FindAxioms args);
Task<ToolResult> run_get_all_axioms(SharedManager manager, GetAllAxioms args);
Task<ToolResult> run_add_prefix(SharedManager manager, AddPrefix args, Turn* turn = nullptr);
Task<ToolResult> run_ontology_metadata(SharedManager manager, OntologyMetadata args);
Task<ToolResult> run_get_labels_for_iri(SharedManager manager, GetLabelsForIri args);
Task<ToolResult> run_set_ontology_iri(SharedManager manager, SetOntologyIri args, Turn* turn = nullptr);
Task<ToolResult> run_test_quality(SharedManager manager, TestQuality args);
Task<ToolResult> run_test_pitfalls(SharedManager manager, TestPitfalls args);
Task<ToolResult> run_sparql_query(SharedManager manager, SparqlQuery args);
// The same for a server call: it starts once it has the store, unless its time-out withdrew it while it waited.
Task<ToolResult> run_withdrawable_sparql_query(SharedManager manager, SparqlQuery args,
                                               std::shared_ptr<mcp::RequestTicket> ticket);

}  // namespace tavoro
