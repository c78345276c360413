// One edit of one file as a single step among processes: the file's advisory lock is held from the load (or the
// check that memory still matches the disk) to the save, so that edits made by other tavoro processes at the
// same time are neither lost nor overwritten.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "ontology/manager.hpp"
#include "runtime/turn.hpp"
#include "util/files.hpp"

namespace tavoro {

// How long an edit waits for another process's edit of the same file.
inline constexpr std::chrono::milliseconds file_lock_timeout{30'000};

struct FileEdit {
  LoadedOntology* entry = nullptr;
  FileLock lock;
};

// An edit under way: the store's lock and the file's lock, both held until the edit ends.
struct LockedFileEdit {
  ManagerLock store;
  FileEdit edit;
};

// Takes the store's lock and the file's lock, and gives the file's entry: loaded now, or found in the store and
// first reloaded when the file changed on disk since memory last matched it (the watcher's test, done at once).
// While another process holds the file's lock, the store's lock is let go between attempts and the call's turn
// (if it has one) is given back, so that other calls, those that came after it too, go on meanwhile. A load that
// has to create the file takes the lock on the new file. An entry whose file on disk does not parse is not edited
// (see LoadedOntology::reload_for_edit).
boost::asio::awaitable<std::expected<LockedFileEdit, OntologyError>> begin_file_edit(
    SharedManager manager, std::string path, bool create_if_missing, Turn* turn = nullptr);

// Ends the edit and releases the file's lock (the store's lock stays with the caller). A failed edit creates
// nothing: the file and the folders that its load created are removed again, and the entry with them, unless
// someone else has written the file meanwhile.
void end_file_edit(OntologyManager& manager, FileEdit& edit, bool succeeded);

}  // namespace tavoro
