#include "mcp/event_loops.hpp"

#include <algorithm>

namespace mcp {

EventLoops::EventLoops(unsigned count) {
  if (count == 0) count = std::max(1u, std::thread::hardware_concurrency());
  loops_.reserve(count);
  try {
    for (unsigned i = 0; i < count; ++i) {
      auto loop = std::make_unique<Loop>();
      loop->thread = std::thread([io = &loop->io] { io->run(); });
      loops_.push_back(std::move(loop));
    }
  } catch (...) {
    for (auto& loop : loops_) {
      loop->io.stop();
      loop->thread.join();
    }
    throw;
  }
}

EventLoops::~EventLoops() {
  for (auto& loop : loops_) {
    loop->work.reset();
    loop->io.stop();
  }
  for (auto& loop : loops_) loop->thread.join();
}

std::vector<boost::asio::any_io_executor> EventLoops::executors() {
  std::vector<boost::asio::any_io_executor> out;
  out.reserve(loops_.size());
  for (auto& loop : loops_) out.emplace_back(loop->io.get_executor());
  return out;
}

}  // namespace mcp
