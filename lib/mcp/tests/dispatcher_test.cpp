/*
 * Exercises the dispatcher by feeding it JSON-RPC text and comparing its answers. Most cases use a
 * fresh ProtocolSession so no state carries over from one request to the next. answer() parses the
 * text and runs handle_request on a one-thread io_context through run_coroutine. The tests cover
 * version negotiation in initialize, routing to the FakeHandler along with the framework's error
 * codes, time-outs through answer_within, and batches through answer_batch, whose handling depends
 * on the session's negotiated version. They also check how the session tracks running and
 * cancelled request ids.
 */
#include <gtest/gtest.h>

#include "fake_handler.hpp"
#include "mcp/dispatcher.hpp"

namespace mcp {
namespace {

using testing::FakeHandler;
using testing::details;
using testing::run_coroutine;

// Only requests can go through here: std::get<Request> throws std::bad_variant_access if the text
// parses to a notification or a response.
Json answer(const Dispatcher& dispatcher, ProtocolSession& session, const std::string& text) {
  auto message = read_message(text);
  EXPECT_TRUE(message.has_value()) << text;
  return run_coroutine(dispatcher.handle_request(std::get<Request>(std::move(*message)), session));
}

// A supported requested version is echoed back. Any other string, such as "1.0.0", a future date
// or an empty string, gets the server's own version from details(), "2025-11-25".
TEST(McpDispatcher, VersionNegotiation) {
  Dispatcher dispatcher(details(), std::make_shared<FakeHandler>());
  struct Case {
    const char* requested;
    const char* answered;
  } cases[] = {
      {"\"2025-11-25\"", "2025-11-25"}, {"\"2025-06-18\"", "2025-06-18"}, {"\"2025-03-26\"", "2025-03-26"},
      {"\"2024-11-05\"", "2024-11-05"}, {"\"1.0.0\"", "2025-11-25"},     {"\"2099-01-01\"", "2025-11-25"},
      {"\"\"", "2025-11-25"},
  };
  for (const auto& c : cases) {
    ProtocolSession session;
    Json response = answer(dispatcher, session,
                           std::string(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":)") +
                               c.requested + R"(,"capabilities":{},"clientInfo":{"name":"c","version":"1"}}})");
    EXPECT_EQ(response["result"]["protocolVersion"], c.answered) << c.requested;
    // The session stores the version that was answered, not the one requested, so a request for
    // "1.0.0" leaves "2025-11-25" on the session.
    EXPECT_EQ(session.protocol_version(), c.answered);
    EXPECT_EQ(response["result"]["serverInfo"]["name"], "fake");
  }
  // Three inputs are rejected with -32602: params with no protocolVersion, a numeric
  // protocolVersion, and no params at all. In each case the session's version stays empty, so no
  // negotiation took place.
  for (const char* params : {R"(,"params":{})", R"(,"params":{"protocolVersion":20251125})", ""}) {
    ProtocolSession session;
    Json response = answer(dispatcher, session, std::string(R"({"jsonrpc":"2.0","id":1,"method":"initialize")") + params + "}");
    EXPECT_EQ(response["error"]["code"], -32602) << params;
    EXPECT_TRUE(session.protocol_version().empty());
  }
}

// Responses are compared as serialized text, so key order and the exact wording of each message
// are checked too. Tool failures returned by call_tool, such as an unknown tool or missing
// arguments, come back as a normal result with isError true. Malformed params and prompt errors
// become JSON-RPC errors with -32602, and an exception thrown by a tool becomes -32603 carrying
// its message.
TEST(McpDispatcher, Routing) {
  Dispatcher dispatcher(details(), std::make_shared<FakeHandler>());
  struct Case {
    const char* request;
    const char* response;
  } cases[] = {
      {R"({"jsonrpc":"2.0","id":"p","method":"ping"})", R"({"jsonrpc":"2.0","id":"p","result":{}})"},
      {R"({"jsonrpc":"2.0","id":2,"method":"tools/list","params":{"cursor":"c"}})",
       R"({"jsonrpc":"2.0","id":2,"result":{"tools":[{"description":"Echoes its text","inputSchema":{"type":"object","properties":{"text":{"type":"string"}},"required":["text"]},"name":"echo"}]}})"},
      {R"({"jsonrpc":"2.0","id":2,"method":"tools/list","params":{"cursor":5}})",
       R"({"jsonrpc":"2.0","id":2,"error":{"code":-32602,"message":"Invalid params: 'cursor' must be a string"}})"},
      {R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"echo","arguments":{"text":"hi"}}})",
       R"({"jsonrpc":"2.0","id":3,"result":{"content":[{"type":"text","text":"hi"}]}})"},
      {R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"echo","arguments":null}})",
       R"({"jsonrpc":"2.0","id":3,"result":{"content":[{"type":"text","text":"Invalid arguments for tool 'echo': no arguments"}],"isError":true}})"},
      {R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"nope","arguments":{}}})",
       R"({"jsonrpc":"2.0","id":3,"result":{"content":[{"type":"text","text":"Unknown tool: nope"}],"isError":true}})"},
      {R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"echo","arguments":[1]}})",
       R"({"jsonrpc":"2.0","id":3,"error":{"code":-32602,"message":"Invalid params: 'arguments' must be an object"}})"},
      {R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"arguments":{}}})",
       R"({"jsonrpc":"2.0","id":3,"error":{"code":-32602,"message":"Invalid params: missing 'name'"}})"},
      {R"({"jsonrpc":"2.0","id":3,"method":"tools/call"})",
       R"({"jsonrpc":"2.0","id":3,"error":{"code":-32602,"message":"Invalid params: missing 'name'"}})"},
      {R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"echo","arguments":{},"task":{"ttl":5}}})",
       R"({"jsonrpc":"2.0","id":3,"error":{"code":-32602,"message":"Invalid params: task-augmented execution is not supported by this server"}})"},
      {R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"throw","arguments":{}}})",
       R"({"jsonrpc":"2.0","id":3,"error":{"code":-32603,"message":"Internal error: boom"}})"},
      {R"({"jsonrpc":"2.0","id":4,"method":"prompts/get","params":{"name":"greet","arguments":{"who":"Ann"}}})",
       R"({"jsonrpc":"2.0","id":4,"result":{"messages":[{"role":"user","content":{"type":"text","text":"Hello Ann"}}]}})"},
      {R"({"jsonrpc":"2.0","id":4,"method":"prompts/get","params":{"name":"Greet"}})",
       R"({"jsonrpc":"2.0","id":4,"error":{"code":-32602,"message":"Unknown prompt: Greet"}})"},
      {R"({"jsonrpc":"2.0","id":4,"method":"prompts/get","params":{"name":"greet","arguments":{"who":1}}})",
       R"({"jsonrpc":"2.0","id":4,"error":{"code":-32602,"message":"Invalid params: prompt argument values must be strings"}})"},
      {R"({"jsonrpc":"2.0","id":5,"method":"resources/read","params":{"uri":"resource://one"}})",
       R"({"jsonrpc":"2.0","id":5,"result":{"contents":[{"uri":"resource://one","mimeType":"application/json","text":"[]"}]}})"},
      {R"({"jsonrpc":"2.0","id":5,"method":"resources/read","params":{}})",
       R"({"jsonrpc":"2.0","id":5,"error":{"code":-32602,"message":"Invalid params: missing 'uri'"}})"},
      // Requests the handler does not implement get the framework's -32601 answers.
      {R"({"jsonrpc":"2.0","id":6,"method":"resources/list"})",
       R"({"jsonrpc":"2.0","id":6,"error":{"code":-32601,"message":"No handler is implemented for 'resources/list'."}})"},
      {R"({"jsonrpc":"2.0","id":6,"method":"logging/setLevel","params":{"level":"info"}})",
       R"({"jsonrpc":"2.0","id":6,"error":{"code":-32601,"message":"No handler is implemented for 'logging/setLevel'."}})"},
      {R"({"jsonrpc":"2.0","id":6,"method":"resources/templates/list"})",
       R"({"jsonrpc":"2.0","id":6,"error":{"code":-32601,"message":"No handler is implemented for 'resources/templates/list'."}})"},
      {R"({"jsonrpc":"2.0","id":6,"method":"completion/complete","params":{}})",
       R"({"jsonrpc":"2.0","id":6,"error":{"code":-32601,"message":"No handler is implemented for 'completion/complete'."}})"},
      {R"({"jsonrpc":"2.0","id":6,"method":"tasks/list"})",
       R"({"jsonrpc":"2.0","id":6,"error":{"code":-32601,"message":"No handler is implemented for 'tasks/list'."}})"},
      {R"({"jsonrpc":"2.0","id":6,"method":"my/custom"})",
       R"({"jsonrpc":"2.0","id":6,"error":{"code":-32601,"message":"No handler is implemented for custom requests."}})"},
  };
  for (const auto& c : cases) {
    ProtocolSession session;
    EXPECT_EQ(serialize(answer(dispatcher, session, c.request)), c.response) << c.request;
  }
}

