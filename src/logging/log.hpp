// Log events with targets: the process-wide output on standard error and the filter in front of it.
//
// Until logging is installed every event is dropped. Events pass the filter of LogFilter and come out one line
// each: "<UTC time> <LEVEL> <target>: <message>".
#pragma once

#include <memory>
#include <string_view>

#include <spdlog/sinks/sink.h>

#include "logging/filter.hpp"

namespace tavoro::logging {

// The filter read from the environment: TAVORO_LOG's directives (each bad one reported on standard error as
// "ignoring `<directive>`: <reason>"), then the WARN catch-all, which replaces any level given alone.
LogFilter filter_from_environment();
// True when NO_COLOR is set to a non-empty text.
bool colour_disabled_by_environment();

// Installs the filter and a standard-error output, coloured only when `colour` is true and standard error is a
// terminal. A later call replaces the earlier one.
void install_logging(LogFilter filter, bool colour);
// The same, writing to `sink` (tests).
void install_logging(LogFilter filter, std::shared_ptr<spdlog::sinks::sink> sink);
// Start-up's installation: the environment's filter and colour setting.
void install_logging_from_environment();

bool log_enabled(Level level, std::string_view target);
void log_event(Level level, std::string_view target, std::string_view message);

}  // namespace tavoro::logging
