// RequestTicket: what a request's time-out and its handler agree on, so that a time-out never reports as failed
// a call that goes on to be carried out.
//
// A request starts out waiting. A handler that queues its work (behind a lock, say) calls `start` once its turn
// has come and runs the work only when that succeeds. The time-out calls `withdraw`: a waiting request is then
// answered "Request timed out" at once and never starts; a started one is answered when it ends. A handler that
// never calls `start` is treated as waiting throughout (its late answer is dropped).
//
// `caller_thread_is_free` is set by a transport whose calling thread serves nothing else until this request is
// answered (a connection with a loop of its own, whose next request cannot come before this answer): a handler
// may then do the work right there instead of handing it to another thread.
#pragma once

#include <atomic>

namespace mcp {

class RequestTicket {
 public:
  // True when the work may run: the request had not been withdrawn. Once started it cannot be withdrawn.
  bool start() { return move(waiting, started); }
  // True when the request is withdrawn now or was already; false once it has started.
  bool withdraw() { return move(waiting, withdrawn) || state_.load() == withdrawn; }

  bool caller_thread_is_free = false;

 private:
  enum State { waiting, started, withdrawn };
  bool move(State from, State to) { return state_.compare_exchange_strong(from, to); }
  std::atomic<State> state_{waiting};
};

}  // namespace mcp
