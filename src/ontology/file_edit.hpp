// One edit of one file as a single step among processes: the file's advisory lock is held from the load (or the
// check that memory still matches the disk) to the save, so that edits made by other tavoro processes at the
// same time are neither lost nor overwritten.
#pragma once

#include <chrono>
#include <expected>
#include <string_view>

#include "ontology/manager.hpp"
#include "util/files.hpp"

namespace tavoro {

// How long an edit waits for another process's edit of the same file.
inline constexpr std::chrono::milliseconds file_lock_timeout{30'000};

struct FileEdit {
  LoadedOntology* entry = nullptr;
  FileLock lock;
};

// Takes the file's lock and gives its entry: loaded now, or found in the store and first reloaded when the file
// changed on disk since memory last matched it (the watcher's test, done at once). A load that has to create the
// file takes the lock on the new file.
std::expected<FileEdit, OntologyError> begin_file_edit(OntologyManager& manager, std::string_view path,
                                                       bool create_if_missing);

// Ends the edit and releases the lock. A failed edit creates nothing: the file and the folders that its load
// created are removed again, and the entry with them, unless someone else has written the file meanwhile.
void end_file_edit(OntologyManager& manager, FileEdit& edit, bool succeeded);

}  // namespace tavoro
