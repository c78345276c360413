#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>

#include "fake_handler.hpp"
#include "mcp/jsonrpc.hpp"
#include "mcp/stdio_server.hpp"

namespace mcp {
namespace {

using testing::FakeHandler;
using testing::details;

// A standard-streams run over two pipes: the test writes the client's lines and reads the server's.
class StdioRun {
 public:
  explicit StdioRun(std::shared_ptr<FakeHandler> handler = std::make_shared<FakeHandler>(),
                    StdioServerOptions options = {}) {
    EXPECT_EQ(::pipe(in_), 0);
    EXPECT_EQ(::pipe(out_), 0);
    options.input_fd = in_[0];
    options.output_fd = out_[1];
    server_ = std::thread([this, handler, options] {
      result_ = testing::run_coroutine(run_stdio_server(details(), handler, options), 2);
      done_ = true;
    });
  }
  ~StdioRun() {
    close_input();
    if (server_.joinable()) server_.join();
    for (int fd : {in_[0], out_[0], out_[1]}) ::close(fd);
  }

  void send(std::string_view text) { ASSERT_EQ(::write(in_[1], text.data(), text.size()), ssize_t(text.size())); }
  void close_input() {
    if (in_[1] >= 0) ::close(in_[1]);
    in_[1] = -1;
  }
  // Waits for the run to end; true when it ended within the time.
  bool finish(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    close_input();
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done_ && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!done_) return false;
    server_.join();
    return true;
  }
  // The next output line, waiting at most `limit`; empty when none came.
  std::string next_line(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (pending_.find('\n') == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      pollfd p{out_[0], POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      char buffer[4096];
      ssize_t n = ::read(out_[0], buffer, sizeof buffer);
      if (n <= 0) return {};
      pending_.append(buffer, static_cast<std::size_t>(n));
    }
    auto newline = pending_.find('\n');
    std::string line = pending_.substr(0, newline);
    pending_.erase(0, newline + 1);
    return line;
  }
  // Every output line still to come (after the run has ended), keyed by the response id ("" for no id).
  std::map<std::string, Json> remaining_by_id() {
    std::map<std::string, Json> out;
    for (std::string line = next_line(std::chrono::milliseconds(200)); !line.empty();
         line = next_line(std::chrono::milliseconds(200))) {
      Json message = Json::parse(line);
      out[message.contains("id") ? message["id"].dump() : ""] = message;
    }
    return out;
  }
  const std::optional<std::expected<void, ServerError>>& result() const { return result_; }
  int output_fd() const { return out_[0]; }

 private:
  int in_[2] = {-1, -1};
  int out_[2] = {-1, -1};
  std::thread server_;
  std::string pending_;
  std::optional<std::expected<void, ServerError>> result_;  // written before done_ is set
  std::atomic<bool> done_{false};
};

TEST(McpStdio, SessionScript) {
  StdioRun run;
  run.send(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})"
           "\n");
  run.send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n");
  run.send(R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})" "\r\n");  // CRLF line end
  run.send("\n");                                                         // blank line: nothing
  run.send(R"({"jsonrpc":"2.0","id":"three","method":"tools/call","params":{"name":"echo","arguments":{"text":"a\nb"}}})" "\n");
  run.send(R"({"jsonrpc":"2.0","id":4,"result":{}})" "\n");  // a response: nothing
  run.send("not json\n");
  run.send(R"({"jsonrpc":"2.0","id":5,"method":"ping"})");  // last line without a newline
  ASSERT_TRUE(run.finish());
  ASSERT_TRUE(run.result()->has_value());

  auto responses = run.remaining_by_id();
  ASSERT_EQ(responses.size(), 5u);
  EXPECT_EQ(responses["1"]["result"]["protocolVersion"], "2025-06-18");
  EXPECT_EQ(responses["2"]["result"]["tools"][0]["name"], "echo");
  EXPECT_EQ(responses["\"three\""]["result"]["content"][0]["text"], "a\nb");
  EXPECT_EQ(responses["5"]["result"], Json::object());
  EXPECT_EQ(responses[""]["error"]["code"], -32700);
}

