// EventLoops: a fixed set of event loops, each an io_context run by a thread of its own. LoopPool: loops lent out
// one per stream of work, each for as long as that stream lives.
//
// Work placed on one loop stays on that loop's thread: a connection's reads, its handler and its writes then
// follow each other without a hand-off between threads, which on a shared multi-thread io_context costs a
// thread wake-up per step. Spread independent streams of work (connections) over the loops to use the cores.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

namespace mcp {

class EventLoops {
 public:
  // `count` 0 means one loop per hardware thread. Throws std::system_error when a thread cannot be started.
  explicit EventLoops(unsigned count = 0);
  EventLoops(const EventLoops&) = delete;
  EventLoops& operator=(const EventLoops&) = delete;
  // Stops every loop (work still queued is dropped) and joins the threads. Not from a loop's own thread.
  ~EventLoops();

  std::vector<boost::asio::any_io_executor> executors();

 private:
  struct Loop {
    boost::asio::io_context io{1};
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{io.get_executor()};
    std::thread thread;
  };
  std::vector<std::unique_ptr<Loop>> loops_;
};

// Loops lent out one at a time: a stream of work (a connection) that holds a lease has its loop's thread to itself,
// so work it does on that thread holds up nothing else. A loop is started on first need and taken back when its
// lease ends, for the next stream; at most `limit` are out at once.
class LoopPool {
 public:
  explicit LoopPool(std::size_t limit) : limit_(limit) {}
  LoopPool(const LoopPool&) = delete;
  LoopPool& operator=(const LoopPool&) = delete;
  // Stops every loop and joins the threads, like ~EventLoops. Outlives every lease.
  ~LoopPool();

  class Lease {
   public:
    Lease(LoopPool& pool, std::size_t index, boost::asio::any_io_executor executor)
        : pool_(&pool), index_(index), executor_(std::move(executor)) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() { pool_->give_back(index_); }
    const boost::asio::any_io_executor& executor() const { return executor_; }

   private:
    LoopPool* pool_;
    std::size_t index_;
    boost::asio::any_io_executor executor_;
  };

  // A loop nobody else holds, or nothing when `limit` are out (or a thread cannot be started).
  std::shared_ptr<Lease> lease();
  // How many loops have been started so far.
  std::size_t started();

 private:
  struct Loop {
    boost::asio::io_context io{1};
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{io.get_executor()};
    std::thread thread;
  };
  void give_back(std::size_t index);

  std::size_t limit_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Loop>> loops_;
  std::vector<std::size_t> idle_;
};

}  // namespace mcp
