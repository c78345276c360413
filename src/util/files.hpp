// File-system services with errors as values.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavoro {

// An operating-system I/O failure; `text` is what users read.
struct IoError {
  std::string text;
};

using FileTime = std::filesystem::file_time_type;

std::expected<std::filesystem::path, IoError> canonical_path(const std::filesystem::path& p);
// The file's last-modification time; an error when the file cannot be inspected.
std::expected<FileTime, IoError> file_modified_time(const std::filesystem::path& p);
// The whole file; an error when it cannot be read or is not valid UTF-8.
std::expected<std::string, IoError> read_file_to_string(const std::filesystem::path& p);
std::expected<void, IoError> create_directories(const std::filesystem::path& p);
// Creates or truncates the file and writes all bytes.
std::expected<void, IoError> write_file(const std::filesystem::path& p, std::string_view bytes);

// Replaces the file's content through a temporary file in the same directory that is renamed over it, keeping the
// file's permissions; a failure, or a writer dropped without commit(), leaves the previous file as it was.
class AtomicFileWriter {
 public:
  static std::expected<AtomicFileWriter, IoError> open(const std::filesystem::path& target);
  AtomicFileWriter(AtomicFileWriter&& other) noexcept;
  AtomicFileWriter& operator=(AtomicFileWriter&&) = delete;
  ~AtomicFileWriter();

  // Buffered write (8 KiB); false once a write to the temporary file failed.
  bool write(std::string_view bytes);
  // The first write failure, if any.
  const IoError* error() const { return error_ ? &*error_ : nullptr; }
  // Flushes, syncs and renames the temporary file over the target.
  std::expected<void, IoError> commit();

 private:
  AtomicFileWriter(std::filesystem::path target, std::filesystem::path temp, int fd);
  bool flush();

  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
  std::string buffer_;
  std::optional<IoError> error_;
};

// Writes all of `bytes` to `target` through AtomicFileWriter.
std::expected<void, IoError> replace_file(const std::filesystem::path& target, std::string_view bytes);

}  // namespace tavoro
