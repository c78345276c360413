// Shared fixtures for the program's tests: scratch folders, corpus copies and coroutine runners.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

namespace tavoro::testing {

inline std::filesystem::path corpus(const std::string& relative) {
  return std::filesystem::path(TAVORO_CORPUS_DIR) / relative;
}

// A fresh scratch folder per test, removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (auto& c : name)
      if (c == '/') c = '_';
    path_ = std::filesystem::path(TAVORO_TEST_TMP) / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_text(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// Unpacks a gzip corpus file into `dir` once and returns the unpacked path.
inline std::filesystem::path gunzip_corpus(const std::string& relative, const std::filesystem::path& dir) {
  auto name = std::filesystem::path(relative).filename().string();
  name = name.substr(0, name.size() - 3);
  auto out = dir / name;
  if (!std::filesystem::exists(out)) {
    std::filesystem::create_directories(dir);
    // A part file of this process's own: test processes running at once may unpack the same file.
    const std::string part = out.string() + ".part" + std::to_string(::getpid());
    const std::string cmd =
        "gzip -dc '" + corpus(relative).string() + "' > '" + part + "' && mv '" + part + "' '" + out.string() + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot unpack " << relative;
  }
  return out;
}

// Runs one coroutine to completion on a private io_context.
template <class Awaitable>
auto run_sync(Awaitable&& a) {
  boost::asio::io_context io;
  auto fut = boost::asio::co_spawn(io, std::forward<Awaitable>(a), boost::asio::use_future);
  io.run();
  return fut.get();
}

}  // namespace tavoro::testing
