// The serve command: the watcher, the server details and the MCP server on the standard streams or over HTTP.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "cli/command_line.hpp"
#include "mcp/records.hpp"
#include "ontology/manager.hpp"

namespace tavoro {

// The answer to `initialize`, the same for both transports.
mcp::InitializeResult server_details();

// Serves until the run ends; gives the exit status: 0 when the run ends normally, 1 after writing
// "Server error: <message>" to standard error. The tool calls run on the caller's executor (a pool), SPARQL queries
// first on `warm_queries` (see ToolPlacement).
boost::asio::awaitable<int> run_server(ServeCommand command, SharedManager manager,
                                       boost::asio::any_io_executor warm_queries);

}  // namespace tavoro
