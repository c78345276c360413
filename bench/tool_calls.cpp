// Tool calls per second and latency of find_axioms on pizza, against a running `tavoro serve`, over the standard
// streams and over HTTP (Streamable HTTP, keep-alive connections).
//
//   bench_tool_calls [path/to/tavoro [section]]   (default: the tavoro next to the bench folder of this build;
//                                                  section: in-process, stdio, ping or http, default all)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "child_process.hpp"
#include "ontology/manager.hpp"
#include "tools/functions.hpp"

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using Clock = std::chrono::steady_clock;

using bench::Child;
using bench::spawn_tavoro;

// Buffered line reader over a file descriptor.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  // Returns the next line without its newline, reading 64 KiB chunks until the buffer holds one.
  // start_ marks where unreturned text begins, so returning a line does not erase anything.
  bool next(std::string& line) {
    for (;;) {
      auto nl = buffer_.find('\n', start_);
      if (nl != std::string::npos) {
        line.assign(buffer_, start_, nl - start_);
        start_ = nl + 1;
        // Consumed text is dropped only once more than 64 KiB of it has piled up, so the costly
        // erase, which moves the rest of the buffer, happens rarely. For example, with start_ at
        // 70000 the first 70000 bytes go and start_ becomes 0.
        if (start_ > 65536) {
          buffer_.erase(0, start_);
          start_ = 0;
        }
        return true;
      }
      char chunk[65536];
      ssize_t n = read(fd_, chunk, sizeof chunk);
      // A read of zero (end of file) or an error ends the reader. Any text after the last newline
      // is then never returned.
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  // Bytes read but not yet returned start at start_; everything before start_ has already been
  // handed out as lines.
  std::string buffer_;
  std::size_t start_ = 0;
};

// Loops over partial writes, since a pipe may accept only part of a large batch at once. A failed
// or zero-length write aborts the process instead of returning an error.
void write_all(int fd, const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    ssize_t n = write(fd, s.data() + done, s.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
}

// The initialize request that opens a server session, with id 0.
std::string initialize_request() {
  return R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25",)"
         R"("capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})";
}

// Built as JSON and dumped compactly, so the request fits on one line of the stdio stream, where
// each message ends at a newline.
std::string find_axioms_request(long id, const std::string& file) {
  nlohmann::json j = {{"jsonrpc", "2.0"},
                      {"id", id},
                      {"method", "tools/call"},
                      {"params",
                       {{"name", "find_axioms"},
                        {"arguments", {{"owl_file_path", file}, {"pattern", "Margherita"}, {"limit", 100}}}}}};
  return j.dump();
}

// A plain substring search: an "error" key anywhere in the body, a tool error, or the absence of
// Margherita ends the program with the first 300 characters shown.
void check_answer(const std::string& body) {
  if (body.find("\"isError\":true") != std::string::npos || body.find("\"error\"") != std::string::npos ||
      body.find("Margherita") == std::string::npos) {
    fmt::print(stderr, "unexpected answer: {}\n", body.substr(0, 300));
    std::exit(1);
  }
}

struct Figures {
  double calls_per_second;
  double median_ms;
  double p99_ms;
};

// Sorts the latencies and takes the middle one as the median and the one at index size*99/100 as
// p99. With 10000 latencies, these are elements 5000 and 9900. Calls per second divide the number
// of calls by the whole wall-clock span, including the time between calls.
Figures figures(std::vector<double> latencies_ms, double seconds) {
  std::sort(latencies_ms.begin(), latencies_ms.end());
  return {static_cast<double>(latencies_ms.size()) / seconds, latencies_ms[latencies_ms.size() / 2],
          latencies_ms[latencies_ms.size() * 99 / 100]};
}

void report(const char* what, const Figures& f) {
  fmt::print("{:<44} {:>9.0f} calls/s   median {:.3f} ms   p99 {:.3f} ms\n", what, f.calls_per_second, f.median_ms,
             f.p99_ms);
}

