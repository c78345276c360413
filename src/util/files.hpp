// File-system services with errors as values.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavoro {

// An operating-system I/O failure; `text` is what users read.
struct IoError {
  std::string text;
};

// What tells one version of a file from another: its modification time (nanoseconds since the epoch), its size
// and its inode. Every save replaces the file by a rename, so each save gives a new inode as well.
struct FileStamp {
  std::int64_t modified_ns = 0;
  std::uint64_t size = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileStamp&) const = default;
};

// A file's whole text and the stamp of the version that was read.
struct FileText {
  std::string text;
  FileStamp stamp;
};

// The most that read_regular_file reads of one file (2 GiB).
inline constexpr std::uint64_t max_read_bytes = std::uint64_t{2} << 30;

std::expected<std::filesystem::path, IoError> canonical_path(const std::filesystem::path& p);
// The stamp of the file the path names now; an error when it cannot be inspected.
std::expected<FileStamp, IoError> file_stamp(const std::filesystem::path& p);
// The whole text of a regular file, opened without blocking (so a FIFO or a device never stalls the caller);
// an error for anything but a regular file, for more than `limit` bytes, or for text that is not valid UTF-8.
std::expected<FileText, IoError> read_regular_file(const std::filesystem::path& p,
                                                   std::uint64_t limit = max_read_bytes);
// The text alone of read_regular_file.
std::expected<std::string, IoError> read_file_to_string(const std::filesystem::path& p);
std::expected<void, IoError> create_directories(const std::filesystem::path& p);
// The folders that create_directories(p) would make, outermost first: p and its missing ancestors.
std::vector<std::filesystem::path> missing_directories(const std::filesystem::path& p);
// Removes the given folders, innermost (last) first, each only when it is empty.
void remove_directories(const std::vector<std::filesystem::path>& outermost_first);
// Creates or truncates the file and writes all bytes.
std::expected<void, IoError> write_file(const std::filesystem::path& p, std::string_view bytes);
// Creates the file and writes all bytes, unless a file of that name exists (then `false` and nothing is written).
std::expected<bool, IoError> create_new_file(const std::filesystem::path& p, std::string_view bytes);

// An exclusive advisory lock (flock) on one file, held for the life of the value. Saves replace a file by a
// rename, so the lock is taken again until it is held on the file that the path names, not on a replaced one:
// every process that edits the file the same way then edits it in turn.
class FileLock {
 public:
  // Waits at most `timeout` for other holders. No file at `path`: nothing is held, and that is no error; a
  // file system without locks gives a lock that holds nothing as well.
  static std::expected<FileLock, IoError> acquire(const std::filesystem::path& path,
                                                  std::chrono::milliseconds timeout);
  // One attempt without waiting: nothing (no lock) while another holder has the file, else as acquire().
  static std::expected<std::optional<FileLock>, IoError> try_acquire(const std::filesystem::path& path);
  // The error of a wait that ran out: "Timed out waiting for the lock on {path}".
  static IoError timed_out(const std::filesystem::path& path);
  // The pause before the next attempt of a wait: doubling from 1 ms, at most 20 ms.
  static std::chrono::milliseconds next_pause(std::chrono::milliseconds pause) {
    return std::min(pause * 2, std::chrono::milliseconds(20));
  }
  FileLock() = default;
  FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileLock& operator=(FileLock&& other) noexcept;
  ~FileLock();
  bool held() const { return fd_ >= 0; }

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Replaces the file's content through a temporary file in the same directory that is renamed over it, keeping the
// file's permissions, and its owner and group where the process may set them; a failure, or a writer dropped
// without commit(), leaves the previous file as it was.
class AtomicFileWriter {
 public:
  static std::expected<AtomicFileWriter, IoError> open(const std::filesystem::path& target);
  AtomicFileWriter(AtomicFileWriter&& other) noexcept;
  AtomicFileWriter& operator=(AtomicFileWriter&&) = delete;
  ~AtomicFileWriter();

  // Buffered write (8 KiB); bytes that fill the buffer go to the file without a copy. False once a write to the
  // temporary file failed.
  bool write(std::string_view bytes);
  // The first write failure, if any.
  const IoError* error() const { return error_ ? &*error_ : nullptr; }
  // Flushes and renames the temporary file over the target; gives the stamp of the file now at the target.
  std::expected<FileStamp, IoError> commit();

 private:
  AtomicFileWriter(std::filesystem::path target, std::filesystem::path temp, int fd);
  bool flush();
  bool write_through(std::string_view bytes);

  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
  std::string buffer_;
  std::optional<IoError> error_;
};

// Writes all of `bytes` to `target` through AtomicFileWriter; gives the stamp of the new file.
std::expected<FileStamp, IoError> replace_file(const std::filesystem::path& target, std::string_view bytes);

// Removes the temporary files of AtomicFileWriter for `target` that an interrupted save left behind. Only for a
// caller that holds the target's FileLock, so that no save of the target is under way.
void remove_stale_temporaries(const std::filesystem::path& target);

}  // namespace tavoro
