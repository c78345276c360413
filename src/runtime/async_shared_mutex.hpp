// AsyncSharedMutex: a readers-writer lock for coroutines on Boost.Asio. It is held by one writer alone or by any
// number of readers together. Waiters are served in arrival order and the lock passes straight to them, so no later
// arrival overtakes one that waits: a reader that comes after a waiting writer waits for that writer, and a writer
// waits for the readers that came before it. Consecutive waiting readers are let in together.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tavoro {

class AsyncSharedMutex {
 public:
  // Suspends until the caller holds the lock alone. A free lock is taken at once, without a trip through the
  // executor; it counts as free only when nobody waits, since the unlocks hand it straight to the first waiter.
  boost::asio::awaitable<void> lock() { return acquire(Mode::exclusive); }
  // Suspends until the caller holds the lock beside the other readers.
  boost::asio::awaitable<void> lock_shared() { return acquire(Mode::shared); }
  bool try_lock();
  bool try_lock_shared();
  void unlock();
  void unlock_shared();
  // Whether somebody holds the lock, alone or shared, at this moment (it may change right after).
  bool is_locked();
  // Blocking acquisition of the lock alone, for code outside any coroutine (tests, shutdown).
  void lock_blocking();

 private:
  enum class Mode { shared, exclusive };
  struct Waiter {
    explicit Waiter(Mode m) : mode(m) {}
    virtual ~Waiter() = default;
    virtual void resume() = 0;
    Mode mode;
  };
  template <class Handler>
  struct HandlerWaiter final : Waiter {
    HandlerWaiter(Mode m, Handler h) : Waiter(m), handler(std::move(h)) {}
    void resume() override {
      auto ex = boost::asio::get_associated_executor(handler);
      boost::asio::post(ex, std::move(handler));
    }
    Handler handler;
  };
  using Woken = std::vector<std::unique_ptr<Waiter>>;

  boost::asio::awaitable<void> acquire(Mode mode) {
    if (mode == Mode::shared ? try_lock_shared() : try_lock()) co_return;
    co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&, void()>(
        [this, mode](auto handler) { enqueue(mode, std::move(handler)); }, boost::asio::use_awaitable);
  }

  template <class Handler>
  void enqueue(Mode mode, Handler handler) {
    Woken woken;
    {
      std::lock_guard guard(m_);
      waiters_.push_back(std::make_unique<HandlerWaiter<Handler>>(mode, std::move(handler)));
      // The lock may have come free between the failed try and here.
      grant_waiters(woken);
    }
    for (auto& w : woken) w->resume();
  }

  // Under m_: passes the lock to the waiters at the front that may have it now, into `woken`.
  void grant_waiters(Woken& woken);
  bool free_for(Mode mode) const;

  std::mutex m_;
  bool writer_ = false;       // held alone
  std::size_t readers_ = 0;  // held shared by this many
  std::deque<std::unique_ptr<Waiter>> waiters_;
};

}  // namespace tavoro
