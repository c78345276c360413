// The standard-streams transport: one JSON-RPC message per line on the input, one per line on the output.
//
// The output carries protocol messages only. Requests are served concurrently (a slow tool call does not hold
// up a ping); responses are written one line each, in the order they complete, and no line begins before the one
// being written has ended: a response with a streamed text (reply.hpp) is written as its text is made, in buffers
// of a bounded size, and the others wait for its end. The run ends when the input reaches its end, after the
// requests still running have been answered (or have timed out).
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>

#include <unistd.h>

#include "mcp/handler.hpp"
#include "mcp/records.hpp"
#include "mcp/server_error.hpp"

namespace mcp {

struct StdioServerOptions {
  int input_fd = STDIN_FILENO;    // read with blocking reads on a thread of its own, so any kind of file works
  int output_fd = STDOUT_FILENO;  // written with blocking writes; a closed reader makes the run fail
  std::chrono::milliseconds request_timeout{60'000};  // see answer_within
  std::size_t max_message_bytes = std::size_t{64} << 20;  // longer lines are answered with a parse error
};

// Runs on the calling coroutine's executor; handler operations run as tasks on that same executor.
Task<std::expected<void, ServerError>> run_stdio_server(InitializeResult details,
                                                        std::shared_ptr<McpRequestHandler> handler,
                                                        StdioServerOptions options = {});

}  // namespace mcp
