// The multi-thread runtime the servers run on: one io_context served by a pool of threads.
//
// Handler operations and every task of the servers are coroutines on this io_context; they may resume on any
// of its threads, so state shared between them needs a lock (an asynchronous one when it is held across a
// suspension). Connections of the HTTP server each run on a strand of their own.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "mcp/handler.hpp"

namespace mcp {

class Runtime {
 public:
  explicit Runtime(unsigned threads) : threads_(threads == 0 ? 1 : threads), io_(static_cast<int>(threads_)) {}
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  boost::asio::any_io_executor executor() { return io_.get_executor(); }
  boost::asio::io_context& context() { return io_; }
  unsigned threads() const { return threads_; }

 private:
  unsigned threads_;
  boost::asio::io_context io_;
};

// `threads` 0 means one per hardware thread.
inline std::unique_ptr<Runtime> build_multi_thread_runtime(unsigned threads = 0) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  return std::make_unique<Runtime>(threads);
}

// Runs `task` on the runtime, serving the io_context on all of the runtime's threads (the calling one included),
// and returns the task's value once it ends. Tasks still running then (spawned loops such as a poller) are
// stopped where they are. An exception leaving `task` is rethrown here.
template <typename T>
T run_to_completion(Runtime& runtime, Task<T> task) {
  auto& io = runtime.context();
  std::optional<T> value;
  std::exception_ptr failure;
  boost::asio::co_spawn(io, std::move(task), [&](std::exception_ptr e, T v) {
    failure = e;
    if (!e) value.emplace(std::move(v));
    io.stop();
  });
  std::vector<std::thread> pool;
  for (unsigned i = 1; i < runtime.threads(); ++i) pool.emplace_back([&io] { io.run(); });
  io.run();
  for (auto& t : pool) t.join();
  io.restart();
  if (failure) std::rethrow_exception(failure);
  return std::move(*value);
}

inline void run_to_completion(Runtime& runtime, Task<void> task) {
  auto with_value = [](Task<void> inner) -> Task<bool> {
    co_await std::move(inner);
    co_return true;
  };
  run_to_completion(runtime, with_value(std::move(task)));
}

// Starts `task` beside the caller; nobody waits for it. An exception leaving it ends only that task.
// The task is queued rather than started inline, so a task that computes for long before its first
// suspension does not hold up the caller.
inline void spawn_task(boost::asio::any_io_executor executor, Task<void> task) {
  boost::asio::post(executor, [executor, task = std::move(task)]() mutable {
    boost::asio::co_spawn(executor, std::move(task), [](std::exception_ptr) {});
  });
}

// Suspends the calling coroutine for `duration` (the other tasks go on).
template <typename Duration>
Task<void> sleep_for(Duration duration) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, duration);
  co_await timer.async_wait(boost::asio::use_awaitable);
}

}  // namespace mcp
