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

// A block with a source is printed as the source gives it, a piece at a time, so that it is never held whole.
void write_block(std::FILE* stream, const mcp::TextContent& block) {
  if (!block.source) {
    write_line(stream, block.text);
    return;
  }
  auto reader = block.source->read();
  for (auto piece = reader->next(); !piece.empty(); piece = reader->next())
    std::fwrite(piece.data(), 1, piece.size(), stream);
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
  for (const auto& block : result->content) write_block(out, block);
  std::fflush(out);
  co_return 0;
}

}  // namespace tavoro
