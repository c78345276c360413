#include "util/files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "unicode/utf8.hpp"

namespace tavoro {

namespace fs = std::filesystem;

namespace {
IoError from_errno(int err) { return IoError{std::generic_category().message(err)}; }
IoError from_code(const std::error_code& ec) { return IoError{ec.message()}; }

FileStamp stamp_of(const struct stat& st) {
  return FileStamp{std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec,
                   static_cast<std::uint64_t>(st.st_size), static_cast<std::uint64_t>(st.st_dev),
                   static_cast<std::uint64_t>(st.st_ino)};
}

// Writes all of `bytes` to `fd`, retrying short writes and interrupted calls; 0, or the errno of the failed write.
int write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Closes the descriptor when it goes out of scope.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// The name of a temporary file of AtomicFileWriter: the target's name, a dot, 16 hex digits and ".tmp".
constexpr std::size_t temp_suffix_digits = 16;
bool is_temporary_of(std::string_view name, std::string_view target_name) {
  if (name.size() != target_name.size() + 1 + temp_suffix_digits + 4) return false;
  if (!name.starts_with(target_name) || !name.ends_with(".tmp")) return false;
  std::string_view rest = name.substr(target_name.size());
  if (rest[0] != '.') return false;
  for (char c : rest.substr(1, temp_suffix_digits)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

std::expected<fs::path, IoError> canonical_path(const fs::path& p) {
  std::error_code ec;
  auto result = fs::canonical(p, ec);
  if (ec) return std::unexpected(from_code(ec));
  return result;
}

std::expected<FileStamp, IoError> file_stamp(const fs::path& p) {
  struct stat st{};
  if (::stat(p.c_str(), &st) != 0) return std::unexpected(from_errno(errno));
  return stamp_of(st);
}

std::expected<FileText, IoError> read_regular_file(const fs::path& p, std::uint64_t limit) {
  // Non-blocking, so that opening a FIFO does not wait for a writer; regular files read as usual.
  const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(from_errno(errno));
  FdCloser closer{fd};
  struct stat st{};
  if (::fstat(fd, &st) != 0) return std::unexpected(from_errno(errno));
  if (!S_ISREG(st.st_mode)) return std::unexpected(IoError{fmt::format("Not a regular file: {}", p.string())});
  const auto too_large = [&] {
    return IoError{fmt::format("File too large: {} (more than {} bytes)", p.string(), limit)};
  };
  if (static_cast<std::uint64_t>(st.st_size) > limit) return std::unexpected(too_large());
  FileText out;
  out.stamp = stamp_of(st);
  std::string& text = out.text;
  // One byte more than the file, so that the read which finds its end does not regrow (and copy) the text. The
  // bytes are left as they are (read() fills them): zeroing tens of MB first would cost as much as reading them.
  const auto grow_to = [&text](std::size_t size) {
    text.resize_and_overwrite(size, [](char*, std::size_t n) { return n; });
  };
  grow_to(static_cast<std::size_t>(st.st_size) + 1);
  // A large text is read into huge pages where the system allows it, a page fault per 2 MiB instead of per 4 KiB,
  // but for its last 2 to 4 MiB: a reader that gives back what it has read keeps its last pages longest.
  if (constexpr std::uintptr_t huge = std::uintptr_t{2} << 20; text.size() >= 4 * huge) {
    const auto first = (reinterpret_cast<std::uintptr_t>(text.data()) + huge - 1) & ~(huge - 1);
    const auto last = ((reinterpret_cast<std::uintptr_t>(text.data()) + text.size()) & ~(huge - 1)) - huge;
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
  // The pages that read() fills are mapped in one call beforehand, not by a fault each as the copy reaches them
  // (a fault is dear where the system runs in a virtual machine). Where the system cannot, the faults come as usual.
  if (constexpr std::uintptr_t page = 4096; text.size() >= 16 * page) {
    const auto first = (reinterpret_cast<std::uintptr_t>(text.data()) + page - 1) & ~(page - 1);
    const auto last = (reinterpret_cast<std::uintptr_t>(text.data()) + text.size()) & ~(page - 1);
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
  }
  std::size_t got = 0;
  for (;;) {
    if (got == text.size()) {
      if (got > limit) return std::unexpected(too_large());  // the file grew while it was read
      grow_to(text.size() + 65536);
    }
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(from_errno(errno));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > limit) return std::unexpected(too_large());
  text.resize(got);
  if (!unicode::is_valid_utf8(text)) return std::unexpected(IoError{"stream did not contain valid UTF-8"});
  return out;
}

std::expected<std::string, IoError> read_file_to_string(const fs::path& p) {
  auto read = read_regular_file(p);
  if (!read) return std::unexpected(read.error());
  return std::move(read->text);
}

std::vector<fs::path> missing_directories(const fs::path& p) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::path dir = p; !dir.empty() && !fs::exists(dir, ec); dir = dir.parent_path()) {
    out.push_back(dir);
    if (dir == dir.parent_path()) break;
  }
  std::reverse(out.begin(), out.end());
  return out;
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
  if (const int err = write_all(fd, bytes); err != 0) {
    ::close(fd);
    return std::unexpected(from_errno(err));
  }
  if (::close(fd) != 0) return std::unexpected(from_errno(errno));
  return {};
}

void remove_directories(const std::vector<fs::path>& outermost_first) {
  for (auto it = outermost_first.rbegin(); it != outermost_first.rend(); ++it) ::rmdir(it->c_str());
}

std::expected<bool, IoError> create_new_file(const fs::path& p, std::string_view bytes) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    return std::unexpected(from_errno(errno));
  }
  if (const int err = write_all(fd, bytes); err != 0) {
    ::close(fd);
    ::unlink(p.c_str());
    return std::unexpected(from_errno(err));
  }
  if (::close(fd) != 0) return std::unexpected(from_errno(errno));
  return true;
}

std::expected<std::optional<FileLock>, IoError> FileLock::try_acquire(const fs::path& path) {
  for (;;) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) return FileLock();
      return std::unexpected(from_errno(errno));
    }
    FileLock lock(fd);
    struct stat held{};
    if (::fstat(fd, &held) != 0) return std::unexpected(from_errno(errno));
    if (!S_ISREG(held.st_mode)) return std::unexpected(IoError{fmt::format("Not a regular file: {}", path.string())});
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      if (err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS) return FileLock();  // no locks here
      if (err == EWOULDBLOCK || err == EINTR) return std::nullopt;
      return std::unexpected(from_errno(err));
    }
    // Held, but on the file the path still names? A save that finished meanwhile has put a new one there.
    struct stat now{};
    if (::stat(path.c_str(), &now) != 0) {
      if (errno == ENOENT) return FileLock();
      return std::unexpected(from_errno(errno));
    }
    if (now.st_dev == held.st_dev && now.st_ino == held.st_ino) return lock;
  }
}

