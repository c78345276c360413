/*
 * Checks AsyncSharedMutex from coroutines on an io_context and from plain threads. It covers four
 * behaviours: waiters are woken in arrival order, readers share the lock while a queued writer
 * holds back later readers, exclusive holders never overlap on a four-thread pool, and the
 * blocking lock waits for the holder. The single-threaded tests call io.poll after each spawn so
 * that each coroutine reaches its co_await and queues before the next one is spawned. The arrival
 * orders they assert rest on that step.
 */
#include "runtime/async_shared_mutex.hpp"

#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <gtest/gtest.h>

namespace tavoro {
namespace {

namespace asio = boost::asio;

// The test body holds the lock before any task starts, so all eight tasks queue behind it. Its
// single unlock must then pass the lock down the queue, with each task's unlock handing it to the
// next.
TEST(AsyncSharedMutex, WaitersAreServedInArrivalOrder) {
  asio::io_context io;
  AsyncSharedMutex mutex;
  std::vector<int> order;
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
    io.poll();  // let task i queue up before task i+1 starts
  }
  // No task can have entered while the test body still holds the lock it took with try_lock.
  EXPECT_TRUE(order.empty());
  mutex.unlock();
  // run returns only once every queued task has taken, recorded and released the lock in turn.
  io.run();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  // try_lock succeeding shows that the last task's unlock left the mutex free.
  EXPECT_TRUE(mutex.try_lock());
}

// Readers share the lock; a writer waits for the readers before it, and a reader after a waiting writer waits for
// that writer rather than joining the readers in front.
TEST(AsyncSharedMutex, ReadersShareAndNobodyOvertakesAWaitingWriter) {
  asio::io_context io;
  auto keep_polling = asio::make_work_guard(io);  // a task that ends must not stop the context
  AsyncSharedMutex mutex;
  std::vector<std::string> holders;
  // Each coroutine spawned here takes the lock in the given mode and records its name, but never
  // releases it, so the test body does every unlock and steps through the hand-offs itself.
  auto take = [&](std::string name, bool shared) {
    asio::co_spawn(
        io,
        [](AsyncSharedMutex& m, std::vector<std::string>& h, std::string n, bool s) -> asio::awaitable<void> {
          if (s) {
            co_await m.lock_shared();
          } else {
            co_await m.lock();
          }
          h.push_back(n);
        }(mutex, holders, std::move(name), shared),
        asio::detached);
    io.poll();  // each queues up before the next arrives
  };
  take("read 1", true);
  take("read 2", true);
  // Both readers enter at once because shared holders do not exclude each other.
  EXPECT_EQ(holders, (std::vector<std::string>{"read 1", "read 2"}));
  take("write", false);
  take("read 3", true);
  take("read 4", true);
  // With the writer queued, the two later readers stay waiting even though only readers hold the
  // lock.
  EXPECT_EQ(holders.size(), 2u);
  EXPECT_FALSE(mutex.try_lock_shared()) << "a new reader went past the waiting writer";

  // Releasing one of the two readers still leaves a reader inside, so the writer must keep
  // waiting.
  mutex.unlock_shared();
  io.poll();
  EXPECT_EQ(holders.size(), 2u) << "the writer went in beside a reader";
  mutex.unlock_shared();
  io.poll();
  // The last reader's release hands the lock to the writer, the first waiter in the queue.
  EXPECT_EQ(holders, (std::vector<std::string>{"read 1", "read 2", "write"}));
  mutex.unlock();
  io.poll();
  // The writer's release admits both queued readers together, since they stand next to each other
  // in the queue.
  EXPECT_EQ(holders, (std::vector<std::string>{"read 1", "read 2", "write", "read 3", "read 4"}));
  EXPECT_FALSE(mutex.try_lock());
  mutex.unlock_shared();
  mutex.unlock_shared();
  EXPECT_FALSE(mutex.is_locked());
  EXPECT_TRUE(mutex.try_lock());
}

// Sixty-four tasks on four threads each hold the lock across a timer wait. The wait suspends the
// holder and lets the other tasks run and try to enter, and max_inside records the most that were
// ever inside at once.
TEST(AsyncSharedMutex, ExcludesAcrossThreads) {
  asio::thread_pool pool(4);
  AsyncSharedMutex mutex;
  int inside = 0, max_inside = 0, total = 0;
  std::atomic<int> done{0};
  for (int i = 0; i < 64; ++i) {
    asio::co_spawn(
        pool,
        [&]() -> asio::awaitable<void> {
          co_await mutex.lock();
          max_inside = std::max(max_inside, ++inside);
          asio::steady_timer t(co_await asio::this_coro::executor, std::chrono::microseconds(50));
          co_await t.async_wait(asio::use_awaitable);
          ++total;
          --inside;
          mutex.unlock();
          ++done;
        },
        asio::detached);
  }
  // join returns once the pool has no more work, which is after every task has finished.
  pool.join();
  EXPECT_EQ(done.load(), 64);
  EXPECT_EQ(total, 64);
  EXPECT_EQ(max_inside, 1);
}

TEST(AsyncSharedMutex, BlockingLockWaitsForTheHolder) {
  AsyncSharedMutex mutex;
  ASSERT_TRUE(mutex.try_lock());
  std::atomic<bool> got{false};
  std::thread t([&] {
    mutex.lock_blocking();
    got = true;
    mutex.unlock();
  });
  // The sleep gives the thread time to reach lock_blocking; got still being false shows that it
  // did not get past the held lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(got.load());
  mutex.unlock();
  t.join();
  EXPECT_TRUE(got.load());
}

}  // namespace
}  // namespace tavoro