// The server asks for a larger output pipe, so that a large answer is not written 64 KiB at a turn.
TEST(McpStdio, OutputPipeIsWidened) {
  StdioRun run;
  run.send(R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\n");
  ASSERT_FALSE(run.next_line().empty());
  EXPECT_GE(::fcntl(run.output_fd(), F_GETPIPE_SZ), 1 << 20);
  ASSERT_TRUE(run.finish());
}

// An answer far larger than the pipe arrives whole, as one line with its own escapes, however the reader reads it.
TEST(McpStdio, LargeAnswerIsOneLine) {
  StdioRun run;
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "{\"row\": " + std::to_string(i) + "}\n\t\u00e9";
  Json call = {{"jsonrpc", "2.0"}, {"id", 7}, {"method", "tools/call"},
               {"params", {{"name", "echo"}, {"arguments", {{"text", text}}}}}};
  run.send(call.dump() + "\n");
  const std::string line = run.next_line(std::chrono::seconds(30));
  Json expected = {{"jsonrpc", "2.0"}, {"id", 7}, {"result", {{"content", Json::array({{{"type", "text"}, {"text", text}}})}}}};
  EXPECT_EQ(line, expected.dump());
  ASSERT_TRUE(run.finish());
}

// A streamed answer far larger than the pipe is written as its source gives it, one line with its own escapes; a
// ping sent while it is being written is answered after its line, never inside it.
TEST(McpStdio, StreamedAnswerIsOneLineAndOthersWaitForItsEnd) {
  auto handler = std::make_shared<FakeHandler>();
  handler->stream_piece = 4093;  // pieces that cut the two- and three-byte characters
  handler->stream_delay = std::chrono::milliseconds(1);
  StdioRun run(handler);
  const std::string unit = "{\"row\": 1}\n\t\u00e9\u20ac\x01";
  Json call = {{"jsonrpc", "2.0"}, {"id", 7}, {"method", "tools/call"},
               {"params", {{"name", "stream"}, {"arguments", {{"text", unit}, {"repeat", 60000}}}}}};
  run.send(call.dump() + "\n");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (handler->stream_reads->load() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GT(handler->stream_reads->load(), 0) << "the answer was not being written";
  run.send(R"({"jsonrpc":"2.0","id":8,"method":"ping"})" "\n");

  std::string text;
  for (int i = 0; i < 60000; ++i) text += unit;
  Json expected = {{"jsonrpc", "2.0"}, {"id", 7}, {"result", {{"content", Json::array({{{"type", "text"}, {"text", text}}})}}}};
  const std::string line = run.next_line(std::chrono::seconds(30));
  EXPECT_GT(line.size(), std::size_t{1} << 20);
  EXPECT_EQ(line, expected.dump());
  EXPECT_EQ(run.next_line(), R"({"jsonrpc":"2.0","id":8,"result":{}})");
  ASSERT_TRUE(run.finish());
}

// A call that suspends and one that holds its thread: neither holds up a ping sent after it.
TEST(McpStdio, SlowCallDoesNotHoldUpPing) {
  for (std::string tool : {"slow", "busy"}) {
    SCOPED_TRACE(tool);
    auto handler = std::make_shared<FakeHandler>();
    handler->slow_delay = std::chrono::milliseconds(500);
    StdioRun run(handler);
    run.send(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + tool + R"(","arguments":{}}})" "\n");
    run.send(R"({"jsonrpc":"2.0","id":2,"method":"ping"})" "\n");
    std::string first = run.next_line();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(Json::parse(first)["id"], 2);
    // Closing the input does not drop the call still running: the run ends after answering it.
    run.close_input();
    std::string slow = run.next_line();
    ASSERT_FALSE(slow.empty());
    EXPECT_EQ(Json::parse(slow)["result"]["content"][0]["text"], tool + " done");
    EXPECT_TRUE(run.finish());
  }
}

TEST(McpStdio, CancelledRequestGetsNoResponse) {
  auto handler = std::make_shared<FakeHandler>();
  handler->slow_delay = std::chrono::milliseconds(300);
  StdioRun run(handler);
  run.send(R"({"jsonrpc":"2.0","id":"c","method":"tools/call","params":{"name":"slow","arguments":{}}})" "\n");
  run.send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":"c","reason":"user"}})" "\n");
  run.send(R"({"jsonrpc":"2.0","id":"after","method":"ping"})" "\n");
  ASSERT_TRUE(run.finish());
  auto responses = run.remaining_by_id();
  EXPECT_EQ(responses.size(), 1u);
  EXPECT_TRUE(responses.contains("\"after\""));
}

TEST(McpStdio, LimitsAndTimeOut) {
  auto handler = std::make_shared<FakeHandler>();
  handler->slow_delay = std::chrono::milliseconds(300);
  StdioServerOptions options;
  options.request_timeout = std::chrono::milliseconds(50);
  options.max_message_bytes = 200;
  StdioRun run(handler, options);
  run.send(std::string(R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"pad":")") + std::string(300, 'x') + "\"}}\n");
  run.send(R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"slow","arguments":{}}})" "\n");
  run.send(R"({"jsonrpc":"2.0","id":3,"method":"ping"})" "\n");
  ASSERT_TRUE(run.finish());
  auto responses = run.remaining_by_id();
  ASSERT_EQ(responses.size(), 3u);
  EXPECT_EQ(responses[""]["error"]["code"], -32700);  // the long line, answered without its id
  EXPECT_EQ(responses["2"]["error"]["code"], -32001);
  EXPECT_EQ(responses["3"]["result"], Json::object());
}

TEST(McpStdio, EmptyInputEndsTheRun) {
  StdioRun run;
  ASSERT_TRUE(run.finish(std::chrono::seconds(2)));
  EXPECT_TRUE(run.result()->has_value());
  EXPECT_TRUE(run.remaining_by_id().empty());
}

}  // namespace
}  // namespace mcp
