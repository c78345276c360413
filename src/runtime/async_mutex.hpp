// AsyncMutex: a mutex for coroutines on Boost.Asio. One holder at a time; waiters are served in arrival order and the
// lock passes straight to the next waiter, so no later arrival can overtake one that is waiting.
#pragma once

#include <deque>
#include <memory>
#include <mutex>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tavoro {

class AsyncMutex {
 public:
  // Suspends until the caller holds the lock. A free lock is taken at once, without a trip through the executor;
  // it is free only when nobody waits, since unlock() hands it straight to the first waiter.
  boost::asio::awaitable<void> lock() {
    if (try_lock()) co_return;
    co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&, void()>(
        [this](auto handler) { enqueue(std::move(handler)); }, boost::asio::use_awaitable);
  }
  bool try_lock();
  void unlock();
  // Whether somebody holds the lock at this moment (it may change right after).
  bool is_locked();
  // Blocking acquisition for code outside any coroutine (tests, shutdown).
  void lock_blocking();

 private:
  struct Waiter {
    virtual ~Waiter() = default;
    virtual void resume() = 0;
  };
  template <class Handler>
  struct HandlerWaiter final : Waiter {
    explicit HandlerWaiter(Handler h) : handler(std::move(h)) {}
    void resume() override {
      auto ex = boost::asio::get_associated_executor(handler);
      boost::asio::post(ex, std::move(handler));
    }
    Handler handler;
  };

  template <class Handler>
  void enqueue(Handler handler) {
    std::unique_lock guard(m_);
    if (!locked_) {
      locked_ = true;
      guard.unlock();
      HandlerWaiter<Handler>(std::move(handler)).resume();
      return;
    }
    waiters_.push_back(std::make_unique<HandlerWaiter<Handler>>(std::move(handler)));
  }

  std::mutex m_;
  bool locked_ = false;
  std::deque<std::unique_ptr<Waiter>> waiters_;
};

}  // namespace tavoro
