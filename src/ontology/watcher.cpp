/*
 * Periodically reloads loaded ontologies whose files changed on disk. start_watcher spawns
 * watch_loop detached on the executor. watch_loop sleeps on a steady timer and calls watch_pass on
 * each tick. watch_pass holds the manager lock for the whole pass and asks each entry in turn to
 * reload.
 */
#include "ontology/watcher.hpp"

#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "logging/log.hpp"

namespace tavoro {

namespace asio = boost::asio;

void start_watcher(asio::any_io_executor executor, SharedManager manager, std::chrono::milliseconds period) {
  asio::co_spawn(executor, watch_loop(std::move(manager), period), asio::detached);
}

asio::awaitable<void> watch_pass(SharedManager manager) {
  auto lock = co_await lock_manager(std::move(manager));
  // The keys are copied first and each is looked up again, and a key that no longer finds an entry
  // is skipped.
  std::vector<std::string> keys = lock->keys();
  for (const auto& key : keys) {
    LoadedOntology* entry = lock->find(key);
    if (!entry) continue;
    auto changed = entry->reload_if_changed();
    if (!changed) {
      logging::log_event(logging::Level::warn, watcher_target,
                         fmt::format("Failed to check {}: {}", entry->path.string(), changed.error().display()));
    } else if (*changed) {
      logging::log_event(logging::Level::info, watcher_target,
                         fmt::format("Reloaded {} after external change", entry->path.string()));
    }
  }
}

asio::awaitable<void> watch_loop(SharedManager manager, std::chrono::milliseconds period) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  // Deadlines advance from the previous deadline, not from the end of a pass. With a 5000 ms
  // period they fall at 0 s, 5 s and 10 s after start, however long each pass takes.
  auto next_tick = std::chrono::steady_clock::now();
  for (;;) {
    timer.expires_at(next_tick);
    boost::system::error_code ec;
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    // Only cancellation ends the loop, and any other wait error still runs a pass.
    if (ec == asio::error::operation_aborted) co_return;  // the runtime is shutting down
    next_tick += period;
    co_await watch_pass(manager);
  }
}

}  // namespace tavoro
