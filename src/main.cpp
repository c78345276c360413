// tavoro: an MCP server and command-line tool for OWL 2 ontologies.
#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <fmt/format.h>
#include <spdlog/common.h>

#include "cli/command_line.hpp"
#include "cli/run_cli_command.hpp"
#include "cli/serve.hpp"
#include "logging/log.hpp"
#include "ontology/manager.hpp"
#include "util/allocator.hpp"

namespace {

namespace asio = boost::asio;

void write_all(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

asio::awaitable<int> async_main(std::vector<std::string> args, tavoro::SharedManager manager,
                                asio::any_io_executor main_thread) {
  try {
    tavoro::logging::install_logging_from_environment();
  } catch (const spdlog::spdlog_ex& e) {
    write_all(stderr, fmt::format("Unable to install global subscriber: {}\n", e.what()));
    co_return 1;
  }

  auto parsed = tavoro::parse_command_line(args);
  if (!parsed) {
    write_all(stdout, parsed.error().out);
    write_all(stderr, parsed.error().err);
    co_return parsed.error().status;
  }

  if (auto* serve = std::get_if<tavoro::ServeCommand>(&*parsed)) {
    co_return co_await tavoro::run_server(*serve, std::move(manager), std::move(main_thread));
  }
  co_return co_await tavoro::run_cli_command(std::get<tavoro::CliCommand>(std::move(*parsed)), std::move(manager));
}

}  // namespace

int main(int argc, char** argv) {
  tavoro::keep_freed_memory_for_reuse();
  std::vector<std::string> args(argv + 1, argv + argc);
  // The pool that runs the commands and the tool calls has a thread per hardware thread but one: the main thread
  // runs a loop of its own, where the server puts its SPARQL calls while it is free. The main thread's small blocks
  // come from the allocator's main arena, the only one that keeps freed memory for the next call (see
  // keep_freed_memory_for_reuse), so that each call finds its hundreds of MB of them already mapped.
  const unsigned threads = std::max(2u, std::thread::hardware_concurrency());
  asio::io_context io(static_cast<int>(threads - 1));
  auto work = asio::make_work_guard(io);
  asio::io_context main_loop(1);
  auto main_work = asio::make_work_guard(main_loop);
  int status = 0;
  // Held here until the process ends: _Exit below spares taking apart the loaded ontologies (hundreds of MB of small
  // blocks), which would cost a tenth of a call that loads a large file.
  tavoro::SharedManager manager = tavoro::new_shared_manager();
  asio::co_spawn(io, async_main(std::move(args), manager, main_loop.get_executor()),
                 [&](std::exception_ptr error, int result) {
    if (error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        write_all(stderr, fmt::format("Error: {}\n", e.what()));
      }
      result = 1;
    }
    status = result;
    work.reset();
    io.stop();
    main_work.reset();
    main_loop.stop();
  });

  std::vector<std::thread> workers;
  try {
    for (unsigned i = 1; i < threads; ++i) workers.emplace_back([&io] { io.run(); });
  } catch (const std::system_error& e) {
    write_all(stderr, fmt::format("Failed building the Runtime: {}\n", e.what()));
    std::abort();
  }
  main_loop.run();
  for (auto& t : workers) t.join();
  std::fflush(stdout);
  std::fflush(stderr);
  // Tasks still suspended (the watcher) end with the process; nothing waits for them.
  std::_Exit(status);
}
