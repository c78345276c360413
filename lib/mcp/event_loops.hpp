// EventLoops: a fixed set of event loops, each an io_context run by a thread of its own.
//
// Work placed on one loop stays on that loop's thread: a connection's reads, its handler and its writes then
// follow each other without a hand-off between threads, which on a shared multi-thread io_context costs a
// thread wake-up per step. Spread independent streams of work (connections) over the loops to use the cores.
#pragma once

#include <memory>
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

}  // namespace mcp
