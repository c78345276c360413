/*
 * Three checks on AsyncMutex. The first is arrival-order handoff on a single io_context. The
 * second is exclusion on a four-thread pool while the holder is suspended on a timer. The third is
 * lock_blocking from a plain thread.
 */
#include "runtime/async_mutex.hpp"

#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <gtest/gtest.h>

namespace tavoro {
namespace {

namespace asio = boost::asio;

TEST(AsyncMutex, WaitersAreServedInArrivalOrder) {
  asio::io_context io;
  AsyncMutex mutex;
  std::vector<int> order;
  // The main thread holds the lock, so every task has to queue.
  ASSERT_TRUE(mutex.try_lock());
  for (int i = 0; i < 8; ++i) {
    asio::co_spawn(
        io,
        [&, i]() -> asio::awaitable<void> {
          co_await mutex.lock();
          order.push_back(i);
          mutex.unlock();
        },
        asio::detached);
    // poll runs only ready work and does not block, so each task reaches lock() and queues before
    // the next is spawned, which fixes the arrival order.
    io.poll();  // let task i queue up before task i+1 starts
  }
  EXPECT_TRUE(order.empty());
  // This unlock hands the lock to task 0, and each task's own unlock then hands it to the next.
  mutex.unlock();
  io.run();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  // After the last unlock finds no waiters, the lock is free again.
  EXPECT_TRUE(mutex.try_lock());
}

TEST(AsyncMutex, ExcludesAcrossThreads) {
  asio::thread_pool pool(4);
  AsyncMutex mutex;
  int inside = 0, max_inside = 0, total = 0;
  std::atomic<int> done{0};
  for (int i = 0; i < 64; ++i) {
    asio::co_spawn(
        pool,
        [&]() -> asio::awaitable<void> {
          co_await mutex.lock();
          max_inside = std::max(max_inside, ++inside);
          // The holder suspends on a timer, so other pool threads run meanwhile. Any lapse in
          // exclusion would raise max_inside above 1.
          asio::steady_timer t(co_await asio::this_coro::executor, std::chrono::microseconds(50));
          co_await t.async_wait(asio::use_awaitable);
          ++total;
          --inside;
          mutex.unlock();
          ++done;
        },
        asio::detached);
  }
  // join returns only after all spawned work has finished.
  pool.join();
  EXPECT_EQ(done.load(), 64);
  EXPECT_EQ(total, 64);
  EXPECT_EQ(max_inside, 1);
}

TEST(AsyncMutex, BlockingLockWaitsForTheHolder) {
  AsyncMutex mutex;
  ASSERT_TRUE(mutex.try_lock());
  std::atomic<bool> got{false};
  std::thread t([&] {
    mutex.lock_blocking();
    got = true;
    mutex.unlock();
  });
  // The pause gives the thread time to block in lock_blocking while the main thread still holds
  // the lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(got.load());
  mutex.unlock();
  t.join();
  EXPECT_TRUE(got.load());
}

}  // namespace
}  // namespace tavoro
