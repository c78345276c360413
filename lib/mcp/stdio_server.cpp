#include "mcp/stdio_server.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

#include "mcp/dispatcher.hpp"
#include "mcp/jsonrpc.hpp"
#include "mcp/message_text.hpp"

namespace mcp {

namespace asio = boost::asio;

namespace {

using LineChannel = asio::experimental::concurrent_channel<void(boost::system::error_code, std::string)>;

// What the reader thread sends besides lines.
const boost::system::error_code end_of_input = asio::error::eof;
const boost::system::error_code line_too_long = asio::error::message_size;

// Reads the input with blocking reads and hands each complete line to the channel; ends with `end_of_input`.
void read_lines(int fd, std::size_t max_bytes, std::shared_ptr<LineChannel> channel) {
  auto send = [&](boost::system::error_code ec, std::string line) {
    // A free slot or a waiting receiver takes the line at once; only a full channel makes the reader wait
    // (try_send leaves the line alone when it fails).
    if (channel->try_send(ec, std::move(line))) return true;
    try {
      channel->async_send(ec, std::move(line), asio::use_future).get();
      return true;
    } catch (...) {
      return false;  // the run has gone
    }
  };
  std::string line;
  bool overflow = false;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::string_view chunk(buffer, static_cast<std::size_t>(n));
    while (!chunk.empty()) {
      auto newline = chunk.find('\n');
      std::string_view part = chunk.substr(0, newline);
      if (!overflow) {
        if (line.size() + part.size() > max_bytes) {
          overflow = true;
          line.clear();
          line.shrink_to_fit();
        } else {
          line.append(part);
        }
      }
      if (newline == std::string_view::npos) break;
      chunk.remove_prefix(newline + 1);
      if (overflow) {
        if (!send(line_too_long, {})) return;
        overflow = false;
      } else {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && !send({}, std::move(line))) return;
        line = {};
      }
    }
  }
  if (overflow) {
    if (!send(line_too_long, {})) return;
  } else if (!line.empty()) {
    if (!send({}, std::move(line))) return;
  }
  send(end_of_input, {});
}

// What an output pipe is asked to hold: with the system's default of 64 KiB, an answer of hundreds of MB goes out
// in thousands of turns in which the writer waits for the reader to empty the pipe and the reader for the writer
// to fill it; a larger pipe lets the next buffer be made while the reader takes the last (at 615 MB, 0.25 s less).
// 1 MiB is what the system grants any process by default (/proc/sys/fs/pipe-max-size).
constexpr int output_pipe_bytes = 1 << 20;

// Asks for a larger buffer when the output is a pipe; where the system refuses, the pipe stays as it is.
void widen_pipe(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode) && ::fcntl(fd, F_GETPIPE_SZ) < output_pipe_bytes)
    ::fcntl(fd, F_SETPIPE_SZ, output_pipe_bytes);
}

// Writes whole lines to the output, one writer at a time: a line, streamed or not, goes out with its end before
// any other line begins.
class LineWriter {
 public:
  explicit LineWriter(int fd) : fd_(fd) { widen_pipe(fd); }

  void write(const Json& message) {
    const std::string text = serialize(message);
    std::lock_guard lock(mutex_);
    // The line and its end go out together, from where the text was written.
    iovec pieces[2] = {{const_cast<char*>(text.data()), text.size()}, {const_cast<char*>("\n"), 1}};
    write_all(pieces, 2);
  }

  // A reply with streamed texts is written as its text is made, buffer by buffer, under the lock throughout.
  void write(const Reply& reply) {
    if (reply.texts.empty()) {
      write(reply.message);
      return;
    }
    std::lock_guard lock(mutex_);
    MessageText text(reply);
    for (auto piece = text.next(); !piece.empty(); piece = text.next()) {
      iovec buffer{const_cast<char*>(piece.data()), piece.size()};
      if (!write_all(&buffer, 1)) return;
    }
    iovec end{const_cast<char*>("\n"), 1};
    write_all(&end, 1);
  }

  std::string error() const {
    std::lock_guard lock(mutex_);
    return error_;
  }

