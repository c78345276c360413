/*
 * Holds one Line per path, made on the first join and erased when its last Place leaves; a Place's
 * destructor releases the edit lock if it took it, then leaves.
 */
#include "handler/file_edit_lines.hpp"

#include <utility>

namespace tavoro {

// A moved-from Place has no lines_, so its destructor neither unlocks nor leaves.
FileEditLines::Place::Place(Place&& other) noexcept
    : lines_(std::exchange(other.lines_, nullptr)),
      path_(std::move(other.path_)),
      line_(other.line_),
      taken_(std::exchange(other.taken_, false)) {}

FileEditLines::Place::~Place() {
  if (!lines_) return;
  if (taken_) line_->edits.unlock();
  lines_->leave(path_);
}

bool FileEditLines::Place::try_take() {
  taken_ = line_->edits.try_lock();
  return taken_;
}

boost::asio::awaitable<void> FileEditLines::Place::take() {
  co_await line_->edits.lock();
  taken_ = true;
}

FileEditLines::Place FileEditLines::join(const std::string& path) {
  std::lock_guard guard(m_);
  auto& line = lines_[path];
  // Held by unique_ptr, so each Place's Line* survives a rehash of the map.
  if (!line) line = std::make_unique<Line>();
  ++line->members;
  return Place(*this, path, *line);
}

void FileEditLines::leave(const std::string& path) {
  std::lock_guard guard(m_);
  auto it = lines_.find(path);
  if (it != lines_.end() && --it->second->members == 0) lines_.erase(it);
}

}  // namespace tavoro