// The "slow" tool waits 400 ms but the limit is 30 ms, so answer_within gives the -32001 time-out
// answer for id 1 instead of the tool's result.
TEST(McpDispatcher, AnswerWithinTimesOut) {
  auto handler = std::make_shared<FakeHandler>();
  handler->slow_delay = std::chrono::milliseconds(400);
  // answer_within takes the dispatcher and the session as shared pointers, which is why the test
  // creates them with make_shared.
  auto dispatcher = std::make_shared<const Dispatcher>(details(), handler);
  auto session = std::make_shared<ProtocolSession>();
  auto request = [](int id, const char* tool) {
    return Request{id, "tools/call", Json{{"name", tool}, {"arguments", Json::object()}}};
  };
  auto started = std::chrono::steady_clock::now();
  Json late = run_coroutine(answer_within(dispatcher, request(1, "slow"), session, std::chrono::milliseconds(30)));
  EXPECT_EQ(serialize(late), R"({"jsonrpc":"2.0","id":1,"error":{"code":-32001,"message":"Request timed out"}})");
  // run_coroutine also waits for the abandoned task, which is left to finish rather than cancelled.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(400));

  // With a 5 s limit the same 400 ms tool finishes first, and its own result comes back.
  Json in_time = run_coroutine(answer_within(dispatcher, request(2, "slow"), session, std::chrono::seconds(5)));
  EXPECT_EQ(in_time["result"]["content"][0]["text"], "slow done");
}

