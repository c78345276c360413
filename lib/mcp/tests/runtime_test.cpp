#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_future.hpp>

#include "mcp/event_loops.hpp"
#include "mcp/runtime.hpp"

namespace mcp {
namespace {

using namespace std::chrono_literals;

TEST(McpRuntime, RunToCompletionReturnsWhileSpawnedLoopsGoOn) {
  auto runtime = build_multi_thread_runtime(4);
  std::atomic<int> ticks{0};
  auto main_task = [&]() -> Task<int> {
    auto executor = co_await boost::asio::this_coro::executor;
    // A poller that never ends by itself must not keep the run from returning.
    // Coroutine lambdas take what they use as parameters: captures would dangle once the lambda is gone.
    spawn_task(executor, [](std::atomic<int>& count) -> Task<void> {
      for (;;) {
        ++count;
        co_await sleep_for(1ms);
      }
    }(ticks));
    co_await sleep_for(30ms);
    co_return 42;
  };
  EXPECT_EQ(run_to_completion(*runtime, main_task()), 42);
  EXPECT_GT(ticks.load(), 0);
}

TEST(McpRuntime, TasksRunOnSeveralThreads) {
  auto runtime = build_multi_thread_runtime(4);
  std::mutex mutex;
  std::set<std::thread::id> seen;
  auto main_task = [&]() -> Task<void> {
    auto executor = co_await boost::asio::this_coro::executor;
    std::atomic<int> done{0};
    for (int i = 0; i < 64; ++i) {
      spawn_task(executor, [](std::mutex& m, std::set<std::thread::id>& ids, std::atomic<int>& count) -> Task<void> {
        {
          std::lock_guard lock(m);
          ids.insert(std::this_thread::get_id());
        }
        std::this_thread::sleep_for(2ms);  // blocks its thread, so the others take the rest
        ++count;
        co_return;
      }(mutex, seen, done));
    }
    while (done.load() < 64) co_await sleep_for(1ms);
  };
  run_to_completion(*runtime, main_task());
  EXPECT_GT(seen.size(), 1u);
}

TEST(McpRuntime, ExceptionsReachTheCaller) {
  auto runtime = build_multi_thread_runtime(2);
  auto failing = []() -> Task<int> {
    co_await sleep_for(1ms);
    throw std::runtime_error("failed");
  };
  EXPECT_THROW(run_to_completion(*runtime, failing()), std::runtime_error);
  // The runtime can run again afterwards.
  auto fine = []() -> Task<int> { co_return 1; };
  EXPECT_EQ(run_to_completion(*runtime, fine()), 1);
}

std::thread::id thread_of(const boost::asio::any_io_executor& executor) {
  return boost::asio::post(executor, boost::asio::use_future([] { return std::this_thread::get_id(); })).get();
}

TEST(McpEventLoops, EachLoopKeepsItsWorkOnOneThreadOfItsOwn) {
  EventLoops loops(3);
  auto executors = loops.executors();
  ASSERT_EQ(executors.size(), 3u);
  std::set<std::thread::id> threads;
  for (const auto& executor : executors) {
    const auto first = thread_of(executor);
    EXPECT_EQ(thread_of(executor), first);
    EXPECT_NE(first, std::this_thread::get_id());
    threads.insert(first);
  }
  EXPECT_EQ(threads.size(), 3u);
  EXPECT_GE(EventLoops().executors().size(), 1u);  // one per hardware thread
}

TEST(McpEventLoops, EndWithoutWaitingForPendingTimers) {
  auto started = std::chrono::steady_clock::now();
  {
    EventLoops loops(2);
    auto timer = std::make_shared<boost::asio::steady_timer>(loops.executors()[0], std::chrono::hours(1));
    timer->async_wait([timer](boost::system::error_code) {});
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

// Leases held at once have loops of their own; an ended lease's loop goes to the next one, and none is lent beyond
// the limit.
TEST(McpLoopPool, LendsEachLoopToOneHolderAtATime) {
  LoopPool pool(2);
  auto first = pool.lease();
  auto second = pool.lease();
  ASSERT_TRUE(first && second);
  const auto first_thread = thread_of(first->executor());
  EXPECT_NE(first_thread, thread_of(second->executor()));
  EXPECT_EQ(pool.lease(), nullptr);

  first.reset();
  auto third = pool.lease();
  ASSERT_TRUE(third);
  EXPECT_EQ(thread_of(third->executor()), first_thread);
  EXPECT_EQ(pool.started(), 2u);
}

// Work still queued when the pool ends may hold a lease; ending the pool drops both without waiting.
TEST(McpLoopPool, EndsWithLeasesStillHeldByQueuedWork) {
  auto started = std::chrono::steady_clock::now();
  {
    LoopPool pool(1);
    auto lease = pool.lease();
    ASSERT_TRUE(lease);
    auto timer = std::make_shared<boost::asio::steady_timer>(lease->executor(), std::chrono::hours(1));
    timer->async_wait([timer, lease](boost::system::error_code) {});
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

}  // namespace
}  // namespace mcp
