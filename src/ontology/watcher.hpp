// The file watcher of serve mode: every few seconds it reloads each loaded file that changed on disk.
#pragma once

#include <chrono>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "ontology/manager.hpp"

namespace tavoro {

inline constexpr std::chrono::milliseconds watch_period{5000};
inline constexpr std::string_view watcher_target = "tavoro::ontology::watcher";

// Starts watch_loop as a detached task on `executor` with its own reference to the store, and returns at once.
// The task runs for the life of the process.
void start_watcher(boost::asio::any_io_executor executor, SharedManager manager,
                   std::chrono::milliseconds period = watch_period);

// One pass per tick (the first at once): under the store's lock, every entry is asked to reload if its file
// changed; a reload logs INFO "Reloaded <path> after external change", a failure WARN "Failed to check <path>:
// <error>" and the pass goes on. Ticks missed by a long pass fire back to back. Never returns.
boost::asio::awaitable<void> watch_loop(SharedManager manager, std::chrono::milliseconds period);

// One pass of the loop, for whoever holds no lock yet.
boost::asio::awaitable<void> watch_pass(SharedManager manager);

}  // namespace tavoro
