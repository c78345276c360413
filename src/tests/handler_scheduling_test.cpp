// OntologyServerHandler under a framework transport: tool calls run off the loop that reads requests, take their
// turns in arrival order (reads together, an edit alone), and a call whose time-out strikes while it waits for its
// turn is withdrawn and never carried out. An edit that waits for another process's lock on its file lets the calls
// behind it go first.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "handler/ontology_server_handler.hpp"
#include "mcp/dispatcher.hpp"
#include "mcp/event_loops.hpp"
#include "mcp/stdio_server.hpp"
#include "test_support.hpp"
#include "tools/functions.hpp"
#include "util/files.hpp"

namespace tavoro {
namespace {

using namespace std::chrono_literals;
using tavoro::testing::ScratchDir;

mcp::Request tool_request(int id, const char* tool, mcp::Json arguments) {
  return mcp::Request{id, "tools/call", mcp::Json{{"name", tool}, {"arguments", std::move(arguments)}}};
}

// Reads one line from `fd` (blocking).
std::string read_line(int fd) {
  std::string line;
  char c;
  while (::read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
  return line;
}

TEST(HandlerScheduling, PingOverStdioIsAnsweredWhileAToolCallComputes) {
  ScratchDir dir;
  // Large enough that loading it keeps a thread busy for far longer than a ping takes.
  const auto path = dir / "large.ofn";
  {
    std::ofstream out(path);
    out << "Ontology(<http://e/o>\n";
    for (int i = 0; i < 200'000; ++i) out << "SubClassOf(<http://e/C" << i << "> <http://e/C" << i + 1 << ">)\n";
    out << ")\n";
  }
  mcp::EventLoops loops(2);  // the transport's loop, the store's loop
  ToolPlacement placement;
  placement.store_calls = loops.executors()[1];
  auto handler = std::make_shared<OntologyServerHandler>(new_shared_manager(), placement);

  int input[2], output[2];
  ASSERT_EQ(::pipe(input), 0);
  ASSERT_EQ(::pipe(output), 0);
  mcp::StdioServerOptions options;
  options.input_fd = input[0];
  options.output_fd = output[1];
  auto run = boost::asio::co_spawn(loops.executors()[0],
                                   mcp::run_stdio_server(mcp::InitializeResult{}, handler, options),
                                   boost::asio::use_future);
  mcp::Json call = {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"},
                    {"params", {{"name", "find_axioms"}, {"arguments", {{"owl_file_path", path.string()},
                                                                        {"pattern", "<http://e/C199999>"}}}}}};
  std::string lines = call.dump() + "\n" + R"({"jsonrpc":"2.0","id":2,"method":"ping"})" + "\n";
  ASSERT_EQ(::write(input[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));

  auto first = mcp::Json::parse(read_line(output[0]));
  auto second = mcp::Json::parse(read_line(output[0]));
  ASSERT_EQ(first["id"], 2) << "the ping waited for the tool call";
  EXPECT_EQ(first["result"], mcp::Json::object());
  EXPECT_EQ(second["id"], 1);
  EXPECT_EQ(second["result"]["content"].size(), 2u) << second.dump();  // C199998 -> C199999 -> C200000

  ::close(input[1]);
  ASSERT_EQ(run.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(run.get().has_value());
  for (int fd : {input[0], output[0], output[1]}) ::close(fd);
}

TEST(HandlerScheduling, TimeOutWithdrawsAQueuedCallButWaitsForARunningOne) {
  ScratchDir dir;
  const std::string path = (dir / "edited.ofn").string();
  auto manager = new_shared_manager();
  auto handler = std::make_shared<OntologyServerHandler>(manager);
  auto dispatcher = std::make_shared<const mcp::Dispatcher>(mcp::InitializeResult{}, handler);
  auto session = std::make_shared<mcp::ProtocolSession>();
  auto add = [&](int id, const char* iri) {
    std::string axiom = std::string("Declaration(Class(<") + iri + ">))";
    return tool_request(id, "add_axiom", {{"owl_file_path", path}, {"axiom_str", axiom}});
  };

  // The store is busy (a watcher reload, say): the first call takes its turn and waits for the store, the second
  // waits for its turn behind the first.
  manager->mutex.lock_blocking();
  boost::asio::io_context io;
  auto first = boost::asio::co_spawn(io, mcp::answer_within(dispatcher, add(1, "http://e/First"), session, 50ms),
                                     boost::asio::use_future);
  auto second = boost::asio::co_spawn(io, mcp::answer_within(dispatcher, add(2, "http://e/Second"), session, 50ms),
                                      boost::asio::use_future);
  std::thread runner([&] { io.run(); });

  ASSERT_EQ(second.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(second.get().dump(), R"({"jsonrpc":"2.0","id":2,"error":{"code":-32001,"message":"Request timed out"}})");
  // The first call is under way: it is answered when it ends, not by its time-out.
  EXPECT_EQ(first.wait_for(200ms), std::future_status::timeout);
  manager->mutex.unlock();
  ASSERT_EQ(first.wait_for(5s), std::future_status::ready);
  auto answered = first.get();
  EXPECT_EQ(answered["result"]["content"][0]["text"], "Successfully added 1 axiom(s)") << answered.dump();
  runner.join();

  auto found = tavoro::testing::run_sync(
      handler->call_tool({"find_axioms", mcp::Json{{"owl_file_path", path}, {"pattern", "http://e/"}}}));
  ASSERT_TRUE(found);
  std::string text = mcp::Json(*found).dump();
  EXPECT_NE(text.find("First"), std::string::npos) << text;
  EXPECT_EQ(text.find("Second"), std::string::npos) << "the withdrawn call was carried out: " << text;
}

// A query waits for the store like any other call: its time-out withdraws it while it waits, and it is never
// carried out (the file it names is never loaded).
TEST(HandlerScheduling, TimeOutWithdrawsAQueuedQuery) {
  ScratchDir dir;
  const auto path = dir / "queried.ofn";
  {
    std::ofstream out(path);
    out << "Ontology(<http://e/o>\nDeclaration(Class(<http://e/A>))\n)\n";
  }
  auto manager = new_shared_manager();
  auto handler = std::make_shared<OntologyServerHandler>(manager);
  auto dispatcher = std::make_shared<const mcp::Dispatcher>(mcp::InitializeResult{}, handler);
  auto session = std::make_shared<mcp::ProtocolSession>();
  auto query = [&](int id) {
    return tool_request(id, "sparql_query",
                        {{"owl_file_paths", {path.string()}}, {"query", "SELECT ?c WHERE { ?c a ?t }"}});
  };

  manager->mutex.lock_blocking();
  boost::asio::io_context io;
  auto queued = boost::asio::co_spawn(io, mcp::answer_within(dispatcher, query(1), session, 50ms),
                                      boost::asio::use_future);
  std::thread runner([&] { io.run(); });
  ASSERT_EQ(queued.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(queued.get().dump(), R"({"jsonrpc":"2.0","id":1,"error":{"code":-32001,"message":"Request timed out"}})");
  manager->mutex.unlock();
  runner.join();
  EXPECT_TRUE(manager->manager.keys().empty()) << "the withdrawn query was carried out";
}

// An edit whose file another process holds locked gives its turn back while it waits: the read and the edit of
// another file that arrive after it are answered meanwhile, and the waiting edit goes through once the lock is free.
TEST(HandlerScheduling, EditWaitingForAnotherProcessLetsLaterCallsGoFirst) {
  ScratchDir dir;
  const std::string busy = (dir / "busy.ofn").string();
  const std::string other = (dir / "other.ofn").string();
  for (const auto& path : {busy, other}) {
    std::ofstream out(path);
    out << "Ontology(<http://e/o>\nDeclaration(Class(<http://e/Old>))\n)\n";
  }
  auto handler = std::make_shared<OntologyServerHandler>(new_shared_manager());
  auto dispatcher = std::make_shared<const mcp::Dispatcher>(mcp::InitializeResult{}, handler);
  auto session = std::make_shared<mcp::ProtocolSession>();
  auto add = [](int id, const std::string& path, const char* iri) {
    std::string axiom = std::string("Declaration(Class(<") + iri + ">))";
    return tool_request(id, "add_axiom", {{"owl_file_path", path}, {"axiom_str", axiom}});
  };
  // Another open file description contends for the lock as another process would.
  auto held = FileLock::acquire(busy, 10ms);
  ASSERT_TRUE(held && held->held());

  boost::asio::io_context io;
  auto answer = [&](mcp::Request request) {
    return boost::asio::co_spawn(io, mcp::answer_within(dispatcher, std::move(request), session, 20s),
                                 boost::asio::use_future);
  };
  auto waiting = answer(add(1, busy, "http://e/Waited"));
  auto read = answer(tool_request(2, "find_axioms", {{"owl_file_path", other}, {"pattern", "http://e/"}}));
  auto edit = answer(add(3, other, "http://e/Overtook"));
  std::thread runner([&] { io.run(); });

  ASSERT_EQ(read.wait_for(10s), std::future_status::ready) << "the read waited for the blocked edit";
  EXPECT_NE(read.get()["result"]["content"].dump().find("Old"), std::string::npos);
  ASSERT_EQ(edit.wait_for(10s), std::future_status::ready) << "the edit of another file waited for the blocked one";
  EXPECT_EQ(edit.get()["result"]["content"][0]["text"], "Successfully added 1 axiom(s)");
  EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout) << "the edit did not wait for the file's lock";
  *held = FileLock();
  ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
  auto waited = waiting.get();
  EXPECT_EQ(waited["result"]["content"][0]["text"], "Successfully added 1 axiom(s)") << waited.dump();
  runner.join();

  auto found = tavoro::testing::run_sync(
      handler->call_tool({"find_axioms", mcp::Json{{"owl_file_path", busy}, {"pattern", "Waited"}}}));
  ASSERT_TRUE(found);
  EXPECT_NE(mcp::Json(*found).dump().find("Declaration(Class(<http://e/Waited>))"), std::string::npos);
}

// Edits of one file that all arrive while another process holds its lock are carried out in their order once it is
// free: each removal finds the class that the addition before it made.
TEST(HandlerScheduling, EditsOfALockedFileKeepTheirOrder) {
  ScratchDir dir;
  const std::string path = (dir / "busy.ofn").string();
  {
    std::ofstream out(path);
    out << "Ontology(<http://e/o>)\n";
  }
  auto handler = std::make_shared<OntologyServerHandler>(new_shared_manager());
  auto dispatcher = std::make_shared<const mcp::Dispatcher>(mcp::InitializeResult{}, handler);
  auto session = std::make_shared<mcp::ProtocolSession>();
  struct Step {
    const char* tool;
    const char* axiom;
    const char* answer;
  };
  const std::vector<Step> steps = {
      {"add_axiom", "Declaration(Class(<http://e/A>))", "Successfully added 1 axiom(s)"},
      {"remove_axiom", "Declaration(Class(<http://e/A>))", "Successfully removed 1 axiom(s)"},
      {"add_axiom", "Declaration(Class(<http://e/B>))", "Successfully added 1 axiom(s)"},
      {"remove_axiom", "Declaration(Class(<http://e/B>))", "Successfully removed 1 axiom(s)"},
      {"add_axiom", "Declaration(Class(<http://e/Last>))", "Successfully added 1 axiom(s)"},
  };
  auto held = FileLock::acquire(path, 10ms);
  ASSERT_TRUE(held && held->held());

  boost::asio::io_context io;
  auto work = boost::asio::make_work_guard(io);
  std::thread runner([&] { io.run(); });
  // Sent a few milliseconds apart, as a client would: each edit then tries the file at its own moments, and the
  // first to try after the lock is freed need not be the first that came.
  std::vector<std::future<mcp::Json>> answers;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    auto request = tool_request(static_cast<int>(i), steps[i].tool,
                                {{"owl_file_path", path}, {"axiom_str", steps[i].axiom}});
    answers.push_back(boost::asio::co_spawn(io, mcp::answer_within(dispatcher, std::move(request), session, 20s),
                                            boost::asio::use_future));
    std::this_thread::sleep_for(7ms);
  }
  std::this_thread::sleep_for(100ms);
  *held = FileLock();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    ASSERT_EQ(answers[i].wait_for(10s), std::future_status::ready) << i;
    auto answer = answers[i].get();
    EXPECT_EQ(answer["result"]["content"][0]["text"], steps[i].answer) << i << ": " << answer.dump();
  }
  work.reset();
  runner.join();
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("http://e/A>"), std::string::npos) << text;
  EXPECT_NE(text.find("Declaration(Class(<http://e/Last>))"), std::string::npos) << text;
}

// A transport whose thread serves nothing else meanwhile keeps the call on that thread; any other caller hands it to
// the store's executor (here one that runs only when the test says so).
TEST(HandlerScheduling, CallStaysOnACallerThreadThatIsFree) {
  ScratchDir dir;
  const std::string path = (dir / "kept.ofn").string();
  {
    std::ofstream out(path);
    out << "Ontology(<http://e/o>\nDeclaration(Class(<http://e/Kept>))\n)\n";
  }
  boost::asio::io_context parked;
  ToolPlacement placement;
  placement.store_calls = parked.get_executor();
  auto handler = std::make_shared<OntologyServerHandler>(new_shared_manager(), placement);
  auto dispatcher = std::make_shared<const mcp::Dispatcher>(mcp::InitializeResult{}, handler);
  auto session = std::make_shared<mcp::ProtocolSession>();
  auto find = tool_request(1, "find_axioms", {{"owl_file_path", path}, {"pattern", "Kept"}});

  for (bool free : {true, false}) {
    boost::asio::io_context io;
    auto answer = boost::asio::co_spawn(io, mcp::answer_within(dispatcher, find, session, 10s, free),
                                        boost::asio::use_future);
    io.run_for(200ms);
    if (!free) {
      EXPECT_EQ(answer.wait_for(0s), std::future_status::timeout) << "the call did not go to the store's executor";
      parked.restart();
      parked.run();
      io.run_for(200ms);
    }
    ASSERT_EQ(answer.wait_for(0s), std::future_status::ready);
    EXPECT_NE(answer.get().dump().find("Declaration(Class(<http://e/Kept>))"), std::string::npos);
  }
}

// Reads beside each other share their turn, but never across an edit: the read before the edit does not see it, the
// read after it does, though all three arrive while the store is busy.
TEST(HandlerScheduling, ReadsAndEditsKeepTheirArrivalOrder) {
  ScratchDir dir;
  const std::string path = (dir / "ordered.ofn").string();
  {
    std::ofstream out(path);
    out << "Ontology(<http://e/o>\nDeclaration(Class(<http://e/Old>))\n)\n";
  }
  auto manager = new_shared_manager();
  auto handler = std::make_shared<OntologyServerHandler>(manager);
  auto dispatcher = std::make_shared<const mcp::Dispatcher>(mcp::InitializeResult{}, handler);
  auto session = std::make_shared<mcp::ProtocolSession>();
  auto find = [&](int id) {
    return tool_request(id, "find_axioms", {{"owl_file_path", path}, {"pattern", "http://e/"}});
  };
  auto add = tool_request(3, "add_axiom",
                          {{"owl_file_path", path}, {"axiom_str", "Declaration(Class(<http://e/New>))"}});
  ASSERT_TRUE(tavoro::testing::run_sync(handler->call_tool({"find_axioms", find(0).params["arguments"]})));  // loads it

  manager->mutex.lock_blocking();
  boost::asio::io_context io;
  auto answer = [&](mcp::Request request) {
    return boost::asio::co_spawn(io, mcp::answer_within(dispatcher, std::move(request), session, 10s),
                                 boost::asio::use_future);
  };
  auto before_1 = answer(find(1));
  auto before_2 = answer(find(2));
  auto edit = answer(add);
  auto after = answer(find(4));
  std::thread runner([&] { io.run(); });
  std::this_thread::sleep_for(50ms);
  manager->mutex.unlock();
  runner.join();

  auto texts = [](std::future<mcp::Json>& f) { return f.get()["result"]["content"].dump(); };
  for (auto* read : {&before_1, &before_2}) EXPECT_EQ(texts(*read).find("New"), std::string::npos);
  EXPECT_EQ(edit.get()["result"]["content"][0]["text"], "Successfully added 1 axiom(s)");
  EXPECT_NE(texts(after).find("New"), std::string::npos);
}

// Reads of a loaded file run side by side on a pool; the first ones also make the entry's renderings and label
// index at once, and every one must see them whole.
TEST(HandlerScheduling, ReadsSideBySideAgree) {
  ScratchDir dir;
  const auto path = dir / "pizza.fss.owl";
  std::filesystem::copy_file(tavoro::testing::corpus("ontologies/pizza.fss.owl"), path);
  auto manager = new_shared_manager();
  // Loaded, but nothing rendered yet.
  ASSERT_TRUE(tavoro::testing::run_sync(
      run_ontology_metadata(manager, OntologyMetadata{path.string()})));

  boost::asio::thread_pool pool(8);
  std::vector<std::future<ToolResult>> answers;
  for (int i = 0; i < 64; ++i) {
    FindAxioms args{path.string(), "Margherita", 1000, i % 2 == 0, std::nullopt};
    answers.push_back(boost::asio::co_spawn(pool, run_find_axioms(manager, std::move(args)), boost::asio::use_future));
  }
  std::vector<std::string> texts;
  for (auto& answer : answers) {
    auto result = answer.get();
    ASSERT_TRUE(result);
    texts.push_back(mcp::Json(*result).dump());
  }
  pool.join();
  ASSERT_NE(texts[0].find("Margherita"), std::string::npos);
  for (std::size_t i = 2; i < texts.size(); ++i) EXPECT_EQ(texts[i], texts[i % 2]) << i;
}

// A query runs on the warm thread while that one is free; one that comes while it is busy runs on the pool at once
// instead of waiting behind it, and the next after the warm thread is done goes to it again.
TEST(HandlerScheduling, QueryRunsOnTheWarmThreadWhileItIsFree) {
  ScratchDir dir;
  const std::string path = (dir / "warm.ofn").string();
  {
    std::ofstream out(path);
    out << "Ontology(<http://e/o>\nDeclaration(Class(<http://e/Warm>))\n)\n";
  }
  boost::asio::io_context warm;  // runs only when the test says so
  boost::asio::thread_pool pool(1);
  ToolPlacement placement;
  placement.warm_queries = warm.get_executor();
  placement.queries = pool.get_executor();
  auto handler = std::make_shared<OntologyServerHandler>(new_shared_manager(), placement);
  const mcp::Json arguments = {{"owl_file_paths", {path}},
                               {"query", "SELECT ?c WHERE { ?c a <http://www.w3.org/2002/07/owl#Class> }"}};
  boost::asio::io_context callers;
  auto caller_work = boost::asio::make_work_guard(callers);
  std::thread caller_thread([&] { callers.run(); });
  auto query = [&] {
    return boost::asio::co_spawn(callers, handler->call_tool({"sparql_query", arguments}), boost::asio::use_future);
  };
  auto answered = [](auto& answer) {
    if (answer.wait_for(10s) != std::future_status::ready) return false;
    auto result = answer.get();
    return result && mcp::Json(*result).dump().find("http://e/Warm") != std::string::npos;
  };

  auto first = query();
  auto second = query();
  EXPECT_TRUE(answered(second)) << "the second query waited for the busy warm thread";
  EXPECT_EQ(first.wait_for(0s), std::future_status::timeout) << "the first query did not go to the warm thread";
  warm.run();
  EXPECT_TRUE(answered(first));

  auto third = query();
  EXPECT_EQ(third.wait_for(200ms), std::future_status::timeout) << "the warm thread stayed taken";
  warm.restart();
  warm.run();
  EXPECT_TRUE(answered(third));

  caller_work.reset();
  caller_thread.join();
  pool.join();
}

}  // namespace
}  // namespace tavoro