// The tool function alone, in this process: what the transports add comes on top of this.
void bench_in_process(const std::string& file) {
  // One io_context serves every call: run() returns once the spawned coroutine finishes, and
  // restart() lets it run again after a previous run() has stopped.
  asio::io_context io;
  // One shared manager across all calls, so the timed calls meet the file as the warm-up calls
  // left it.
  auto manager = tavoro::new_shared_manager();
  auto call = [&] {
    tavoro::FindAxioms args{file, "Margherita", 100, false, std::nullopt};
    auto fut = asio::co_spawn(io, tavoro::run_find_axioms(manager, args), asio::use_future);
    io.restart();
    io.run();
    auto result = fut.get();
    if (!result || result->content.empty()) std::exit(1);
  };
  // 200 untimed warm-up calls keep the first load of the file and cold caches out of the figures.
  for (int i = 0; i < 200; ++i) call();
  const int n = 5000;
  std::vector<double> latencies;
  auto begin = Clock::now();
  for (int i = 0; i < n; ++i) {
    auto t0 = Clock::now();
    call();
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  report("in process, run_find_axioms alone", figures(latencies, std::chrono::duration<double>(Clock::now() - begin).count()));
}

void bench_stdio(const std::string& binary, const std::string& file) {
  Child child = spawn_tavoro(binary, {"serve"}, {});
  LineReader reader(child.out);
  std::string line;
  // initialize and the initialized notification go in one write. Only initialize is answered,
  // since a notification gets no response, so a single line is read back.
  write_all(child.in, initialize_request() + "\n" + R"({"jsonrpc":"2.0","method":"notifications/initialized"})" + "\n");
  if (!reader.next(line)) std::exit(1);

  long id = 1;
  for (int i = 0; i < 500; ++i) {  // warm-up: loads the file
    write_all(child.in, find_axioms_request(id++, file) + "\n");
    // Each warm-up answer is checked; the timed loops below check only their last answer.
    reader.next(line);
    check_answer(line);
  }
  // One call at a time: latency.
  const int sequential = 10'000;
  std::vector<double> latencies;
  latencies.reserve(sequential);
  auto begin = Clock::now();
  for (int i = 0; i < sequential; ++i) {
    // Each latency covers building the request JSON, writing it and reading the answer line.
    auto t0 = Clock::now();
    write_all(child.in, find_axioms_request(id++, file) + "\n");
    reader.next(line);
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  check_answer(line);
  report("stdio, one call at a time", figures(latencies, std::chrono::duration<double>(Clock::now() - begin).count()));

  // Pipelined: 32 calls in flight.
  const int total = 20'000, window = 32;
  begin = Clock::now();
  int sent = 0, received = 0;
  // Keeps at most `window` requests sent but unanswered. The first pass sends 32 and reads 1;
  // after that each pass tops up one request (for example, sent 33, received 1) and reads one
  // answer. At the end only answers are read.
  while (received < total) {
    std::string batch;
    while (sent < total && sent - received < window) {
      batch += find_axioms_request(id++, file) + "\n";
      ++sent;
    }
    if (!batch.empty()) write_all(child.in, batch);
    reader.next(line);
    ++received;
  }
  check_answer(line);
  double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  fmt::print("{:<44} {:>9.0f} calls/s\n", "stdio, 32 calls in flight", total / seconds);

  // Closing the child's standard input ends its input stream; waitpid then waits for the child to
  // exit and reaps it.
  close(child.in);
  int status = 0;
  waitpid(child.pid, &status, 0);
}

// Pings sent one after another while one long tool call (the first load of a large file) is under way: the
// reading loop must answer them at once.
void bench_stdio_ping_during_long_call(const std::string& binary, const std::filesystem::path& dir) {
  // A chain of 400000 SubClassOf axioms, C0 under C1 up to C399999 under C400000, in functional
  // syntax, written afresh on each run.
  const auto large = (dir / "large.ofn").string();
  {
    std::FILE* out = std::fopen(large.c_str(), "w");
    std::fputs("Ontology(<http://e/o>\n", out);
    for (int i = 0; i < 400'000; ++i) std::fprintf(out, "SubClassOf(<http://e/C%d> <http://e/C%d>)\n", i, i + 1);
    std::fputs(")\n", out);
    std::fclose(out);
  }
  Child child = spawn_tavoro(binary, {"serve"}, {});
  LineReader reader(child.out);
  std::string line;
  write_all(child.in, initialize_request() + "\n" + R"({"jsonrpc":"2.0","method":"notifications/initialized"})" + "\n");
  if (!reader.next(line)) std::exit(1);

  // The long call has the string id "long", so its answer can be told apart from the ping answers,
  // whose ids are numbers.
  nlohmann::json call = {{"jsonrpc", "2.0"}, {"id", "long"}, {"method", "tools/call"},
                         {"params", {{"name", "find_axioms"},
                                     {"arguments", {{"owl_file_path", large}, {"pattern", "<http://e/C7>"}}}}}};
  auto begin = Clock::now();
  write_all(child.in, call.dump() + "\n");
  std::vector<double> latencies;
  bool call_done = false;
  // One ping at a time until the long call's answer arrives. A ping's latency runs from its write
  // to the next line read that is not the long answer. When the long answer comes first, the inner
  // loop reads on for the ping's answer, and the outer loop ends after that ping.
  for (long id = 1; !call_done; ++id) {
    auto t0 = Clock::now();
    write_all(child.in, fmt::format(R"({{"jsonrpc":"2.0","id":{},"method":"ping"}})", id) + "\n");
    for (;;) {
      if (!reader.next(line)) std::exit(1);
      if (line.find("\"id\":\"long\"") != std::string::npos) {
        call_done = true;
        continue;
      }
      latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      break;
    }
    // A 5 ms pause between pings, so the pings spread over the whole call.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Measured after the last ping and its pause, so this figure includes both.
  double call_ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
  // Every pass of the outer loop either records a ping or exits the program, so latencies has at
  // least one element when indexed here.
  std::sort(latencies.begin(), latencies.end());
  fmt::print("{:<44} {:>5} pings   median {:.3f} ms   max {:.3f} ms   (call {:.0f} ms)\n",
             "stdio, ping during a long tool call", latencies.size(), latencies[latencies.size() / 2],
             latencies.back(), call_ms);
  close(child.in);
  int status = 0;
  waitpid(child.pid, &status, 0);
}

// A blocking client on one keep-alive TCP connection, reused for every post. Each object owns its
// own io_context, so the connections of different threads share nothing.
struct HttpConnection {
  asio::io_context io;
  boost::beast::tcp_stream stream{io};
  boost::beast::flat_buffer buffer;

  explicit HttpConnection(unsigned short port) {
    stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    // Turning off Nagle's algorithm sends each small request at once instead of holding it back
    // until an earlier segment is acknowledged.
    stream.socket().set_option(asio::ip::tcp::no_delay(true));
  }

  // Sends one POST to /mcp and blocks until the whole response is read. The Accept header lists
  // both JSON and event-stream answers. The session headers are sent only once initialize has
  // returned a session id. buffer persists across calls because a read may take bytes beyond one
  // response.
  http::response<http::string_body> post(const std::string& body, const std::string& session) {
    http::request<http::string_body> req{http::verb::post, "/mcp", 11};
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::content_type, "application/json");
    req.set(http::field::accept, "application/json, text/event-stream");
    if (!session.empty()) {
      req.set("Mcp-Session-Id", session);
      req.set("MCP-Protocol-Version", "2025-11-25");
    }
    req.keep_alive(true);
    req.body() = body;
    req.prepare_payload();
    http::write(stream, req);
    http::response<http::string_body> res;
    http::read(stream, buffer, res);
    return res;
  }
};

void bench_http(const std::string& binary, const std::string& file) {
  // Port 0 lets the system pick a free port. The info log level makes the server name its bound
  // address on standard error, which is read below.
  Child child = spawn_tavoro(binary, {"serve", "--transport", "http", "--port", "0"}, {"TAVORO_LOG=tavoro::serve=info"});
  LineReader errors(child.err);
  unsigned short port = 0;
  std::string line;
  while (port == 0 && errors.next(line)) {
    auto at = line.find("Bound to 127.0.0.1:");
    if (at != std::string::npos) port = static_cast<unsigned short>(std::stoi(line.substr(at + 19)));
  }
  if (port == 0) {
    fmt::print(stderr, "the HTTP server did not start\n");
    std::exit(1);
  }
  // Keep draining standard error so the server never blocks on it.
  std::thread drain([fd = child.err] {
    // The thread copies the descriptor and ends when reads return zero or fail, which the join
    // after the kill waits for.
    char chunk[4096];
    while (read(fd, chunk, sizeof chunk) > 0) {
    }
  });

  std::string session;
  {
    HttpConnection c(port);
    auto res = c.post(initialize_request(), "");
    // The session id from the initialize response goes on every later request, including those
    // sent on the other connections below.
    session = std::string(res["Mcp-Session-Id"]);
    c.post(R"({"jsonrpc":"2.0","method":"notifications/initialized"})", session);
    for (int i = 0; i < 500; ++i) check_answer(c.post(find_axioms_request(i + 1, file), session).body());

    const int sequential = 10'000;
    std::vector<double> latencies;
    latencies.reserve(sequential);
    auto begin = Clock::now();
    std::string last;
    for (int i = 0; i < sequential; ++i) {
      auto t0 = Clock::now();
      // Timed request ids start at 1000, after the warm-up's ids 1 to 500.
      last = c.post(find_axioms_request(i + 1000, file), session).body();
      latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    check_answer(last);
    report("HTTP, one connection, one call at a time",
           figures(latencies, std::chrono::duration<double>(Clock::now() - begin).count()));
  }

  for (int connections : {4, 8, 16}) {
    // 40000 calls split evenly: 10000, 5000 and 2500 per connection. Each thread writes only to
    // its own latency vector, so no lock is needed, and all threads share the one session.
    const int per_connection = 40'000 / connections;
    std::vector<std::vector<double>> latencies(connections);
    std::vector<std::thread> threads;
    auto begin = Clock::now();
    for (int t = 0; t < connections; ++t) {
      threads.emplace_back([&, t] {
        HttpConnection c(port);
        latencies[t].reserve(per_connection);
        std::string last;
        for (int i = 0; i < per_connection; ++i) {
          auto t0 = Clock::now();
          // Each connection numbers its requests from 0.
          last = c.post(find_axioms_request(i, file), session).body();
          latencies[t].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        check_answer(last);
      });
    }
    for (auto& t : threads) t.join();
    // The span includes starting the threads and opening their connections, not only the calls.
    double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    report(fmt::format("HTTP, {} connections", connections).c_str(), figures(all, seconds));
  }

  // SIGINT stops the server; once its standard error closes, the drain thread's reads end and the
  // join returns.
  kill(child.pid, SIGINT);
  int status = 0;
  waitpid(child.pid, &status, 0);
  drain.join();
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  // /proc/self/exe names this program. Two parent_path steps leave the folder above its own
  // folder, where the tavoro binary is looked for unless a path is given.
  std::string binary = argc > 1 ? argv[1] : (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tavoro").string();
  if (!fs::exists(binary)) {
    fmt::print(stderr, "no tavoro binary at {} (pass its path)\n", binary);
    return 1;
  }
  // A folder named with the process id, so that separate runs do not share files.
  auto dir = fs::temp_directory_path() / fmt::format("tavoro-bench-{}", getpid());
  fs::create_directories(dir);
  auto file = (dir / "pizza.fss.owl").string();
  fs::copy_file(fs::path(TAVORO_CORPUS_DIR) / "ontologies/pizza.fss.owl", file);
  // The canonical absolute path is what every find_axioms request sends as owl_file_path.
  file = fs::canonical(file).string();

  fmt::print("find_axioms on pizza.fss.owl (pattern \"Margherita\", {} hardware threads), binary {}\n",
             std::thread::hardware_concurrency(), binary);
  const std::string section = argc > 2 ? argv[2] : "";
  // An empty section runs every benchmark; a name matching none runs nothing.
  auto wanted = [&](std::string_view name) { return section.empty() || section == name; };
  if (wanted("in-process")) bench_in_process(file);
  if (wanted("stdio")) bench_stdio(binary, file);
  if (wanted("ping")) bench_stdio_ping_during_long_call(binary, dir);
  if (wanted("http")) bench_http(binary, file);
  fs::remove_all(dir);
  return 0;
}
