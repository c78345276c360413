// The command line: the top command, `serve` with its four server options, the twelve ontology subcommands, and
// the parse into a MainCommand.
//
// Only `serve` reads environment variables (TAVORO_TRANSPORT, TAVORO_HOST, TAVORO_PORT, TAVORO_SSE_SUPPORT); a
// value on the command line wins over the variable, the variable over the default.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/dispatch.hpp"

namespace tavoro {

inline constexpr std::string_view program_version = "1.0.10";

enum class Transport { stdio, http };

// "stdio", "http": the possible values, in this order.
std::vector<std::string> transport_value_names();
// The value for a text, compared case-sensitively; nothing for any other text.
std::optional<Transport> parse_transport_value(std::string_view text);

struct ServeCommand {
  Transport transport = Transport::stdio;
  std::string host = "127.0.0.1";
  std::uint16_t port = 8080;
  bool sse_support = true;
};

// One ontology subcommand's values: the argument record of the tool it runs.
using CliCommand = OntologyTools;
using MainCommand = std::variant<ServeCommand, CliCommand>;

// How a run that ends in the parser ends: what it writes where, and the exit status (0 for help and version, 2
// for usage errors).
struct ParseExit {
  int status = 2;
  std::string out;
  std::string err;
};

// The complete definition (read it with parse_command_line; building reads nothing else).
std::unique_ptr<CLI::App> build_cli_command();
// Appends the twelve ontology subcommands to the top command.
void build_cli_subcommands(CLI::App& top);

// Parses the arguments after the program name.
std::expected<MainCommand, ParseExit> parse_command_line(const std::vector<std::string>& args);

}  // namespace tavoro