 private:
  // Writes the pieces whole; false (with the error kept) once a write has failed. The caller holds the lock.
  bool write_all(iovec* rest, int count) {
    if (!error_.empty()) return false;
    while (count > 0) {
      ssize_t n = ::writev(fd_, rest, count);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = std::string("failed to write to the output: ") + std::strerror(errno);
        return false;
      }
      auto written = static_cast<std::size_t>(n);
      while (count > 0 && written >= rest->iov_len) {
        written -= rest->iov_len;
        ++rest;
        --count;
      }
      if (count > 0) {
        rest->iov_base = static_cast<char*>(rest->iov_base) + written;
        rest->iov_len -= written;
      }
    }
    return true;
  }

  int fd_;
  mutable std::mutex mutex_;
  std::string error_;
};

struct StdioRun {
  StdioRun(std::shared_ptr<const Dispatcher> d, int output_fd, std::chrono::milliseconds t)
      : dispatcher(std::move(d)), writer(output_fd), timeout(t) {}

  std::shared_ptr<const Dispatcher> dispatcher;
  std::shared_ptr<ProtocolSession> session = std::make_shared<ProtocolSession>();
  LineWriter writer;
  std::chrono::milliseconds timeout;
  std::atomic<std::size_t> running{0};
};

Task<void> serve_line(std::shared_ptr<StdioRun> run, std::string line) {
  // co_spawn starts a task inline; queue it instead so the reading loop goes on even when the handler computes
  // for long before it first suspends.
  auto executor = co_await asio::this_coro::executor;
  co_await asio::post(executor, asio::use_awaitable);
  auto parsed = read_message_or_batch(line);
  if (!parsed) {
    run->writer.write(error_response(parsed.error()));
    co_return;
  }
  if (auto* batch = std::get_if<Batch>(&*parsed)) {
    auto responses = co_await answer_batch(run->dispatcher, std::move(*batch), run->session, run->timeout);
    if (responses) run->writer.write(*responses);
    co_return;
  }
  auto* message = &std::get<Message>(*parsed);
  if (auto* request = std::get_if<Request>(&*message)) {
    Json id = request->id;
    run->session->begin_request(id);
    Reply response = co_await reply_within(run->dispatcher, std::move(*request), run->session, run->timeout);
    if (!run->session->finish_request(id)) run->writer.write(response);
  } else if (auto* notification = std::get_if<Notification>(&*message)) {
    co_await run->dispatcher->handle_notification(std::move(*notification), *run->session);
  }
  // A response from the client answers nothing that this server asked; it is dropped.
}

}  // namespace

Task<std::expected<void, ServerError>> run_stdio_server(InitializeResult details,
                                                        std::shared_ptr<McpRequestHandler> handler,
                                                        StdioServerOptions options) {
  auto executor = co_await asio::this_coro::executor;
  auto run = std::make_shared<StdioRun>(
      std::make_shared<const Dispatcher>(std::move(details), std::move(handler)), options.output_fd,
      options.request_timeout);

  auto channel = std::make_shared<LineChannel>(executor, 64);
  std::thread reader(read_lines, options.input_fd, options.max_message_bytes, channel);
  struct Detach {
    std::thread& t;
    ~Detach() {
      if (t.joinable()) t.detach();
    }
  } detach_on_exit{reader};

  for (;;) {
    auto [ec, line] = co_await channel->async_receive(asio::as_tuple(asio::use_awaitable));
    if (ec == line_too_long) {
      run->writer.write(error_response(std::nullopt, RpcError{error_code::parse_error, "Parse error: message too long", {}}));
      continue;
    }
    if (ec) break;
    run->running.fetch_add(1);
    asio::co_spawn(executor, serve_line(run, std::move(line)), [run](std::exception_ptr) { run->running.fetch_sub(1); });
  }
  reader.join();

  asio::steady_timer timer(executor);
  while (run->running.load() > 0) {
    timer.expires_after(std::chrono::milliseconds(2));
    co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
  }
  if (auto error = run->writer.error(); !error.empty()) co_return std::unexpected(ServerError{std::move(error)});
  co_return std::expected<void, ServerError>{};
}

}  // namespace mcp
