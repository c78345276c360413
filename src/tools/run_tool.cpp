/*
 * Dispatches one typed tool call to its tool function by the index of the variant's alternative,
 * which follows the tool order of tool_table.
 */
#include "tools/functions.hpp"

namespace tavoro {

// Each case moves its record out of call. The editing tools are called without a turn, so their
// Turn* takes its default of null.
Task<ToolResult> run_tool(SharedManager manager, OntologyTools call) {
  switch (call.index()) {
    case 0: co_return co_await run_add_axiom(std::move(manager), std::get<0>(std::move(call)));
    case 1: co_return co_await run_add_axioms(std::move(manager), std::get<1>(std::move(call)));
    case 2: co_return co_await run_remove_axiom(std::move(manager), std::get<2>(std::move(call)));
    case 3: co_return co_await run_find_axioms(std::move(manager), std::get<3>(std::move(call)));
    case 4: co_return co_await run_get_all_axioms(std::move(manager), std::get<4>(std::move(call)));
    case 5: co_return co_await run_add_prefix(std::move(manager), std::get<5>(std::move(call)));
    case 6: co_return co_await run_ontology_metadata(std::move(manager), std::get<6>(std::move(call)));
    case 7: co_return co_await run_get_labels_for_iri(std::move(manager), std::get<7>(std::move(call)));
    case 8: co_return co_await run_set_ontology_iri(std::move(manager), std::get<8>(std::move(call)));
    case 9: co_return co_await run_test_quality(std::move(manager), std::get<9>(std::move(call)));
    case 10: co_return co_await run_test_pitfalls(std::move(manager), std::get<10>(std::move(call)));
    // Only index 11 reaches the default case: OntologyTools has twelve alternatives, and
    // sparql_query is the last.
    default: co_return co_await run_sparql_query(std::move(manager), std::get<11>(std::move(call)));
  }
}

}  // namespace tavoro
