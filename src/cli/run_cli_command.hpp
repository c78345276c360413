// A command-line run of one tool: the subcommand's record goes to the same tool function the server uses.
#pragma once

#include <cstdio>

#include <boost/asio/awaitable.hpp>

#include "cli/command_line.hpp"
#include "ontology/manager.hpp"

namespace tavoro {

// Runs the tool, writes each text block and a line feed to `out` (or "Error: <message>" and a line feed to `err`),
// and gives the exit status: 0 on success, warnings included, 1 on failure.
boost::asio::awaitable<int> run_cli_command(CliCommand command, SharedManager manager, std::FILE* out = stdout,
                                            std::FILE* err = stderr);

}  // namespace tavoro
