/*
 * Starts a real HttpServer on an ephemeral loopback port with a FakeHandler behind it, and talks
 * to it over sockets through HttpClient. Those requests cover the /mcp endpoint (POST in JSON and
 * SSE modes, GET streams, DELETE), the /sse plus /messages transport, request validation, session
 * limits and expiry, event replay, timeouts and shutdown. The McpHttp fixture spawns serve() as a
 * coroutine whose future reports its end and runs the io_context on four threads. TearDown stops
 * the server and waits for that future before joining the threads. Most tests first open a session
 * with initialize, then send session_post requests that carry the session id and protocol version.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <future>
#include <random>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_future.hpp>

#include "fake_handler.hpp"
#include "http_client.hpp"
#include "mcp/event_loops.hpp"
#include "mcp/http_server.hpp"
#include "mcp/jsonrpc.hpp"

namespace mcp {
namespace {

using testing::FakeHandler;
using testing::details;
using testing::HttpClient;
using testing::make_request;
using testing::serialize_request;
using namespace std::chrono_literals;
namespace http = boost::beast::http;

// The tests expect this protocol version to come back in the initialize result, and treat sessions
// opened with it as refusing batches.
const char* const initialize_body =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-11-25","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})";

// The tests read each tool's answer from result.content[0].text of the response.
std::string call_body(int id, const std::string& tool, const std::string& text = "hi") {
  return serialize(Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", "tools/call"},
                        {"params", {{"name", tool}, {"arguments", {{"text", text}}}}}});
}

class McpHttp : public ::testing::Test {
 protected:
  void start(HttpServerOptions options = {}) {
    options.host = "127.0.0.1";
    options.port = 0;
    auto bound = HttpServer::bind(io_.get_executor(), details(), handler_, std::move(options));
    // A failed ASSERT here only returns from start; server_ then stays null, which TearDown checks
    // before stopping anything.
    ASSERT_TRUE(bound.has_value()) << bound.error().message;
    server_ = *bound;
    // use_future makes served_ ready once serve() returns, which is what TearDown waits on.
    served_ = boost::asio::co_spawn(io_, server_->serve(), boost::asio::use_future);
    // Four threads share one io_context, so handlers run concurrently; each run() returns when the
    // context has no work left, after serve ends.
    for (int i = 0; i < 4; ++i) threads_.emplace_back([this] { io_.run(); });
  }

  void TearDown() override {
    if (!server_) return;
    server_->stop();
    // Waits at most ten seconds for serve() to return before joining the threads.
    EXPECT_EQ(served_.wait_for(10s), std::future_status::ready) << "the server did not stop";
    for (auto& t : threads_) t.join();
  }

  std::uint16_t port() const { return server_->port(); }

  // Opens a session on `client` and gives its id.
  std::string initialize(HttpClient& client) {
    // No session header is set, so this POST opens a new session; on no response the empty string
    // lets callers test for failure with empty().
    auto response = client.send(make_request(http::verb::post, "/mcp", initialize_body));
    EXPECT_TRUE(response.has_value());
    if (!response) return {};
    EXPECT_EQ(response->result(), http::status::ok);
    return std::string((*response)["Mcp-Session-Id"]);
  }

  http::request<http::string_body> session_post(const std::string& session, std::string body,
                                                const char* accept = "application/json, text/event-stream") {
    auto request = make_request(http::verb::post, "/mcp", std::move(body));
    request.set("Mcp-Session-Id", session);
    request.set("MCP-Protocol-Version", "2025-11-25");
    request.set(http::field::accept, accept);
    return request;
  }

  // Tests set fields of the handler such as slow_delay or stream_piece before start, while no
  // server thread can read them yet.
  std::shared_ptr<FakeHandler> handler_ = std::make_shared<FakeHandler>();
  boost::asio::io_context io_;
  std::shared_ptr<HttpServer> server_;
  std::future<void> served_;
  std::vector<std::thread> threads_;
};

TEST_F(McpHttp, InitializeThenCallInJsonAndSseModes) {
  HttpServerOptions options;
  options.event_store = std::make_shared<InMemoryEventStore>();
  start(options);
  HttpClient client(port());
  ASSERT_TRUE(client.connect());

  auto init = client.send(make_request(http::verb::post, "/mcp", initialize_body));
  ASSERT_TRUE(init);
  EXPECT_EQ((*init)[http::field::content_type], "application/json");
  std::string session((*init)["Mcp-Session-Id"]);
  EXPECT_EQ(session.size(), 32u);
  EXPECT_EQ(Json::parse(init->body())["result"]["protocolVersion"], "2025-11-25");

  // A notification is answered 202 with an empty body rather than a JSON-RPC response.
  auto initialized = client.send(session_post(session, R"({"jsonrpc":"2.0","method":"notifications/initialized"})"));
  ASSERT_TRUE(initialized);
  EXPECT_EQ(initialized->result(), http::status::accepted);
  EXPECT_TRUE(initialized->body().empty());

  // Client response messages are acknowledged the same way.
  auto ack = client.send(session_post(session, R"({"jsonrpc":"2.0","id":"s1","result":{}})"));
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->result(), http::status::accepted);

  auto as_json = client.send(session_post(session, call_body(2, "echo", "json mode"), "application/json"));
  ASSERT_TRUE(as_json);
  EXPECT_EQ(as_json->result(), http::status::ok);
  EXPECT_EQ(Json::parse(as_json->body())["result"]["content"][0]["text"], "json mode");
  EXPECT_EQ(Json::parse(as_json->body())["id"], 2);

  // SSE mode on the same keep-alive connection: a priming event with an id, then the response, then the end.
  client.write_raw(serialize_request(session_post(session, call_body(3, "echo", "sse mode"), "text/event-stream")));
  // "0\r\n\r\n" is the last chunk of a chunked body, so the whole SSE response has arrived when it
  // is seen.
  const std::string& raw = client.read_until("0\r\n\r\n");
  EXPECT_NE(raw.find("Content-Type: text/event-stream"), std::string::npos) << raw;
  EXPECT_NE(raw.find("data: \n\n"), std::string::npos) << raw;
  auto data = raw.find("event: message\ndata: ");
  ASSERT_NE(data, std::string::npos) << raw;
  // The offset 21 is the length of "event: message\ndata: " (14 + 1 + 6), so the substring is the
  // JSON line of the event.
  Json event = Json::parse(raw.substr(data + 21, raw.find('\n', data + 21) - data - 21));
  EXPECT_EQ(event["id"], 3);
  EXPECT_EQ(event["result"]["content"][0]["text"], "sse mode");
  // Drops the bytes read in raw mode before send is used again on the same keep-alive connection.
  client.raw().clear();

  auto ping = client.send(session_post(session, R"({"jsonrpc":"2.0","id":4,"method":"ping"})"));
  ASSERT_TRUE(ping);
  EXPECT_EQ(Json::parse(ping->body())["result"], Json::object());
}

// The body of a chunked response read raw: the chunks' data joined.
std::string dechunked(std::string_view raw) {
  // Skips the headers, then reads hex size lines: for "5\r\nhello\r\n0\r\n\r\n" it appends
  // "hello", moves past 5 data bytes and their CRLF, and stops at size 0. A size line without its
  // CRLF ends the loop early.
  std::string body;
  std::size_t at = raw.find("\r\n\r\n");
  if (at == std::string_view::npos) return body;
  at += 4;
  while (at < raw.size()) {
    const std::size_t line_end = raw.find("\r\n", at);
    if (line_end == std::string_view::npos) break;
    // std::stoul in base 16 throws on a line that is not hex.
    const std::size_t size = std::stoul(std::string(raw.substr(at, line_end - at)), nullptr, 16);
    if (size == 0) break;
    body.append(raw.substr(line_end + 2, size));
    at = line_end + 2 + size + 2;
  }
  return body;
}

// A streamed answer is written as its source gives it: chunked on HTTP/1.1 (the connection then serves on), ended
// by the connection's end on HTTP/1.0; in an SSE event kept for replay it is whole, in one that is not (the legacy
// stream) it comes in pieces. Its bytes are those of the whole message in every case.
TEST_F(McpHttp, StreamedAnswerKeepsItsBytesInEveryResponseKind) {
  handler_->stream_piece = 1021;
  HttpServerOptions options;
  options.event_store = std::make_shared<InMemoryEventStore>();
  start(options);
  HttpClient client(port());
  ASSERT_TRUE(client.connect());
  std::string session = initialize(client);
  // The unit mixes quotes, a newline, two multi-byte UTF-8 characters and a control byte, all of
  // which the serialized answer must carry intact. It is 15 bytes (8 + 1 + 2 + 3 + 1), so the
  // 20000 repeats give 300000 bytes of text.
  const std::string unit = "{\"n\": 1}\n\u00e9\u20ac\x01";
  const std::string call = serialize(Json{{"jsonrpc", "2.0"}, {"id", 2}, {"method", "tools/call"},
                                          {"params", {{"name", "stream"}, {"arguments", {{"text", unit}, {"repeat", 20000}}}}}});
  std::string text;
  for (int i = 0; i < 20000; ++i) text += unit;
  // Built by the same serialize as the server uses, so each response kind below is compared byte
  // for byte with it.
  const std::string expected =
      serialize(Json{{"jsonrpc", "2.0"}, {"id", 2}, {"result", {{"content", Json::array({{{"type", "text"}, {"text", text}}})}}}});

  auto chunked = client.send(session_post(session, call, "application/json"));
  ASSERT_TRUE(chunked);
  EXPECT_EQ(chunked->result(), http::status::ok);
  EXPECT_TRUE(chunked->chunked());
  EXPECT_EQ((*chunked)[http::field::content_type], "application/json");
  EXPECT_EQ(chunked->body(), expected);
  // A ping after the chunked answer shows that the keep-alive connection still parses the next
  // request.
  auto ping = client.send(session_post(session, R"({"jsonrpc":"2.0","id":3,"method":"ping"})"));
  ASSERT_TRUE(ping) << "the connection did not serve on after a chunked answer";
  EXPECT_EQ(ping->body(), R"({"jsonrpc":"2.0","id":3,"result":{}})");

  HttpClient old_client(port());
  ASSERT_TRUE(old_client.connect());
  auto old_request = session_post(session, call, "application/json");
  // Version 10 is HTTP/1.0, which has no chunked encoding; the answer then carries no
  // Content-Length and ends when the connection closes.
  old_request.version(10);
  auto until_closed = old_client.send(old_request);
  ASSERT_TRUE(until_closed);
  EXPECT_FALSE(until_closed->chunked());
  EXPECT_EQ(until_closed->find(http::field::content_length), until_closed->end());
  EXPECT_EQ(until_closed->body(), expected);

  client.write_raw(serialize_request(session_post(session, call, "text/event-stream")));
  // The SSE response is itself chunked, so it is dechunked first and then searched for one event
  // that holds the whole message.
  const std::string sse = dechunked(client.read_until("\r\n0\r\n\r\n", 10s));
  EXPECT_NE(sse.find("event: message\ndata: " + expected + "\n\n"), std::string::npos)
      << "no whole event of " << expected.size() << " bytes in " << sse.size() << " bytes of stream";

  // The legacy stream keeps no events for replay, so its event is written in pieces (on HTTP/1.0, unchunked).
  HttpClient legacy(port());
  ASSERT_TRUE(legacy.connect());
  auto get = make_request(http::verb::get, "/sse");
  get.version(10);
  get.set(http::field::accept, "text/event-stream");
  legacy.write_raw(serialize_request(get));
  // The inner read waits for "event: endpoint"; its position is the start offset of the outer
  // read, so the blank line awaited is the one ending that event, not an earlier one.
  const std::string& opened = legacy.read_until("\n\n", 3s, legacy.read_until("event: endpoint", 3s).find("event: endpoint"));
  const auto at = opened.find("data: /messages?sessionId=");
  ASSERT_NE(at, std::string::npos) << opened;
  // The offset 6 skips "data: ", leaving the path and query to POST to.
  const std::string endpoint = opened.substr(at + 6, opened.find('\n', at) - at - 6);
  HttpClient poster(port());
  ASSERT_TRUE(poster.connect());
  ASSERT_TRUE(poster.send(make_request(http::verb::post, endpoint, initialize_body)));
  // The buffer size after the initialize answer (id 1) is the mark, so the search for the call's
  // event starts past everything read before it.
  const std::size_t mark = legacy.read_until("\"id\":1", 3s).size();
  ASSERT_TRUE(poster.send(make_request(http::verb::post, endpoint, call)));
  const std::string event = "event: message\ndata: " + expected + "\n\n";
  EXPECT_NE(legacy.read_until(event, 10s, mark).find(event, mark), std::string::npos)
      << "no whole event of " << expected.size() << " bytes in " << legacy.raw().size() - mark << " bytes of stream";
}

TEST_F(McpHttp, RequestChecks) {
  // Each case changes one part of a valid ping and expects one status. A fresh connection per case
  // keeps cases from depending on what an earlier case left on a connection.
  start();
  HttpClient setup(port());
  ASSERT_TRUE(setup.connect());
  std::string session = initialize(setup);
  ASSERT_FALSE(session.empty());

  struct Case {
    const char* name;
    std::function<void(http::request<http::string_body>&)> change;
    http::status status;
    int rpc_code = 0;  // expected JSON-RPC error code in the body, if any
  };
  const std::string ping = R"({"jsonrpc":"2.0","id":9,"method":"ping"})";
  // The cases cover several details. Origin and Host are checked even on initialize. A Host of
  // localhost passes with a port other than the server's. A missing protocol version or Accept
  // header is accepted. Content-Type may carry parameters. -32700 and -32600 are the JSON-RPC
  // parse-error and invalid-request codes. A batch is refused here because the session was opened
  // at 2025-11-25. The query string on /mcp is ignored.
  const Case cases[] = {
      {"valid", [](auto&) {}, http::status::ok},
      {"loopback origin", [](auto& r) { r.set(http::field::origin, "http://localhost:5173"); }, http::status::ok},
      {"missing session", [](auto& r) { r.erase("Mcp-Session-Id"); }, http::status::bad_request},
      {"unknown session", [](auto& r) { r.set("Mcp-Session-Id", "0123456789abcdef0123456789abcdef"); },
       http::status::not_found},
      {"unsupported protocol version", [](auto& r) { r.set("MCP-Protocol-Version", "2023-01-01"); },
       http::status::bad_request},
      {"older supported protocol version", [](auto& r) { r.set("MCP-Protocol-Version", "2025-03-26"); },
       http::status::ok},
      {"no protocol version", [](auto& r) { r.erase("MCP-Protocol-Version"); }, http::status::ok},
      {"foreign origin", [](auto& r) { r.set(http::field::origin, "http://evil.example"); }, http::status::forbidden},
      {"foreign host", [](auto& r) { r.set(http::field::host, "evil.example"); }, http::status::forbidden},
      {"foreign host with the port", [](auto& r) { r.set(http::field::host, "evil.example:8080"); },
       http::status::forbidden},
      {"localhost with a port", [](auto& r) { r.set(http::field::host, "localhost:8080"); }, http::status::ok},
      {"foreign origin on initialize",
       [](auto& r) {
         r.set(http::field::origin, "https://attacker.test");
         r.body() = initialize_body;
       },
       http::status::forbidden},
      {"wrong content type", [](auto& r) { r.set(http::field::content_type, "text/plain"); },
       http::status::unsupported_media_type},
      {"content type with charset", [](auto& r) { r.set(http::field::content_type, "application/json; charset=utf-8"); },
       http::status::ok},
      {"accepts neither kind", [](auto& r) { r.set(http::field::accept, "text/html"); }, http::status::not_acceptable},
      {"no accept header", [](auto& r) { r.erase(http::field::accept); }, http::status::ok},
      {"bad json", [](auto& r) { r.body() = "{\"jsonrpc\":"; }, http::status::bad_request, -32700},
      {"invalid request", [](auto& r) { r.body() = R"({"jsonrpc":"2.0","id":true,"method":"ping"})"; },
       http::status::bad_request, -32600},
      {"batch", [ping](auto& r) { r.body() = "[" + ping + "]"; }, http::status::bad_request, -32600},
      {"notification", [](auto& r) { r.body() = R"({"jsonrpc":"2.0","method":"notifications/x"})"; },
       http::status::accepted},
      {"wrong method", [](auto& r) { r.method(http::verb::put); }, http::status::method_not_allowed},
      {"other path", [](auto& r) { r.target("/elsewhere"); }, http::status::not_found},
      {"query on the endpoint", [](auto& r) { r.target("/mcp?x=1"); }, http::status::ok},
  };
  for (const auto& c : cases) {
    HttpClient client(port());
    ASSERT_TRUE(client.connect());
    auto request = session_post(session, ping);
    c.change(request);
    auto response = client.send(request);
    ASSERT_TRUE(response.has_value()) << c.name;
    EXPECT_EQ(response->result(), c.status) << c.name;
    // A zero rpc_code means the case does not look at the body.
    if (c.rpc_code) {
      EXPECT_EQ(Json::parse(response->body())["error"]["code"], c.rpc_code) << c.name;
    }
  }
}

TEST_F(McpHttp, MalformedAndOversizedRequests) {
  HttpServerOptions options;
  // The limit is 1 MiB, so the first case's Content-Length of 1048577 is one byte over it. The 413
  // must come back after only 1000 body bytes are sent.
  options.max_body_bytes = 1 << 20;
  start(options);
  struct Case {
    const char* name;
    std::string bytes;
    bool half_close;
    const char* status_line;
  } cases[] = {
      {"oversized body", "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
                             std::to_string((1 << 20) + 1) + "\r\n\r\n" + std::string(1000, ' '),
       false, "HTTP/1.1 413"},
      {"truncated body", "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"json",
       true, "HTTP/1.1 400"},
      {"garbage request line", "HELLO THERE\r\n\r\n", false, "HTTP/1.1 400"},
      {"bad header", "POST /mcp HTTP/1.1\r\nHost x\r\n\r\n", false, "HTTP/1.1 400"},
      {"bad chunk size", "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, "HTTP/1.1 400"},
      {"huge header", "GET /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + std::string(100000, 'a') + "\r\n\r\n", false,
       "HTTP/1.1 431"},
  };
  // Whatever the fault, the server must answer with the status line given and then close the
  // connection within three seconds.
  for (const auto& c : cases) {
    HttpClient client(port());
    ASSERT_TRUE(client.connect());
    client.write_raw(c.bytes);
    // Half-closing tells the server no more bytes will come, so a body shorter than its
    // Content-Length ends in 400 instead of a wait.
    if (c.half_close) client.shutdown_send();
    const std::string& raw = client.read_until("\r\n\r\n", 3s);
    EXPECT_TRUE(raw.starts_with(c.status_line)) << c.name << ": " << raw.substr(0, 40);
    EXPECT_TRUE(client.closed_within(3s)) << c.name;
  }
  // The server goes on serving.
  HttpClient client(port());
  ASSERT_TRUE(client.connect());
  EXPECT_FALSE(initialize(client).empty());
}

TEST_F(McpHttp, PipelinedRequestsOnOneConnection) {
  start();
  HttpClient client(port());
  ASSERT_TRUE(client.connect());
  std::string session = initialize(client);
  // Both requests go out in one write; the responses must come back in the order the requests were
  // sent.
  client.write_raw(serialize_request(session_post(session, call_body(1, "echo", "first"), "application/json")) +
                   serialize_request(session_post(session, call_body(2, "echo", "second"), "application/json")));
  auto first = client.read_response();
  auto second = client.read_response();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(Json::parse(first->body())["result"]["content"][0]["text"], "first");
  EXPECT_EQ(Json::parse(second->body())["result"]["content"][0]["text"], "second");
}

TEST_F(McpHttp, ExpectContinue) {
  start();
  HttpClient client(port());
  ASSERT_TRUE(client.connect());
  std::string body = initialize_body;
  // Only the headers are sent at first; the server has to answer with the interim 100 Continue
  // before the client sends the body.
  client.write_raw("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nAccept: application/json\r\n"
                   "Expect: 100-continue\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n");
  EXPECT_TRUE(client.read_until("\r\n\r\n", 1s).starts_with("HTTP/1.1 100 Continue\r\n\r\n")) << client.raw();
  client.write_raw(body);
  EXPECT_NE(client.read_until("\"protocolVersion\"", 3s).find("HTTP/1.1 200 OK"), std::string::npos) << client.raw();
}

TEST_F(McpHttp, OversizedBodyAtTheDefaultLimit) {
  start();
  HttpClient client(port());
  ASSERT_TRUE(client.connect());
  // With no max_body_bytes given, the claimed length of (64 << 20) + 1 = 67108865 bytes is one
  // over the default, and 413 comes back after one body byte.
  client.write_raw("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
                   std::to_string((std::size_t{64} << 20) + 1) + "\r\n\r\n{");
  EXPECT_TRUE(client.read_until("\r\n\r\n", 3s).starts_with("HTTP/1.1 413"));
}

// Mutated copies of valid requests, sent one per connection: whatever the server answers, it stays up.
TEST_F(McpHttp, MutatedRequestsDoNotBringTheServerDown) {
  // The fixed seed makes all 300 rounds the same on every run. Each round takes one of five seed
  // requests and applies 1 to 4 edits: replace a byte, erase 1 to 8 bytes, insert 1 to 3 copies of
  // a byte, or truncate. It then half-closes and reads for up to 200 ms; the answer itself is not
  // checked.
  start();
  HttpClient setup(port());
  ASSERT_TRUE(setup.connect());
  std::string session = initialize(setup);
  const std::string seeds[] = {
      serialize_request(make_request(http::verb::post, "/mcp", initialize_body)),
      serialize_request(session_post(session, call_body(5, "echo", "x"))),
      serialize_request(session_post(session, call_body(6, "echo"), "text/event-stream")),
      "GET /sse HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n",
      "POST /messages?sessionId=" + session + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
          "Content-Length: 2\r\n\r\n{}",
  };
  std::mt19937 random(12345);
  // An initializer list of chars, not a string literal, so sizeof gives the 14 listed bytes with
  // no trailing nul.
  const char interesting[] = {'\0', '\r', '\n', ':', ' ', '{', '}', '"', '\\', '[', '\xff', '0', '9', '-'};
  for (int round = 0; round < 300; ++round) {
    std::string bytes = seeds[random() % std::size(seeds)];
    int edits = 1 + random() % 4;
    // The empty() test stops edits once a truncation leaves no bytes, since random() %
    // bytes.size() would then divide by zero.
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
      std::size_t at = random() % bytes.size();
      switch (random() % 4) {
        case 0: bytes[at] = interesting[random() % sizeof interesting]; break;
        case 1: bytes.erase(at, 1 + random() % 8); break;
        case 2: bytes.insert(at, std::string(1 + random() % 3, interesting[random() % sizeof interesting])); break;
        default: bytes.resize(at); break;
      }
    }
    HttpClient client(port());
    ASSERT_TRUE(client.connect()) << "round " << round;
    client.write_raw(bytes);
    client.shutdown_send();
    client.read_until("\r\n\r\n", 200ms);
  }
  HttpClient after(port());
  ASSERT_TRUE(after.connect());
  EXPECT_FALSE(initialize(after).empty());
}

TEST_F(McpHttp, GetStreamDeleteAndKeepAlivePings) {
  HttpServerOptions options;
  // A 100 ms interval makes the ": ping" comment line appear on the open stream well within the
  // three-second read.
  options.keep_alive_interval = 100ms;
  start(options);
  HttpClient setup(port());
  ASSERT_TRUE(setup.connect());
  std::string session = initialize(setup);

  auto get = make_request(http::verb::get, "/mcp");
  get.set(http::field::accept, "text/event-stream");
  get.set("Mcp-Session-Id", session);
  HttpClient stream(port());
  ASSERT_TRUE(stream.connect());
  stream.write_raw(serialize_request(get));
  EXPECT_NE(stream.read_until(": ping\n\n", 3s).find(": ping\n\n"), std::string::npos) << stream.raw();
  EXPECT_NE(stream.raw().find("Content-Type: text/event-stream"), std::string::npos);

  HttpClient second(port());
  ASSERT_TRUE(second.connect());
  // One session holds at most one GET stream, so a second GET for it while the first is open gets
  // 409.
  auto conflict = second.send(get);
  ASSERT_TRUE(conflict);
  EXPECT_EQ(conflict->result(), http::status::conflict);

  auto del = make_request(http::verb::delete_, "/mcp");
  del.set("Mcp-Session-Id", session);
  // DELETE ends the session, closes its open stream, and makes later POSTs and a repeated DELETE
  // for that id give 404.
  auto deleted = setup.send(del);
  ASSERT_TRUE(deleted);
  EXPECT_EQ(deleted->result(), http::status::ok);
  EXPECT_TRUE(stream.closed_within(3s));  // the session's stream ends with it

  auto after = setup.send(session_post(session, R"({"jsonrpc":"2.0","id":2,"method":"ping"})"));
  ASSERT_TRUE(after);
  EXPECT_EQ(after->result(), http::status::not_found);
  auto deleted_again = setup.send(del);
  ASSERT_TRUE(deleted_again);
  EXPECT_EQ(deleted_again->result(), http::status::not_found);

  auto no_session = make_request(http::verb::get, "/mcp");
  no_session.set(http::field::accept, "text/event-stream");
  auto missing = setup.send(no_session);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->result(), http::status::bad_request);
}

TEST_F(McpHttp, SessionsMakeRoomIdleAndUnusedFirstAndExpireWhenIdle) {
  HttpServerOptions options;
  // Three sessions at most, expired after 2 s idle. The session order is streaming, at_work, then
  // five flood sessions that each get only a notification. Once full, each new flood session
  // removes the previous one, an unused idle session, before touching at_work or streaming. After
  // the loop, streaming, at_work and flood[4] remain.
  options.max_sessions = 3;
  options.keep_alive_interval = 50ms;  // the expiry check runs with the pings
  options.session_idle_timeout = 2s;
  start(options);
  HttpClient setup(port());
  ASSERT_TRUE(setup.connect());
  const std::string ping = R"({"jsonrpc":"2.0","id":2,"method":"ping"})";
  auto status_of = [&](const std::string& session) {
    auto response = setup.send(session_post(session, ping));
    return response ? response->result() : http::status::unknown;
  };

  // The oldest session holds an open stream, the next one is used, then a flood of sessions never used again.
  std::string streaming = initialize(setup);
  auto get = make_request(http::verb::get, "/mcp");
  get.set(http::field::accept, "text/event-stream");
  get.set("Mcp-Session-Id", streaming);
  HttpClient stream(port());
  ASSERT_TRUE(stream.connect());
  stream.write_raw(serialize_request(get));
  stream.read_until("\r\n\r\n", 3s);
  std::string at_work = initialize(setup);
  EXPECT_EQ(status_of(at_work), http::status::ok);
  std::vector<std::string> flood;
  for (int i = 0; i < 5; ++i) {
    flood.push_back(initialize(setup));
    // A notification does not make a session one at work.
    auto note = setup.send(session_post(flood.back(), R"({"jsonrpc":"2.0","method":"notifications/initialized"})"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->result(), http::status::accepted);
  }
  EXPECT_EQ(status_of(at_work), http::status::ok);
  EXPECT_EQ(status_of(flood.back()), http::status::ok);  // the newest of the flood made room for itself
  // Every flood session except the last was removed to make room, so each gets 404.
  for (std::size_t i = 0; i + 1 < flood.size(); ++i) EXPECT_EQ(status_of(flood[i]), http::status::not_found) << i;

  // Idle sessions expire; the one with an open stream stays.
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(status_of(at_work), http::status::not_found);
  EXPECT_EQ(status_of(flood.back()), http::status::not_found);
  EXPECT_EQ(status_of(streaming), http::status::ok);
}

TEST_F(McpHttp, EventsOfASessionAreFreedWhenItEnds) {
  HttpServerOptions options;
  auto store = std::make_shared<InMemoryEventStore>();
  options.event_store = store;
  start(options);
  HttpClient client(port());
  ASSERT_TRUE(client.connect());
  std::string session = initialize(client);
  client.write_raw(serialize_request(session_post(session, call_body(3, "echo", std::string(1000, 'e')), "text/event-stream")));
  client.read_until("0\r\n\r\n");
  // The store kept the SSE events of the call, which carry the 1000-character text, under the
  // session's id.
  EXPECT_GT(store->bytes_of(session), 1000u);
  HttpClient other(port());
  ASSERT_TRUE(other.connect());
  auto del = make_request(http::verb::delete_, "/mcp");
  del.set("Mcp-Session-Id", session);
  auto deleted = other.send(del);
  ASSERT_TRUE(deleted);
  EXPECT_EQ(deleted->result(), http::status::ok);
  // Deleting the session leaves the store with no bytes for it.
  EXPECT_EQ(store->bytes_of(session), 0u);
}

TEST_F(McpHttp, ResumeARequestStreamWithLastEventId) {
  HttpServerOptions options;
  options.event_store = std::make_shared<InMemoryEventStore>();
  // The 300 ms delay lets the client read the priming event and disconnect before the answer
  // exists.
  handler_->slow_delay = 300ms;
  start(options);
  HttpClient setup(port());
  ASSERT_TRUE(setup.connect());
  std::string session = initialize(setup);

  // The client drops the connection after the priming event, before the slow response is ready.
  std::string primed;
  {
    HttpClient client(port());
    ASSERT_TRUE(client.connect());
    client.write_raw(serialize_request(session_post(session, call_body(7, "slow"), "text/event-stream")));
    const std::string& raw = client.read_until("data: \n\n");
    auto id = raw.find("id: ");
    ASSERT_NE(id, std::string::npos) << raw;
    // The offset 4 skips "id: ", leaving the priming event's id to resume from.
    primed = raw.substr(id + 4, raw.find('\n', id) - id - 4);
  }
  // 500 ms exceeds the 300 ms delay, so the answer has been stored although no connection was
  // there to take it.
  std::this_thread::sleep_for(500ms);  // the response is now stored

  auto get = make_request(http::verb::get, "/mcp");
  get.set(http::field::accept, "text/event-stream");
  get.set("Mcp-Session-Id", session);
  // Last-Event-ID names the priming event, so the GET replays the events stored after it, here the
  // answer to call 7.
  get.set("Last-Event-ID", primed);
  HttpClient resumed(port());
  ASSERT_TRUE(resumed.connect());
  resumed.write_raw(serialize_request(get));
  const std::string& raw = resumed.read_until("0\r\n\r\n");
  auto data = raw.find("event: message\ndata: ");
  ASSERT_NE(data, std::string::npos) << raw;
  EXPECT_NE(raw.find("\"id\":7"), std::string::npos);
  EXPECT_NE(raw.find("slow done"), std::string::npos);
}

TEST_F(McpHttp, LegacySseTransport) {
  start();
  HttpClient stream(port());
  ASSERT_TRUE(stream.connect());
  auto get = make_request(http::verb::get, "/sse");
  get.set(http::field::accept, "text/event-stream");
  stream.write_raw(serialize_request(get));
  stream.read_until("event: endpoint", 3s);
  const std::string& raw = stream.read_until("\n\n", 3s, stream.raw().find("event: endpoint"));
  auto at = raw.find("event: endpoint\ndata: /messages?sessionId=");
  ASSERT_NE(at, std::string::npos) << raw;
  // The offset 22 is the length of "event: endpoint\ndata: " (15 + 1 + 6). The size check expects
  // the 20 characters of "/messages?sessionId=" plus a 32-character id, 52 in all.
  std::string endpoint = raw.substr(at + 22, raw.find('\n', at + 22) - at - 22);
  EXPECT_EQ(endpoint.size(), std::string("/messages?sessionId=").size() + 32) << endpoint;

  HttpClient poster(port());
  ASSERT_TRUE(poster.connect());
  auto accepted = poster.send(make_request(http::verb::post, endpoint, initialize_body));
  ASSERT_TRUE(accepted);
  // The POST is only acknowledged with 202; the JSON-RPC answer arrives as an event on the open
  // /sse stream.
  EXPECT_EQ(accepted->result(), http::status::accepted);
  // Marking the buffer size means the search for each answer covers only bytes that arrived after
  // its POST.
  std::size_t mark = stream.raw().size();
  stream.read_until("\"id\":1", 3s, mark);
  EXPECT_NE(stream.raw().find("event: message\ndata: {\"jsonrpc\":\"2.0\",\"id\":1,\"result\""), std::string::npos)
      << stream.raw();

  mark = stream.raw().size();
  ASSERT_TRUE(poster.send(make_request(http::verb::post, endpoint, call_body(2, "echo", "legacy"))));
  stream.read_until("legacy", 3s, mark);
  EXPECT_NE(stream.raw().find("\"text\":\"legacy\"", mark), std::string::npos) << stream.raw();

  auto unknown = poster.send(make_request(http::verb::post, "/messages?sessionId=ffff", call_body(3, "echo")));
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->result(), http::status::not_found);
  auto missing = poster.send(make_request(http::verb::post, "/messages", call_body(3, "echo")));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->result(), http::status::bad_request);
  auto foreign = make_request(http::verb::post, endpoint, call_body(3, "echo"));
  foreign.set(http::field::origin, "http://evil.example");
  auto forbidden = poster.send(foreign);
  ASSERT_TRUE(forbidden);
  EXPECT_EQ(forbidden->result(), http::status::forbidden);
  // A foreign Host gets neither a stream nor an answer on the message endpoint.
  auto rebound_post = make_request(http::verb::post, endpoint, call_body(3, "echo"));
  rebound_post.set(http::field::host, "evil.example:" + std::to_string(port()));
  auto refused_post = poster.send(rebound_post);
  ASSERT_TRUE(refused_post);
  EXPECT_EQ(refused_post->result(), http::status::forbidden);
  HttpClient rebound(port());
  ASSERT_TRUE(rebound.connect());
  auto rebound_get = make_request(http::verb::get, "/sse");
  rebound_get.set(http::field::accept, "text/event-stream");
  rebound_get.set(http::field::host, "evil.example");
  auto refused_get = rebound.send(rebound_get);
  ASSERT_TRUE(refused_get);
  EXPECT_EQ(refused_get->result(), http::status::forbidden);
  // Streamable HTTP does not take a legacy session id.
  auto cross = poster.send(session_post(endpoint.substr(endpoint.find('=') + 1), call_body(4, "echo")));
  ASSERT_TRUE(cross);
  EXPECT_EQ(cross->result(), http::status::not_found);
}

TEST_F(McpHttp, SessionLimitEndsTheLeastRecentlyUsed) {
  HttpServerOptions options;
  options.max_sessions = 2;
  start(options);
  HttpClient client(port());
  ASSERT_TRUE(client.connect());
  std::string first = initialize(client), second = initialize(client);
  auto ping = [&](const std::string& session) {
    auto response = client.send(session_post(session, R"({"jsonrpc":"2.0","id":1,"method":"ping"})"));
    return response ? response->result() : http::status::unknown;
  };
  // The short sleep gives the ping of first a later use time than the creation of second, so
  // second is the least recently used when third arrives.
  std::this_thread::sleep_for(2ms);
  EXPECT_EQ(ping(first), http::status::ok);  // the first is now the more recently used
  std::string third = initialize(client);
  EXPECT_EQ(ping(second), http::status::not_found);
  EXPECT_EQ(ping(first), http::status::ok);
  EXPECT_EQ(ping(third), http::status::ok);
}

TEST_F(McpHttp, BatchesOnlyForOlderProtocolVersions) {
  start();
  HttpClient client(port());
  ASSERT_TRUE(client.connect());
  auto init = client.send(make_request(http::verb::post, "/mcp",
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})"));
  ASSERT_TRUE(init);
  std::string older((*init)["Mcp-Session-Id"]);
  std::string newer = initialize(client);

  const std::string batch = "[" + call_body(2, "echo", "one") + "," + R"({"jsonrpc":"2.0","id":3,"method":"ping"})" + "]";
  // A session opened at 2025-03-26 takes a JSON array and answers with an array in request order.
  auto answered = client.send(session_post(older, batch, "application/json"));
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->result(), http::status::ok);
  Json array = Json::parse(answered->body());
  ASSERT_TRUE(array.is_array());
  ASSERT_EQ(array.size(), 2u);
  EXPECT_EQ(array[0]["result"]["content"][0]["text"], "one");
  EXPECT_EQ(array[1]["id"], 3);

  // A batch holding only notifications is acknowledged with 202, like a single notification.
  auto notifications = client.send(session_post(older, R"([{"jsonrpc":"2.0","method":"notifications/initialized"}])"));
  ASSERT_TRUE(notifications);
  EXPECT_EQ(notifications->result(), http::status::accepted);

  // The session opened at 2025-11-25 refuses the same batch with 400 and a JSON-RPC
  // invalid-request error.
  auto refused = client.send(session_post(newer, batch));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->result(), http::status::bad_request);
  EXPECT_EQ(Json::parse(refused->body())["error"]["code"], -32600);
}

TEST_F(McpHttp, LegacySseCanBeTurnedOff) {
  HttpServerOptions options;
  options.sse_support = false;
  start(options);
  HttpClient client(port());
  ASSERT_TRUE(client.connect());
  auto get = make_request(http::verb::get, "/sse");
  auto response = client.send(get);
  ASSERT_TRUE(response);
  // With sse_support off, /sse is answered like any unknown path.
  EXPECT_EQ(response->result(), http::status::not_found);
}

TEST_F(McpHttp, ConcurrentClientsAndSlowCalls) {
  handler_->slow_delay = 700ms;
  start();
  HttpClient setup(port());
  ASSERT_TRUE(setup.connect());
  std::string session = initialize(setup);

  // A slow call (suspending) and a busy one (holding its thread) on other connections do not hold up pings.
  std::vector<std::thread> slow;
  // tool is captured by value because the thread outlives this loop iteration.
  for (std::string tool : {"slow", "busy"}) {
    slow.emplace_back([&, tool] {
      HttpClient client(port());
      ASSERT_TRUE(client.connect());
      auto response = client.send(session_post(session, call_body(1, tool)));
      ASSERT_TRUE(response);
      EXPECT_EQ(Json::parse(response->body())["result"]["content"][0]["text"], tool + " done");
    });
  }
  std::this_thread::sleep_for(50ms);
  auto started = std::chrono::steady_clock::now();
  // The ping must come back within 300 ms while the 700 ms calls are still running on other
  // connections.
  auto ping = setup.send(session_post(session, R"({"jsonrpc":"2.0","id":2,"method":"ping"})"));
  ASSERT_TRUE(ping);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 300ms);

  // Many keep-alive clients at once; every answer carries its own request's id and text.
  constexpr int clients = 8, calls = 100;
  std::atomic<int> good{0};
  std::vector<std::thread> pool;
  for (int c = 0; c < clients; ++c) {
    pool.emplace_back([&, c] {
      HttpClient client(port());
      if (!client.connect()) return;
      for (int i = 0; i < calls; ++i) {
        // Ids are c * 1000 + i with i below 1000, so each of the 800 requests has its own id and
        // text and a mixed-up answer is counted as bad.
        int id = c * 1000 + i;
        auto response = client.send(session_post(session, call_body(id, "echo", std::to_string(id)), "application/json"));
        if (!response) return;
        Json body = Json::parse(response->body());
        if (body["id"] == id && body["result"]["content"][0]["text"] == std::to_string(id)) ++good;
      }
    });
  }
  for (auto& t : pool) t.join();
  for (auto& t : slow) t.join();
  EXPECT_EQ(good.load(), clients * calls);
}

TEST_F(McpHttp, ConnectionsSpreadOverTheGivenLoops) {
  handler_->slow_delay = 700ms;
  // Two loops of their own, given to the server as the executors for its connections.
  EventLoops loops(2);
  HttpServerOptions options;
  options.connection_executors = loops.executors();
  start(options);
  std::set<std::string> loop_threads;
  for (const auto& executor : options.connection_executors) {
    // Posting to each executor and waiting on the future gives the id of that loop's thread. Its
    // hash, as a string, is what the tests expect the "thread" tool to answer.
    auto id = boost::asio::post(executor, boost::asio::use_future([] { return std::this_thread::get_id(); })).get();
    loop_threads.insert(std::to_string(std::hash<std::thread::id>{}(id)));
  }

  HttpClient first(port()), second(port());
  ASSERT_TRUE(first.connect());
  std::string session = initialize(first);
  ASSERT_TRUE(second.connect());
  auto thread_of = [&](HttpClient& client) -> std::string {
    auto response = client.send(session_post(session, call_body(1, "thread"), "application/json"));
    if (!response) return "no answer";
    return Json::parse(response->body())["result"]["content"][0]["text"];
  };
  const std::string a = thread_of(first), b = thread_of(second);
  EXPECT_TRUE(loop_threads.contains(a)) << a;
  EXPECT_TRUE(loop_threads.contains(b)) << b;
  // Two open connections on a server with two loops must land on different loops.
  EXPECT_NE(a, b) << "two open connections share a loop while the other has none";
  EXPECT_EQ(thread_of(first), a) << "a connection moved between loops";

  // A call that holds its loop's thread does not hold up the connection on the other loop.
  std::thread busy([&] {
    auto response = first.send(session_post(session, call_body(2, "busy"), "application/json"));
    ASSERT_TRUE(response);
    EXPECT_EQ(Json::parse(response->body())["result"]["content"][0]["text"], "busy done");
  });
  std::this_thread::sleep_for(50ms);
  auto started = std::chrono::steady_clock::now();
  auto ping = second.send(session_post(session, R"({"jsonrpc":"2.0","id":3,"method":"ping"})"));
  ASSERT_TRUE(ping);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 300ms);
  busy.join();
  // The server is stopped here because loops is destroyed when the test body returns, before
  // TearDown runs.
  server_->stop();
  EXPECT_EQ(served_.wait_for(10s), std::future_status::ready);
}

TEST_F(McpHttp, TransportTimeOut) {
  HttpServerOptions options;
  // The 100 ms limit is shorter than the 400 ms slow call, so the call's answer is the JSON-RPC
  // error -32001 instead of its result.
  options.transport_timeout = 100ms;
  handler_->slow_delay = 400ms;
  start(options);
  HttpClient client(port());
  ASSERT_TRUE(client.connect());
  std::string session = initialize(client);
  auto response = client.send(session_post(session, call_body(1, "slow"), "application/json"));
  ASSERT_TRUE(response);
  EXPECT_EQ(Json::parse(response->body())["error"]["code"], -32001);
  // An idle keep-alive connection is closed after the same time.
  EXPECT_TRUE(client.closed_within(2s));
}

TEST(McpHttpRun, BindFailureAndSignalStop) {
  boost::asio::io_context io;
  std::promise<std::uint16_t> listening;
  HttpServerOptions options;
  options.port = 0;
  // The callback hands over the port the OS picked, and the test waits on it before connecting.
  options.on_listening = [&](std::uint16_t port) { listening.set_value(port); };
  auto run = boost::asio::co_spawn(io, run_http_server(details(), std::make_shared<FakeHandler>(), options),
                                   boost::asio::use_future);
  std::thread runner([&] { io.run(); });
  auto port_future = listening.get_future();
  ASSERT_EQ(port_future.wait_for(5s), std::future_status::ready);
  std::uint16_t port = port_future.get();

  // A second server on the same port fails with a message naming the address.
  {
    boost::asio::io_context other;
    HttpServerOptions same;
    same.port = port;
    auto failed = boost::asio::co_spawn(other, run_http_server(details(), std::make_shared<FakeHandler>(), same),
                                        boost::asio::use_future);
    // run_for bounds the wait; by then the coroutine must have finished with an error.
    other.run_for(5s);
    ASSERT_EQ(failed.wait_for(0s), std::future_status::ready);
    auto result = failed.get();
    ASSERT_FALSE(result.has_value());
    EXPECT_NE(fmt::format("Server error: {}", result.error()).find("127.0.0.1:" + std::to_string(port)),
              std::string::npos)
        << result.error().message;
  }
  {
    boost::asio::io_context other;
    HttpServerOptions bad;
    // A host that cannot be resolved also makes run_http_server end with an error instead of
    // listening.
    bad.host = "not a host name!";
    auto failed = boost::asio::co_spawn(other, run_http_server(details(), std::make_shared<FakeHandler>(), bad),
                                        boost::asio::use_future);
    other.run_for(5s);
    ASSERT_EQ(failed.wait_for(0s), std::future_status::ready);
    EXPECT_FALSE(failed.get().has_value());
  }

  // An idle keep-alive client must not hold up the shutdown.
  HttpClient idle(port);
  ASSERT_TRUE(idle.connect());
  ::kill(::getpid(), SIGTERM);
  // SIGTERM sent to this process ends run_http_server with a value, not an error, within five
  // seconds, even with the idle client still connected.
  ASSERT_EQ(run.wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(run.get().has_value());
  runner.join();
  // The idle keep-alive connection is closed as part of that shutdown.
  EXPECT_TRUE(idle.closed_within(2s));
}

}  // namespace
}  // namespace mcp