IoError FileLock::timed_out(const fs::path& path) {
  return IoError{fmt::format("Timed out waiting for the lock on {}", path.string())};
}

std::expected<FileLock, IoError> FileLock::acquire(const fs::path& path, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    auto lock = try_acquire(path);
    if (!lock) return std::unexpected(std::move(lock.error()));
    if (*lock) return std::move(**lock);
    if (std::chrono::steady_clock::now() >= deadline) return std::unexpected(timed_out(path));
    std::this_thread::sleep_for(pause);
    pause = next_pause(pause);
  }
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor of the file releases the lock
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
  // The new content keeps the old file's permission bits, owner and group; a new file gets the usual 0644 less
  // the umask and the process's owner.
  mode_t mode = 0;
  bool existed = false;
  struct stat st{};
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return std::unexpected(from_errno(EISDIR));
    if (!S_ISREG(st.st_mode)) return std::unexpected(IoError{fmt::format("Not a regular file: {}", target.string())});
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
    if (existed) {
      // Only where the process may: root may give the file to anyone, others keep their own user and may pick
      // a group they belong to. A refusal leaves the temporary file the process's own.
      if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
      }
      ::fchmod(fd, mode);  // after the owner: a change of owner clears the set-id bits; not subject to the umask
    }
    return AtomicFileWriter(target, std::move(temp), fd);
  }
  return std::unexpected(from_errno(EEXIST));
}

bool AtomicFileWriter::write_through(std::string_view bytes) {
  if (const int err = write_all(fd_, bytes); err != 0) {
    error_ = from_errno(err);
    return false;
  }
  return true;
}

bool AtomicFileWriter::flush() {
  if (!write_through(buffer_)) return false;
  buffer_.clear();
  return true;
}

bool AtomicFileWriter::write(std::string_view bytes) {
  if (error_) return false;
  if (buffer_.size() + bytes.size() > 8192) {
    if (!flush()) return false;
    if (bytes.size() >= 8192) return write_through(bytes);  // large enough to go to the file as it is
  }
  buffer_.append(bytes);
  return true;
}

std::expected<FileStamp, IoError> AtomicFileWriter::commit() {
  if (!error_) flush();
  if (error_) return std::unexpected(*error_);
  const int fd = fd_;
  fd_ = -1;
  struct stat st{};
  const bool stamped = ::fstat(fd, &st) == 0;
  if (::close(fd) != 0) return std::unexpected(from_errno(errno));
  if (!stamped) return std::unexpected(from_errno(errno));
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return std::unexpected(from_errno(errno));
  temp_.clear();
  return stamp_of(st);  // a rename keeps the time, the size and the inode
}

void remove_stale_temporaries(const fs::path& target) {
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string name = target.filename().string();
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (is_temporary_of(entry, name)) ::unlink(it->path().c_str());
  }
}

std::expected<FileStamp, IoError> replace_file(const fs::path& target, std::string_view bytes) {
  auto writer = AtomicFileWriter::open(target);
  if (!writer) return std::unexpected(writer.error());
  writer->write(bytes);
  return writer->commit();
}

}  // namespace tavoro
