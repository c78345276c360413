/*
 * Keeps a writer flag, a reader count and a queue of waiters, all read and changed only under m_.
 * Every release clears its own hold and then passes the lock to the front of the queue in arrival
 * order. Those grants are collected into a local list and resumed only after m_ is released. The
 * try_ calls refuse whenever anyone waits, so they never overtake the queue.
 */
#include "runtime/async_shared_mutex.hpp"

#include <condition_variable>

namespace tavoro {

bool AsyncSharedMutex::free_for(Mode mode) const {
  // A shared hold needs only that no writer holds the lock. An exclusive hold also needs zero
  // readers.
  return mode == Mode::shared ? !writer_ : !writer_ && readers_ == 0;
}

void AsyncSharedMutex::grant_waiters(Woken& woken) {
  // The loop stops at the first waiter that cannot enter, so nobody behind it gets in. For
  // example, with the queue [reader, reader, writer, reader] after a writer unlocks, readers_
  // becomes 2, and the writer and the last reader stay queued.
  while (!waiters_.empty() && free_for(waiters_.front()->mode)) {
    if (waiters_.front()->mode == Mode::shared) {
      ++readers_;
    } else {
      writer_ = true;
    }
    woken.push_back(std::move(waiters_.front()));
    waiters_.pop_front();
  }
}

bool AsyncSharedMutex::try_lock() {
  std::lock_guard guard(m_);
  // A free lock is still refused while the queue is non-empty.
  if (!waiters_.empty() || !free_for(Mode::exclusive)) return false;
  writer_ = true;
  return true;
}

bool AsyncSharedMutex::try_lock_shared() {
  std::lock_guard guard(m_);
  if (!waiters_.empty() || !free_for(Mode::shared)) return false;
  ++readers_;
  return true;
}

bool AsyncSharedMutex::is_locked() {
  std::lock_guard guard(m_);
  return writer_ || readers_ > 0;
}

void AsyncSharedMutex::unlock() {
  Woken woken;
  {
    std::lock_guard guard(m_);
    writer_ = false;
    grant_waiters(woken);
  }
  // Resuming happens outside m_, so a waiter that is resumed may call back into the mutex without
  // deadlock.
  for (auto& w : woken) w->resume();
}

void AsyncSharedMutex::unlock_shared() {
  Woken woken;
  {
    std::lock_guard guard(m_);
    // The caller must hold a shared turn, since readers_ is unsigned.
    --readers_;
    grant_waiters(woken);
  }
  for (auto& w : woken) w->resume();
}

void AsyncSharedMutex::lock_blocking() {
  struct State {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
  };
  // The queue owns the waiter and destroys it right after resume(); the state it signals outlives it.
  struct Signal final : Waiter {
    Signal() : Waiter(Mode::exclusive) {}
    std::shared_ptr<State> state;
    void resume() override {
      std::lock_guard g(state->m);
      state->done = true;
      state->cv.notify_one();
    }
  };
  auto state = std::make_shared<State>();
  Woken woken;
  {
    std::lock_guard guard(m_);
    auto signal = std::make_unique<Signal>();
    signal->state = state;
    waiters_.push_back(std::move(signal));
    // Queuing first and then granting lets the call take a free lock at once, but only if nobody
    // is ahead of it.
    grant_waiters(woken);
  }
  for (auto& w : woken) w->resume();
  // If the grant already happened above, done is true and the wait returns at once.
  std::unique_lock g(state->m);
  state->cv.wait(g, [&] { return state->done; });
}

}  // namespace tavoro