// The "started" tool calls ticket->start() before it waits. After that, the 30 ms limit does not
// produce a time-out answer: the caller gets "started done" once the 200 ms delay has passed. If
// start() had returned false, the tool would have answered "withdrawn" instead.
TEST(McpDispatcher, AnswerWithinWaitsForAStartedCall) {
  auto handler = std::make_shared<FakeHandler>();
  handler->slow_delay = std::chrono::milliseconds(200);
  auto dispatcher = std::make_shared<const Dispatcher>(details(), handler);
  auto session = std::make_shared<ProtocolSession>();
  Request request{1, "tools/call", Json{{"name", "started"}, {"arguments", Json::object()}}};
  Json answered = run_coroutine(answer_within(dispatcher, std::move(request), session, std::chrono::milliseconds(30)));
  EXPECT_EQ(answered["result"]["content"][0]["text"], "started done") << answered.dump();
}

// On a "2025-03-26" session, each batch member is handled on its own and the answers keep the
// batch order. The notification produces no entry, and the member with an id but neither method
// nor result gets -32600. initialize is refused inside a batch.
TEST(McpDispatcher, Batches) {
  auto dispatcher = std::make_shared<const Dispatcher>(details(), std::make_shared<FakeHandler>());
  auto batch_of = [](const char* text) { return std::get<Batch>(*read_message_or_batch(text)); };
  const char* mixed = R"([{"jsonrpc":"2.0","id":1,"method":"ping"},
                          {"jsonrpc":"2.0","method":"notifications/initialized"},
                          {"jsonrpc":"2.0","id":2},
                          {"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"echo","arguments":{"text":"b"}}},
                          {"jsonrpc":"2.0","id":4,"method":"initialize","params":{"protocolVersion":"2025-03-26"}}])";

  auto older = std::make_shared<ProtocolSession>();
  older->set_protocol_version("2025-03-26");
  auto responses = run_coroutine(answer_batch(dispatcher, batch_of(mixed), older, std::chrono::seconds(5)));
  ASSERT_TRUE(responses.has_value());
  EXPECT_EQ(serialize(*responses),
            R"([{"jsonrpc":"2.0","id":1,"result":{}},)"
            R"({"jsonrpc":"2.0","id":2,"error":{"code":-32600,"message":"Invalid Request: neither a request, a notification nor a response"}},)"
            R"({"jsonrpc":"2.0","id":3,"result":{"content":[{"type":"text","text":"b"}]}},)"
            R"({"jsonrpc":"2.0","id":4,"error":{"code":-32600,"message":"Invalid Request: initialize cannot be sent in a batch"}}])");
  // The notifications/initialized member of the batch was served, so the session is now
  // initialized.
  EXPECT_TRUE(older->initialized());

  // This batch holds only a notification and a response, neither of which is answered, so
  // answer_batch returns an empty optional.
  auto quiet = run_coroutine(answer_batch(dispatcher, batch_of(R"([{"jsonrpc":"2.0","method":"a"},{"jsonrpc":"2.0","id":1,"result":{}}])"),
                                          older, std::chrono::seconds(5)));
  EXPECT_FALSE(quiet.has_value());  // nothing to answer

  // Sessions on "2025-06-18" or "2025-11-25", or with no version at all, refuse the whole batch.
  // They answer with a single -32600 error that carries no id.
  for (const char* version : {"2025-11-25", "2025-06-18", ""}) {
    auto newer = std::make_shared<ProtocolSession>();
    newer->set_protocol_version(version);
    auto refused = run_coroutine(answer_batch(dispatcher, batch_of(mixed), newer, std::chrono::seconds(5)));
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ((*refused)["error"]["code"], -32600) << version;
    EXPECT_FALSE(refused->contains("id"));
    EXPECT_FALSE(newer->initialized());  // nothing in a refused batch is served
  }
}

// cancel_request only marks an id that begin_request has registered and finish_request has not yet
// cleared. finish_request reports whether that id was cancelled. Ids compare as JSON values, so
// the string "2" does not match the number 2.
TEST(McpDispatcher, CancellationOnlyOfRunningRequests) {
  ProtocolSession session;
  session.cancel_request(Json(1));  // not running: ignored
  session.begin_request(Json(1));
  EXPECT_FALSE(session.finish_request(Json(1)));

  session.begin_request(Json(2));
  session.cancel_request(Json("2"));  // a different id
  session.cancel_request(Json(2));
  EXPECT_TRUE(session.finish_request(Json(2)));
  session.begin_request(Json(2));  // an id reused later starts clean
  EXPECT_FALSE(session.finish_request(Json(2)));
}

}  // namespace
}  // namespace mcp
