#include "ontology/file_edit.hpp"

#include <unistd.h>

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "logging/log.hpp"
#include "ontology/watcher.hpp"

namespace tavoro {

namespace {

namespace asio = boost::asio;

// The rest of an edit's start once the file's lock is held (or there is no file yet).
std::expected<FileEdit, OntologyError> open_entry(OntologyManager& manager, std::string_view path,
                                                  bool create_if_missing, FileLock lock) {
  FileEdit edit;
  edit.lock = std::move(lock);
  auto entry = manager.get_or_load(path, false, create_if_missing);
  if (!entry) return std::unexpected(entry.error());
  edit.entry = *entry;
  if (!edit.lock.held()) {
    // The file did not exist a moment ago: the load created it, or someone else did. Only a process that found
    // it in that instant can hold it, so this short wait is taken with the store's lock held.
    auto created = FileLock::acquire(edit.entry->path, file_lock_timeout);
    if (!created) {
      end_file_edit(manager, edit, false);
      return std::unexpected(OntologyError::io(created.error().text));
    }
    edit.lock = std::move(*created);
  }
  auto fresh = edit.entry->reload_for_edit();
  if (!fresh) {
    end_file_edit(manager, edit, false);
    return std::unexpected(fresh.error());
  }
  if (*fresh) {
    logging::log_event(logging::Level::info, watcher_target,
                       fmt::format("Reloaded {} after external change", edit.entry->path.string()));
  }
  return edit;
}

}  // namespace

asio::awaitable<std::expected<LockedFileEdit, OntologyError>> begin_file_edit(SharedManager manager, std::string path,
                                                                              bool create_if_missing, Turn* turn) {
  const std::filesystem::path file(path);
  const auto deadline = std::chrono::steady_clock::now() + file_lock_timeout;
  auto pause = std::chrono::milliseconds(1);
  std::optional<asio::steady_timer> timer;
  for (;;) {
    ManagerLock store = co_await lock_manager(manager);
    auto lock = FileLock::try_acquire(file);
    if (!lock) co_return std::unexpected(OntologyError::io(lock.error().text));
    if (*lock) {
      auto edit = open_entry(store.manager(), path, create_if_missing, std::move(**lock));
      if (!edit) co_return std::unexpected(std::move(edit.error()));
      co_return LockedFileEdit{std::move(store), std::move(*edit)};
    }
    // Another process edits the file: wait for it without holding up the calls on other files.
    store.release();
    if (turn) turn->give_back();
    if (std::chrono::steady_clock::now() >= deadline)
      co_return std::unexpected(OntologyError::io(FileLock::timed_out(file).text));
    if (!timer) timer.emplace(co_await asio::this_coro::executor);
    timer->expires_after(pause);
    boost::system::error_code ec;
    co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, ec));
    if (ec == asio::error::operation_aborted) co_return std::unexpected(OntologyError::io(FileLock::timed_out(file).text));
    pause = FileLock::next_pause(pause);
  }
}

void end_file_edit(OntologyManager& manager, FileEdit& edit, bool succeeded) {
  LoadedOntology* entry = edit.entry;
  edit.entry = nullptr;
  if (entry && entry->created_by_load) {
    auto created = std::move(*entry->created_by_load);
    entry->created_by_load.reset();
    if (!succeeded) {
      const auto now = file_stamp(entry->path);
      if (now && *now == created.stamp) {
        ::unlink(entry->path.c_str());
        remove_directories(created.directories);
        manager.forget(entry->path.string());
      }
    }
  }
  edit.lock = FileLock();
}

}  // namespace tavoro
