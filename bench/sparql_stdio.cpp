// sparql_query tool calls through a running `tavoro serve` on the standard streams, as an MCP client makes them:
// the time from writing a call's line to reading the whole line of its answer, with the file loaded by a first
// call that is not timed, and the client's buffer ready for the largest answer before the first call.
//
//   bench_sparql_stdio [--repeat N] [--each] [--only Q1|Q3] [--tavoro PATH] [FILE...]
//
// Without files it measures galen-el.rdf (unpacked into ./bench-tmp) and the scale series' galen-x8.rdf (made by
// make-scale-series when missing); the binary defaults to the tavoro of this build. Queries: Q1 COUNT(*) of all
// triples, Q3 ?c rdfs:subClassOf+ ?d. Each figure is the median, the best and the worst of N calls (default 5).
// With --each, every call gets a line too: its time, and the processor time and page faults the server took during
// it; after each file's calls the server's resident set is printed. --only runs one of the two queries.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.hpp"
#include "corpus.hpp"
#include "timing.hpp"

namespace {

using bench::Clock;
using bench::median;
using bench::seconds_since;

constexpr const char* q1 = "SELECT (COUNT(*) AS ?n) WHERE { ?s ?p ?o }";
constexpr const char* q3 =
    "PREFIX rdfs: <http://www.w3.org/2000/01/rdf-schema#>\nSELECT ?c ?d WHERE { ?c rdfs:subClassOf+ ?d }";

// `tavoro serve` with pipes on its standard input and output; its standard error stays the terminal's.
using Server = bench::Child;

Server start_server(const std::string& binary) {
  return bench::spawn_tavoro(binary, {"serve"}, {}, bench::ChildErrors::Terminal);
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n <= 0) std::abort();
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Lines from a file descriptor; each read is searched once for the end of the line, so that an answer of
// hundreds of MB on one line costs its length, not its length times the number of reads.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  bool next(std::string& line) {
    line.clear();
    for (;;) {
      if (start_ < buffer_.size()) {
        const char* from = buffer_.data() + start_;
        const auto* nl = static_cast<const char*>(std::memchr(from, '\n', buffer_.size() - start_));
        if (nl != nullptr) {
          line.append(from, nl);
          start_ = static_cast<std::size_t>(nl - buffer_.data()) + 1;
          return true;
        }
        line.append(from, buffer_.size() - start_);
      }
      buffer_.resize(1 << 20);
      start_ = 0;
      const ssize_t n = read(fd_, buffer_.data(), buffer_.size());
      if (n <= 0) return false;
      buffer_.resize(static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  std::string buffer_;
  std::size_t start_ = 0;
};

// What a process has used so far: its minor page faults and its processor time in user and system mode over all
// its threads (fields 10, 14 and 15 of /proc/PID/stat, counted after the command's parenthesis).
struct Usage {
  std::uint64_t faults = 0;
  double cpu_seconds = 0;
};

Usage usage_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return {};
  std::uint64_t faults = 0, user = 0, system = 0;
  std::sscanf(stat.c_str() + close + 1, " %*c %*d %*d %*d %*d %*d %*u %" SCNu64 " %*u %*u %*u %" SCNu64 " %" SCNu64,
              &faults, &user, &system);
  return {faults, static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK))};
}

// The resident set of a process in MB (VmRSS of /proc/PID/status).
double resident_mb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("VmRSS:")) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

