#include "util/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>

#include "util/text.hpp"

namespace tavoro {

namespace fs = std::filesystem;

namespace {
IoError from_errno(int err) { return IoError{std::generic_category().message(err)}; }
IoError from_code(const std::error_code& ec) { return IoError{ec.message()}; }
}  // namespace

std::expected<fs::path, IoError> canonical_path(const fs::path& p) {
  std::error_code ec;
  auto result = fs::canonical(p, ec);
  if (ec) return std::unexpected(from_code(ec));
  return result;
}

std::expected<FileTime, IoError> file_modified_time(const fs::path& p) {
  std::error_code ec;
  auto t = fs::last_write_time(p, ec);
  if (ec) return std::unexpected(from_code(ec));
  return t;
}

std::expected<std::string, IoError> read_file_to_string(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(from_errno(errno));
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return std::unexpected(from_errno(err));
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return std::unexpected(from_errno(EISDIR));
  }
  std::string text;
  // One byte beyond the size that stat reports, so that the read which finds the end fits without regrowing (and
  // copying) a buffer of the whole file.
  text.resize(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 0);
  std::size_t got = 0;
  for (;;) {
    if (got == text.size()) text.resize(text.size() + 65536);
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return std::unexpected(from_errno(err));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  text.resize(got);
  if (!is_valid_utf8(text)) return std::unexpected(IoError{"stream did not contain valid UTF-8"});
  return text;
}

std::expected<void, IoError> create_directories(const fs::path& p) {
  if (p.empty()) return {};
  std::error_code ec;
  fs::create_directories(p, ec);
  if (ec) return std::unexpected(from_code(ec));
  return {};
}

std::expected<void, IoError> write_file(const fs::path& p, std::string_view bytes) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(from_errno(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return std::unexpected(from_errno(err));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return std::unexpected(from_errno(errno));
  return {};
}

AtomicFileWriter::AtomicFileWriter(fs::path target, fs::path temp, int fd)
    : target_(std::move(target)), temp_(std::move(temp)), fd_(fd) {
  buffer_.reserve(8192);
}

AtomicFileWriter::AtomicFileWriter(AtomicFileWriter&& o) noexcept
    : target_(std::move(o.target_)), temp_(std::move(o.temp_)), fd_(o.fd_), buffer_(std::move(o.buffer_)),
      error_(std::move(o.error_)) {
  o.fd_ = -1;
  o.temp_.clear();
}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

std::expected<AtomicFileWriter, IoError> AtomicFileWriter::open(const fs::path& target) {
  // The new content keeps the old file's permission bits; a new file gets the usual 0644 less the umask.
  mode_t mode = 0;
  bool existed = false;
  struct stat st{};
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return std::unexpected(from_errno(EISDIR));
    mode = st.st_mode & 07777;
    existed = true;
  }
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::random_device rd;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, ".%08x%08x.tmp", rd(), rd());
    fs::path temp = dir / (target.filename().string() + name);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existed ? mode : 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(from_errno(errno));
    }
    if (existed) ::fchmod(fd, mode);  // not subject to the umask
    return AtomicFileWriter(target, std::move(temp), fd);
  }
  return std::unexpected(from_errno(EEXIST));
}

bool AtomicFileWriter::flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = from_errno(errno);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
  return true;
}

bool AtomicFileWriter::write(std::string_view bytes) {
  if (error_) return false;
  if (buffer_.size() + bytes.size() > 8192) {
    if (!flush()) return false;
    if (bytes.size() >= 8192) {
      buffer_.assign(bytes);
      return flush();
    }
  }
  buffer_.append(bytes);
  return true;
}

std::expected<void, IoError> AtomicFileWriter::commit() {
  if (!error_) flush();
  if (error_) return std::unexpected(*error_);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return std::unexpected(from_errno(errno));
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return std::unexpected(from_errno(errno));
  temp_.clear();
  return {};
}

std::expected<void, IoError> replace_file(const fs::path& target, std::string_view bytes) {
  auto writer = AtomicFileWriter::open(target);
  if (!writer) return std::unexpected(writer.error());
  writer->write(bytes);
  return writer->commit();
}

}  // namespace tavoro
