// A small handler for the framework's tests: an echo tool, a streaming tool, a failing tool, a slow tool, a
// throwing tool, one prompt and one resource.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

#include "mcp/handler.hpp"
#include "mcp/json_string.hpp"

namespace mcp::testing {

inline CallToolResult text_result(std::string text) {
  std::vector<TextContent> content;
  content.push_back(text_content(std::move(text)));
  return call_tool_result(std::move(content));
}

// A text given in pieces of `piece` bytes (the last one shorter), each after `delay`; `reads` counts the pieces
// given, by every reader. With `escaped`, it also gives the text escaped, in pieces of the same size.
class PieceSource : public TextSource {
 public:
  PieceSource(std::string text, std::size_t piece, std::chrono::milliseconds delay = {},
              std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0), bool escaped = false)
      : text_(std::move(text)), piece_(piece), delay_(delay), reads_(std::move(reads)) {
    if (escaped) append_json_escaped(text_, escaped_);
    has_escaped_ = escaped;
  }

  std::unique_ptr<TextReader> read() const override { return std::make_unique<Reader>(*this, text_); }
  std::unique_ptr<TextReader> read_escaped() const override {
    return has_escaped_ ? std::make_unique<Reader>(*this, escaped_) : nullptr;
  }

 private:
  struct Reader : TextReader {
    Reader(const PieceSource& s, std::string_view t) : source(s), text(t) {}
    std::string_view next() override {
      if (text.empty()) return {};
      if (source.delay_.count() > 0) std::this_thread::sleep_for(source.delay_);
      const std::string_view piece = text.substr(0, source.piece_);
      text.remove_prefix(piece.size());
      source.reads_->fetch_add(1);
      return piece;
    }
    const PieceSource& source;
    std::string_view text;
  };

  std::string text_;
  std::string escaped_;
  bool has_escaped_ = false;
  std::size_t piece_;
  std::chrono::milliseconds delay_;
  std::shared_ptr<std::atomic<int>> reads_;
};

class FakeHandler : public McpRequestHandler {
 public:
  std::chrono::milliseconds slow_delay{300};
  // The "stream" tool: its text, `repeat` times its `text` argument, comes from a PieceSource with these.
  std::size_t stream_piece = 4096;
  std::chrono::milliseconds stream_delay{0};
  std::shared_ptr<std::atomic<int>> stream_reads = std::make_shared<std::atomic<int>>(0);

  Task<std::expected<ListToolsResult, RpcError>> list_tools(PaginatedRequestParams) override {
    ToolDescriptor echo;
    echo.name = "echo";
    echo.description = "Echoes its text";
    echo.input_schema = Json::parse(R"({"type":"object","properties":{"text":{"type":"string"}},"required":["text"]})");
    // Values are built in locals: GCC 12 mishandles std::initializer_list temporaries inside co_return.
    ListToolsResult result;
    result.tools.push_back(std::move(echo));
    co_return result;
  }

  Task<std::expected<CallToolResult, ToolError>> call_tool(CallToolRequestParams params) override {
    if (params.name == "echo") {
      if (!params.arguments) co_return std::unexpected(invalid_tool_arguments_error("echo", "no arguments"));
      auto it = params.arguments->find("text");
      std::string text = it != params.arguments->end() && it->is_string() ? it->get<std::string>() : "";
      co_return text_result(text);
    }
    if (params.name == "stream") {
      const Json& args = params.arguments ? *params.arguments : Json::object();
      std::string text;
      for (int i = 0; i < args.value("repeat", 1); ++i) text += args.value("text", "");
      std::vector<TextContent> content;
      content.push_back(streamed_text_content(
          std::make_shared<PieceSource>(std::move(text), stream_piece, stream_delay, stream_reads)));
      co_return call_tool_result(std::move(content));
    }
    if (params.name == "slow") {
      boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, slow_delay);
      co_await timer.async_wait(boost::asio::use_awaitable);
      co_return text_result("slow done");
    }
    if (params.name == "started") {
      // Like "slow", but tells its time-out that the work is under way.
      if (params.ticket && !params.ticket->start()) co_return std::unexpected(ToolError{"withdrawn"});
      boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, slow_delay);
      co_await timer.async_wait(boost::asio::use_awaitable);
      co_return text_result("started done");
    }
    if (params.name == "busy") {
      // Holds its thread without suspending, the way a long computation does.
      std::this_thread::sleep_for(slow_delay);
      co_return text_result("busy done");
    }
    if (params.name == "thread") {
      co_return text_result(std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id())));
    }
    if (params.name == "throw") throw std::runtime_error("boom");
    co_return std::unexpected(ToolError{"Unknown tool: " + params.name});
  }

  Task<std::expected<ListPromptsResult, RpcError>> list_prompts(PaginatedRequestParams) override {
    PromptDescriptor greet{"greet", std::nullopt, "Greets", {}};
    greet.arguments.push_back(PromptArgument{"who", {}, {}, true});
    ListPromptsResult result;
    result.prompts.push_back(std::move(greet));
    co_return result;
  }

  Task<std::expected<GetPromptResult, RpcError>> get_prompt(GetPromptRequestParams params) override {
    if (params.name != "greet") co_return std::unexpected(invalid_params_error("Unknown prompt: " + params.name));
    std::string who = params.arguments && params.arguments->contains("who") ? params.arguments->at("who") : "?";
    GetPromptResult result;
    result.messages.push_back(PromptMessage{"user", text_content("Hello " + who)});
    co_return result;
  }

  Task<std::expected<ReadResourceResult, RpcError>> read_resource(ReadResourceRequestParams params) override {
    if (params.uri != "resource://one") co_return std::unexpected(invalid_params_error("Unknown resource URI: " + params.uri));
    ReadResourceResult result;
    result.contents.push_back(TextResourceContents{params.uri, "application/json", "[]"});
    co_return result;
  }
};

// Runs one coroutine to its end on a fresh io_context with `threads` threads.
template <typename T>
T run_coroutine(Task<T> task, int threads = 1) {
  boost::asio::io_context io;
  auto future = boost::asio::co_spawn(io, std::move(task), boost::asio::use_future);
  std::vector<std::thread> pool;
  for (int i = 1; i < threads; ++i) pool.emplace_back([&] { io.run(); });
  io.run();
  for (auto& t : pool) t.join();
  return future.get();
}

// The server details the tests' servers announce.
inline InitializeResult details() {
  InitializeResult d;
  d.protocol_version = "2025-11-25";
  d.capabilities.tools = ToolsCapability{};
  d.server_info = Implementation{"fake", "0.1", std::nullopt, std::nullopt, {}, std::nullopt};
  return d;
}

}  // namespace mcp::testing
