// The watcher's passes: reloads of changed files, warnings for files that vanish or stop parsing, log events.
#include <chrono>
#include <memory>
#include <sstream>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/ostream_sink.h>

#include "logging/log.hpp"
#include "ontology/watcher.hpp"
#include "test_support.hpp"

namespace tavoro {
namespace {

namespace asio = boost::asio;
using tavoro::testing::run_sync;
using tavoro::testing::ScratchDir;
using tavoro::testing::write_text;

// Captures the watcher's INFO and WARN lines for the duration of a test.
class CapturedLog {
 public:
  CapturedLog() {
    std::vector<logging::DirectiveError> errors;
    auto filter = logging::LogFilter::parse("tavoro::ontology::watcher=info", errors);
    filter.set_catch_all(logging::Level::warn);
    logging::install_logging(std::move(filter), std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_));
  }
  ~CapturedLog() { logging::install_logging(logging::LogFilter{}, std::make_shared<spdlog::sinks::null_sink_mt>()); }
  std::string text() const { return stream_.str(); }

 private:
  std::ostringstream stream_;
};

// Makes the file's modification time differ from what the loader saw, whatever the file system's resolution.
void touch_later(const std::filesystem::path& p) {
  std::filesystem::last_write_time(p, std::filesystem::last_write_time(p) + std::chrono::seconds(2));
}

LoadedOntology& load(const SharedManager& manager, const std::filesystem::path& p) {
  auto entry = manager->manager.get_or_load(p.string(), false, false);
  EXPECT_TRUE(entry) << (entry ? "" : entry.error().display());
  return **entry;
}

constexpr const char* two_classes =
    "Ontology(<http://e/o>\nDeclaration(Class(<http://e/A>))\nDeclaration(Class(<http://e/B>))\n)\n";

TEST(Watcher, PassReloadsChangedFilesAndWarnsForBrokenOnes) {
  ScratchDir dir;
  CapturedLog log;
  auto manager = new_shared_manager();
  run_sync(watch_pass(manager));  // nothing loaded: nothing happens
  EXPECT_EQ(log.text(), "");

  write_text(dir / "a.ofn", "Ontology(<http://e/o>\nDeclaration(Class(<http://e/A>))\n)\n");
  write_text(dir / "b.ofn", two_classes);
  write_text(dir / "c.ofn", two_classes);
  auto& a = load(manager, dir / "a.ofn");
  auto& b = load(manager, dir / "b.ofn");
  load(manager, dir / "c.ofn");
  const auto size_of_two = b.ontology.size();
  ASSERT_EQ(a.ontology.size() + 1, size_of_two);

  run_sync(watch_pass(manager));  // nothing changed
  EXPECT_EQ(log.text(), "");

  write_text(dir / "a.ofn", two_classes);
  touch_later(dir / "a.ofn");
  write_text(dir / "b.ofn", "Ontology(<http://e/o> Declaration(Class(");
  touch_later(dir / "b.ofn");
  std::filesystem::remove(dir / "c.ofn");
  run_sync(watch_pass(manager));

  std::string text = log.text();
  EXPECT_NE(text.find(" INFO tavoro::ontology::watcher: Reloaded " + a.path.string() + " after external change\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(" WARN tavoro::ontology::watcher: Failed to check " + b.path.string() + ": OWL parse error: "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("WARN tavoro::ontology::watcher: Failed to check " + (dir / "c.ofn").string() + ": IO error: "),
            std::string::npos)
      << text;
  EXPECT_EQ(a.ontology.size(), b.ontology.size());  // a now has b's two classes
  EXPECT_EQ(b.ontology.size(), size_of_two);       // a failed reload keeps the old content

  // The broken file is not retried until it changes again; the vanished one warns on every pass.
  std::string before = log.text();
  run_sync(watch_pass(manager));
  std::string added = log.text().substr(before.size());
  EXPECT_EQ(added.find("b.ofn"), std::string::npos) << added;
  EXPECT_NE(added.find("c.ofn: IO error"), std::string::npos) << added;

  // The store's own save is no outside change: the next pass neither reloads nor logs.
  before = log.text();
  ASSERT_TRUE(a.add_axiom("Declaration(Class(<http://e/Own>))"));
  const auto with_own = a.ontology.size();
  run_sync(watch_pass(manager));
  added = log.text().substr(before.size());
  EXPECT_EQ(added.find("Reloaded"), std::string::npos) << added;
  EXPECT_EQ(a.ontology.size(), with_own);
}

TEST(Watcher, LoopRunsAtOnceThenEveryPeriodAndWaitsForTheLock) {
  ScratchDir dir;
  CapturedLog log;
  auto manager = new_shared_manager();
  write_text(dir / "a.ofn", "Ontology(<http://e/o>\n)\n");
  auto& a = load(manager, dir / "a.ofn");
  const auto empty_size = a.ontology.size();

  asio::io_context io;
  // A tool call that holds the lock while the file changes: the pass waits behind it.
  manager->mutex.lock_blocking();
  write_text(dir / "a.ofn", two_classes);
  touch_later(dir / "a.ofn");
  start_watcher(io.get_executor(), manager, std::chrono::milliseconds(50));
  io.run_for(std::chrono::milliseconds(120));
  EXPECT_EQ(a.ontology.size(), empty_size);
  EXPECT_EQ(log.text(), "");
  manager->mutex.unlock();
  io.run_for(std::chrono::milliseconds(30));
  EXPECT_EQ(a.ontology.size(), empty_size + 2);
  EXPECT_NE(log.text().find("Reloaded"), std::string::npos);

  // Later changes are seen by a later tick.
  write_text(dir / "a.ofn", "Ontology(<http://e/o>\nDeclaration(Class(<http://e/Z>))\n)\n");
  touch_later(dir / "a.ofn");
  for (int i = 0; i < 40 && a.ontology.size() != empty_size + 1; ++i) io.run_for(std::chrono::milliseconds(25));
  EXPECT_EQ(a.ontology.size(), empty_size + 1);
  io.stop();
}

}  // namespace
}  // namespace tavoro
