// Turn: a call's place in a queue kept by an AsyncSharedMutex (held alone or shared), taken before the call starts
// and given back when it ends, or earlier by the call itself: an edit that must wait for another process gives its
// turn back, so that the calls that came after it go on meanwhile instead of waiting with it.
#pragma once

#include <utility>

#include "runtime/async_shared_mutex.hpp"

namespace tavoro {

class Turn {
 public:
  // No turn: giving it back does nothing (a call that took none, such as one from the command line).
  Turn() = default;
  // Adopts a turn taken already in `queue`, alone or shared.
  Turn(AsyncSharedMutex& queue, bool shared) : queue_(&queue), shared_(shared) {}
  Turn(Turn&& other) noexcept : queue_(std::exchange(other.queue_, nullptr)), shared_(other.shared_) {}
  Turn& operator=(Turn&& other) noexcept {
    if (this != &other) {
      give_back();
      queue_ = std::exchange(other.queue_, nullptr);
      shared_ = other.shared_;
    }
    return *this;
  }
  ~Turn() { give_back(); }

  // Lets the next waiters in; a second call does nothing.
  void give_back() {
    if (auto* queue = std::exchange(queue_, nullptr)) shared_ ? queue->unlock_shared() : queue->unlock();
  }
  bool held() const { return queue_ != nullptr; }

 private:
  AsyncSharedMutex* queue_ = nullptr;
  bool shared_ = false;
};

}  // namespace tavoro