class Client {
 public:
  explicit Client(Server server) : server_(server), reader_(server.out) {
    write_all(server_.in,
              R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25",)"
              R"("capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})"
              "\n"
              R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
              "\n");
    std::string line;
    if (!reader_.next(line)) fail("no answer to initialize", line);
  }

  // One sparql_query call; the answer's line is left in `answer`.
  void call(const std::string& file, const char* query, std::string& answer) {
    const nlohmann::json request = {
        {"jsonrpc", "2.0"},
        {"id", ++id_},
        {"method", "tools/call"},
        {"params", {{"name", "sparql_query"}, {"arguments", {{"owl_file_paths", {file}}, {"query", query}}}}}};
    write_all(server_.in, request.dump() + "\n");
    if (!reader_.next(answer)) fail("the server closed its output", answer);
    // The error flag of a tool result is written after its text, and a protocol error has no result.
    const std::string_view tail = std::string_view(answer).substr(answer.size() > 200 ? answer.size() - 200 : 0);
    if (!answer.starts_with(R"({"jsonrpc":"2.0","id":)") || answer.find("\"result\"") == std::string::npos ||
        tail.find("\"isError\":true") != std::string_view::npos)
      fail("unexpected answer", answer);
  }

  pid_t pid() const { return server_.pid; }

  void stop() {
    close(server_.in);
    int status = 0;
    waitpid(server_.pid, &status, 0);
  }

 private:
  [[noreturn]] static void fail(const char* what, const std::string& answer) {
    std::fprintf(stderr, "%s: %.300s\n", what, answer.c_str());
    std::exit(1);
  }

  Server server_;
  LineReader reader_;
  long id_ = 0;
};

// `answer` is the client's line buffer, kept from call to call.
void measure(Client& client, const std::string& file, int repeat, bool each, std::string_view only,
             std::string& answer) {
  const auto t0 = Clock::now();
  client.call(file, q1, answer);
  std::printf("%s: first call (loads the file) %.3f s\n", file.c_str(), seconds_since(t0));
  for (auto [name, query] : {std::pair{"Q1", q1}, std::pair{"Q3", q3}}) {
    if (!only.empty() && only != name) continue;
    std::vector<double> times;
    for (int i = 0; i < repeat; ++i) {
      const Usage before = each ? usage_of(client.pid()) : Usage{};
      const auto t1 = Clock::now();
      client.call(file, query, answer);
      times.push_back(seconds_since(t1));
      if (each) {
        const Usage after = usage_of(client.pid());
        std::printf("    %s call %d  %.3f s  (processor %.2f s)  %" PRIu64 " page faults\n", name, i + 1,
                    times.back(), after.cpu_seconds - before.cpu_seconds, after.faults - before.faults);
      }
    }
    std::printf("  sparql_query %s  median %.3f s  best %.3f s  worst %.3f s  (%zu bytes of answer)\n", name,
                median(times), *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()), answer.size());
  }
  if (each) {
    // A moment for the server to give back the last answer's memory after writing it.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::printf("  server resident set after the calls: %.1f MB\n", resident_mb(client.pid()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::string binary = (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tavoro").string();
  std::vector<char*> rest = {argv[0]};
  bool each = false;
  std::string_view only;  // Q1 or Q3: that query alone
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--tavoro" && i + 1 < argc) {
      binary = argv[++i];
    } else if (std::string_view(argv[i]) == "--each") {
      each = true;
    } else if (std::string_view(argv[i]) == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else {
      rest.push_back(argv[i]);
    }
  }
  auto [repeat, files] = bench::parse_run_options(static_cast<int>(rest.size()), rest.data(), 5);
  if (!fs::exists(binary)) {
    std::fprintf(stderr, "no tavoro binary at %s (pass --tavoro PATH)\n", binary.c_str());
    return 1;
  }
  if (files.empty()) files = {bench::corpus_path("galen-el.rdf"), bench::scale_path("galen-x8.rdf")};
  std::printf("sparql_query over stdio, binary %s\n", binary.c_str());
  Client client(start_server(binary));
  // The client's line buffer has room for the largest answer, its pages touched, before the first call: what a
  // client pays to grow its own buffer (at x8 more than the server's whole first answer) is not the server's time.
  std::string answer(std::size_t{768} << 20, ' ');
  answer.clear();
  for (auto& f : files) measure(client, fs::absolute(f).string(), repeat, each, only, answer);
  client.stop();
  return 0;
}
