#include "runtime/async_mutex.hpp"

#include <condition_variable>

namespace tavoro {

bool AsyncMutex::try_lock() {
  std::lock_guard guard(m_);
  if (locked_) return false;
  locked_ = true;
  return true;
}

bool AsyncMutex::is_locked() {
  std::lock_guard guard(m_);
  return locked_;
}

void AsyncMutex::unlock() {
  std::unique_ptr<Waiter> next;
  {
    std::lock_guard guard(m_);
    if (waiters_.empty()) {
      locked_ = false;
      return;
    }
    // Ownership passes to the first waiter; the mutex stays locked.
    next = std::move(waiters_.front());
    waiters_.pop_front();
  }
  next->resume();
}

void AsyncMutex::lock_blocking() {
  struct State {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
  };
  // The queue owns the waiter and destroys it right after resume(); the state it signals outlives it.
  struct Signal final : Waiter {
    std::shared_ptr<State> state;
    void resume() override {
      std::lock_guard g(state->m);
      state->done = true;
      state->cv.notify_one();
    }
  };
  auto state = std::make_shared<State>();
  {
    std::lock_guard guard(m_);
    if (!locked_) {
      locked_ = true;
      return;
    }
    auto signal = std::make_unique<Signal>();
    signal->state = state;
    waiters_.push_back(std::move(signal));
  }
  std::unique_lock g(state->m);
  state->cv.wait(g, [&] { return state->done; });
}

}  // namespace tavoro
