#include "ontology/file_edit.hpp"

#include <unistd.h>

#include <fmt/format.h>

#include "logging/log.hpp"
#include "ontology/watcher.hpp"

namespace tavoro {

std::expected<FileEdit, OntologyError> begin_file_edit(OntologyManager& manager, std::string_view path,
                                                       bool create_if_missing) {
  FileEdit edit;
  auto lock = FileLock::acquire(std::filesystem::path(std::string(path)), file_lock_timeout);
  if (!lock) return std::unexpected(OntologyError::io(lock.error().text));
  edit.lock = std::move(*lock);
  auto entry = manager.get_or_load(path, false, create_if_missing);
  if (!entry) return std::unexpected(entry.error());
  edit.entry = *entry;
  if (!edit.lock.held()) {
    // The file did not exist a moment ago: the load created it, or someone else did.
    auto created = FileLock::acquire(edit.entry->path, file_lock_timeout);
    if (!created) {
      end_file_edit(manager, edit, false);
      return std::unexpected(OntologyError::io(created.error().text));
    }
    edit.lock = std::move(*created);
  }
  auto fresh = edit.entry->reload_if_changed();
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
