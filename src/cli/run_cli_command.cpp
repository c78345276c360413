#include "cli/run_cli_command.hpp"

#include <string>

#include "tools/dispatch.hpp"

namespace tavoro {

namespace {

// Written in place: a SPARQL answer may be hundreds of MB.
void write_line(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fputc('\n', stream);
}

}  // namespace

boost::asio::awaitable<int> run_cli_command(CliCommand command, SharedManager manager, std::FILE* out,
                                            std::FILE* err) {
  auto result = co_await run_tool(std::move(manager), std::move(command));
  if (!result) {
    write_line(err, "Error: " + result.error().message());
    std::fflush(err);
    co_return 1;
  }
  for (const auto& block : result->content) write_line(out, block.text);
  std::fflush(out);
  co_return 0;
}

}  // namespace tavoro
