// FileEditLines: the server's edits of each file, one at a time in their arrival order. Only an edit that waits
// for another process's lock on its file lets later calls take their turn before it (see
// OntologyServerHandler::turns_); a later edit of the same file then waits here, behind it, rather than racing it
// for the file's lock, so that edits of one file are carried out in the order they came.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include <boost/asio/awaitable.hpp>

#include "runtime/async_shared_mutex.hpp"

namespace tavoro {

class FileEditLines {
  struct Line {
    AsyncSharedMutex edits;  // held alone by the edit whose go it is
    std::size_t members = 0;
  };

 public:
  // A place in a file's line, from joining it to leaving it when the value goes.
  class Place {
   public:
    Place(Place&& other) noexcept;
    Place& operator=(Place&&) = delete;
    ~Place();
    // Takes the file's go at once, when no earlier edit of the file has it; false otherwise.
    bool try_take();
    // Waits for the edits of the file that came before.
    boost::asio::awaitable<void> take();

   private:
    friend class FileEditLines;
    Place(FileEditLines& lines, std::string path, Line& line) : lines_(&lines), path_(std::move(path)), line_(&line) {}
    FileEditLines* lines_;
    std::string path_;
    Line* line_;
    bool taken_ = false;
  };

  // Joins the line of the file at `path` (as the call names it).
  Place join(const std::string& path);

 private:
  void leave(const std::string& path);

  std::mutex m_;
  std::unordered_map<std::string, std::unique_ptr<Line>> lines_;
};

}  // namespace tavoro
