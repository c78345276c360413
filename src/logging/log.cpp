/*
 * Installs the process-wide log filter and spdlog logger together as one immutable snapshot, and
 * checks each event against that snapshot's filter before writing it. Events that arrive before
 * any install are dropped. The environment variants read the filter from TAVORO_LOG and the colour
 * choice from NO_COLOR. Directives that fail to parse are printed straight to standard error,
 * since the logger does not exist yet.
 */
#include "logging/log.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace tavoro::logging {

namespace {

struct Installed {
  LogFilter filter;
  std::shared_ptr<spdlog::logger> logger;
};

// Swapped whole, so a reader that loaded a snapshot keeps its filter and logger alive together
// while another install replaces them.
std::atomic<std::shared_ptr<const Installed>> installed;

spdlog::level::level_enum to_spdlog(Level level) {
  switch (level) {
    case Level::trace: return spdlog::level::trace;
    case Level::debug: return spdlog::level::debug;
    case Level::info: return spdlog::level::info;
    case Level::warn: return spdlog::level::warn;
    case Level::error: return spdlog::level::err;
    case Level::off: return spdlog::level::off;
  }
  return spdlog::level::off;
}

// The level column: the upper-case level name, right-aligned in five characters.
class LevelFlag final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
    std::string_view name = "OFF";
    switch (msg.level) {
      case spdlog::level::trace: name = "TRACE"; break;
      case spdlog::level::debug: name = "DEBUG"; break;
      case spdlog::level::info: name = "INFO"; break;
      case spdlog::level::warn: name = "WARN"; break;
      case spdlog::level::err: name = "ERROR"; break;
      // spdlog's critical has no Level of its own and prints as ERROR.
      case spdlog::level::critical: name = "ERROR"; break;
      default: break;
    }
    // Left-pads to five columns: "INFO" gets one space, "TRACE" none.
    for (std::size_t i = name.size(); i < 5; ++i) dest.push_back(' ');
    dest.append(name.data(), name.data() + name.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelFlag>(); }
};

std::unique_ptr<spdlog::formatter> line_formatter() {
  auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc);
  // A UTC timestamp with the %f fraction, then the level column between %^ and %$, which mark the
  // range the colour sink colours.
  formatter->add_flag<LevelFlag>('*').set_pattern("%Y-%m-%dT%H:%M:%S.%fZ %^%*%$ %v");
  return formatter;
}

}  // namespace

LogFilter filter_from_environment() {
  const char* directives = std::getenv("TAVORO_LOG");
  std::vector<DirectiveError> errors;
  // An unset variable parses as empty text, giving no directives and no errors.
  LogFilter filter = LogFilter::parse(directives ? directives : "", errors);
  for (const auto& e : errors) {
    std::string line = fmt::format("ignoring `{}`: {}\n", e.directive, e.reason);
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  // Ends with a warn catch-all, so a target that no directive matches passes warn and error only.
  filter.set_catch_all(Level::warn);
  return filter;
}

bool colour_disabled_by_environment() {
  const char* value = std::getenv("NO_COLOR");
  // A variable that is set but empty counts as not set.
  return value != nullptr && *value != '\0';
}

void install_logging(LogFilter filter, std::shared_ptr<spdlog::sinks::sink> sink) {
  sink->set_formatter(line_formatter());
  // The sink and the logger pass every level; the LogFilter alone decides.
  sink->set_level(spdlog::level::trace);
  auto logger = std::make_shared<spdlog::logger>("tavoro", std::move(sink));
  logger->set_level(spdlog::level::trace);
  // Every record is flushed as it is written.
  logger->flush_on(spdlog::level::trace);
  installed.store(std::make_shared<const Installed>(Installed{std::move(filter), std::move(logger)}));
}

void install_logging(LogFilter filter, bool colour) {
  auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>(colour ? spdlog::color_mode::automatic
                                                                            : spdlog::color_mode::never);
  install_logging(std::move(filter), std::shared_ptr<spdlog::sinks::sink>(std::move(sink)));
}

void install_logging_from_environment() {
  install_logging(filter_from_environment(), !colour_disabled_by_environment());
}

bool log_enabled(Level level, std::string_view target) {
  auto current = installed.load();
  return current && current->filter.enabled(level, target);
}

void log_event(Level level, std::string_view target, std::string_view message) {
  auto current = installed.load();
  if (!current || !current->filter.enabled(level, target)) return;
  current->logger->log(to_spdlog(level), "{}: {}", target, message);
}

}  // namespace tavoro::logging
