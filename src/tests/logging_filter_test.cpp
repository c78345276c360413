// The log filter's directive syntax and target matching, and the line layout of the output.
#include <regex>
#include <sstream>

#include <gtest/gtest.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/ostream_sink.h>

#include "logging/filter.hpp"
#include "logging/log.hpp"

namespace tavoro::logging {
namespace {

// One row of the table: the directive text given to LogFilter::parse, then the level and target
// asked of enabled(), and the answer expected once the WARN catch-all is set.
struct FilterCase {
  const char* directives;
  Level level;
  const char* target;
  bool enabled;
};

// Every filter here has had start-up's WARN catch-all added.
class FilterTable : public ::testing::TestWithParam<FilterCase> {};

// Each row is parsed and then gets the catch-all. No row may produce a directive error. The
// failure message names the directives and the target so that a failing row can be found.
TEST_P(FilterTable, DecidesByMostSpecificTarget) {
  const auto& c = GetParam();
  std::vector<DirectiveError> errors;
  auto filter = LogFilter::parse(c.directives, errors);
  filter.set_catch_all(Level::warn);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(filter.enabled(c.level, c.target), c.enabled) << "directives '" << c.directives << "' target " << c.target;
}

// The target most rows ask about. Its two "::" steps let one target, "tavoro", cover another.
constexpr const char* watcher = "tavoro::ontology::watcher";

// Worked examples. "tav=info" does not cover "tavoro" because the match stops at "::" boundaries,
// so INFO falls to the WARN catch-all and is dropped. With
// "tavoro=info,tavoro::ontology::watcher=error", WARN from the watcher is dropped because the
// longer target sets ERROR.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterTable,
    ::testing::Values(
        // No directives: only WARN and ERROR.
        FilterCase{"", Level::warn, watcher, true}, FilterCase{"", Level::error, "mcp", true},
        FilterCase{"", Level::info, watcher, false},
        // A bare level is replaced by the catch-all WARN.
        FilterCase{"info", Level::info, watcher, false}, FilterCase{"trace", Level::debug, "x", false},
        FilterCase{"error", Level::warn, "x", true},
        // A target covers itself and what lies below it on "::" boundaries only.
        FilterCase{"tavoro::ontology::watcher=info", Level::info, watcher, true},
        FilterCase{"tavoro::ontology::watcher=info", Level::debug, watcher, false},
        FilterCase{"tavoro=debug", Level::debug, watcher, true},
        FilterCase{"tavoro=debug", Level::info, "tavoro", true},
        FilterCase{"tavoro=debug", Level::info, "tavoroX::y", false},
        FilterCase{"tav=info", Level::info, "tavoro", false},
        FilterCase{"tavoro::ontology::watcher=info", Level::info, "tavoro::ontology", false},
        // The most specific directive wins, either way round and in any order.
        FilterCase{"tavoro=error,tavoro::ontology=info", Level::info, watcher, true},
        FilterCase{"tavoro::ontology=info,tavoro=error", Level::info, watcher, true},
        FilterCase{"tavoro=info,tavoro::ontology::watcher=error", Level::warn, watcher, false},
        FilterCase{"tavoro=off", Level::error, watcher, false},
        // Letter case of levels, spaces around items, empty items.
        FilterCase{" tavoro = INFO ,, ", Level::info, watcher, true},
        FilterCase{"tavoro=Warning", Level::warn, "tavoro", true}));

// Bad items are reported one by one in input order, and parsing goes on. The reasons are a level
// that is not known, an empty target, a bare word that is not a level, and a target with a space.
// Only "tavoro::x=debug" survives, and the returned filter still uses it.
TEST(LogFilter, ReportsAndSkipsBadDirectives) {
  std::vector<DirectiveError> errors;
  auto filter = LogFilter::parse("tavoro=loud,=info,verbose,tavoro::x=debug,a b=info", errors);
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_EQ(errors[0].directive, "tavoro=loud");
  EXPECT_NE(errors[0].reason.find("loud"), std::string::npos);
  EXPECT_EQ(errors[1].directive, "=info");
  EXPECT_EQ(errors[2].directive, "verbose");
  EXPECT_EQ(errors[3].directive, "a b=info");
  // The good directive in the middle is kept.
  filter.set_catch_all(Level::warn);
  // Allowed by "tavoro::x=debug", which covers its "::y" child.
  EXPECT_TRUE(filter.enabled(Level::debug, "tavoro::x::y"));
  // No directive covers plain "tavoro", so INFO meets the WARN catch-all and is dropped.
  EXPECT_FALSE(filter.enabled(Level::info, "tavoro"));
}

// Parsing keeps the bare levels "debug" and "trace". set_catch_all must remove both and add a
// single WARN directive with no target at the end of the list.
TEST(LogFilter, CatchAllReplacesEveryBareLevel) {
  std::vector<DirectiveError> errors;
  auto filter = LogFilter::parse("debug,tavoro=info,trace", errors);
  filter.set_catch_all(Level::warn);
  int catch_alls = 0;
  // A directive with no target is a catch-all, so this counts them.
  for (const auto& d : filter.directives()) catch_alls += d.target ? 0 : 1;
  EXPECT_EQ(catch_alls, 1);
  EXPECT_EQ(filter.directives().back().level, Level::warn);
  EXPECT_FALSE(filter.directives().back().target.has_value());
}

// Sends three events through the installed filter and an ostream sink. The INFO event for
// "tavoro::serve" has no directive of its own and falls below the WARN catch-all, so only two
// lines should come out.
TEST(LogOutput, OneLinePerEventWithLevelTargetAndMessage) {
  std::ostringstream stream;
  std::vector<DirectiveError> errors;
  auto filter = LogFilter::parse("tavoro::ontology::watcher=info", errors);
  filter.set_catch_all(Level::warn);
  install_logging(std::move(filter), std::make_shared<spdlog::sinks::ostream_sink_mt>(stream));

  log_event(Level::info, "tavoro::ontology::watcher", "Reloaded /a.owl after external change");
  log_event(Level::info, "tavoro::serve", "dropped by the filter");
  log_event(Level::warn, "mcp", "kept by the catch-all");

  std::string text = stream.str();
  // A UTC timestamp with microseconds, one or more spaces, the level, the target, a colon, then
  // the message.
  std::regex line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z +(INFO|WARN) ([a-z:]+): (.*))");
  std::istringstream lines(text);
  std::vector<std::string> all;
  for (std::string l; std::getline(lines, l);) all.push_back(l);
  ASSERT_EQ(all.size(), 2u) << text;
  std::smatch m;
  ASSERT_TRUE(std::regex_match(all[0], m, line)) << all[0];
  EXPECT_EQ(m[1], "INFO");
  EXPECT_EQ(m[2], "tavoro::ontology::watcher");
  EXPECT_EQ(m[3], "Reloaded /a.owl after external change");
  ASSERT_TRUE(std::regex_match(all[1], m, line)) << all[1];
  EXPECT_EQ(m[1], "WARN");
  // No escape byte may appear in the text, so the output carries no colour codes.
  EXPECT_EQ(text.find('\x1b'), std::string::npos);

  // The sink holds onto the local stream. A default filter with a null sink is put back so that
  // later logging does not reach the stream after it is destroyed.
  install_logging(LogFilter{}, std::make_shared<spdlog::sinks::null_sink_mt>());
}

}  // namespace
}  // namespace tavoro::logging
