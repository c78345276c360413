/*
 * Parses comma-separated filter text into directives, and for each event decides whether its level
 * passes the most specific directive that matches its target. Parsing drops empty items and
 * reports malformed ones while keeping the rest. enabled walks every directive on each call, so
 * its cost grows with the list.
 */
#include "logging/filter.hpp"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

namespace tavoro::logging {

namespace {

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Rejects empty text, so no parsed directive has an empty target.
bool is_target_text(std::string_view s) {
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':' || c == '-' || c == '.';
  });
}

constexpr std::string_view level_list = "trace, debug, info, warn, error or off";

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::trace: return "TRACE";
    case Level::debug: return "DEBUG";
    case Level::info: return "INFO";
    case Level::warn: return "WARN";
    case Level::error: return "ERROR";
    case Level::off: return "OFF";
  }
  return "OFF";
}

std::optional<Level> parse_level(std::string_view text) {
  std::string lower(text);
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "trace") return Level::trace;
  if (lower == "debug") return Level::debug;
  if (lower == "info") return Level::info;
  if (lower == "warn" || lower == "warning") return Level::warn;
  if (lower == "error") return Level::error;
  if (lower == "off") return Level::off;
  return std::nullopt;
}

bool target_is_within(std::string_view target, std::string_view prefix) {
  if (!target.starts_with(prefix)) return false;
  if (target.size() == prefix.size()) return true;
  // Only a "::" boundary counts: "tavoro::serve" is within "tavoro", but "tavoroX" is not, since
  // its remainder "X" does not start with "::".
  return target.substr(prefix.size()).starts_with("::");
}

LogFilter LogFilter::parse(std::string_view text, std::vector<DirectiveError>& errors) {
  LogFilter filter;
  while (!text.empty()) {
    auto comma = text.find(',');
    std::string_view item = trim_ascii(text.substr(0, comma));
    // With no comma left, the whole rest was the item, so the loop ends after it.
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    if (item.empty()) continue;

    // The first '=' splits the item, so in "a=b=c" the level text "b=c" fails as an unknown level.
    auto eq = item.find('=');
    if (eq == std::string_view::npos) {
      if (auto level = parse_level(item)) {
        filter.directives_.push_back({std::nullopt, *level});
      } else {
        errors.push_back({std::string(item), fmt::format("expected a level ({}) or target=level", level_list)});
      }
      continue;
    }
    auto target = trim_ascii(item.substr(0, eq));
    auto level_text = trim_ascii(item.substr(eq + 1));
    if (!is_target_text(target)) {
      errors.push_back({std::string(item), target.empty() ? "missing target before `=`"
                                                          : fmt::format("invalid target `{}`", target)});
      continue;
    }
    auto level = parse_level(level_text);
    if (!level) {
      errors.push_back({std::string(item), fmt::format("unknown level `{}`, expected {}", level_text, level_list)});
      continue;
    }
    filter.directives_.push_back({std::string(target), *level});
  }
  return filter;
}

void LogFilter::set_catch_all(Level level) {
  // Removes every catch-all, parsed ones included, so exactly one remains.
  std::erase_if(directives_, [](const Directive& d) { return !d.target; });
  directives_.push_back({std::nullopt, level});
}

bool LogFilter::enabled(Level level, std::string_view target) const {
  const Directive* best = nullptr;
  std::size_t best_length = 0;
  for (const auto& d : directives_) {
    if (!d.target) {
      if (!best) best = &d;
      continue;
    }
    // A catch-all is taken only while nothing has matched yet, and any matching target beats it;
    // among targets, a longer one or an equally long later one wins. With
    // "warn,tavoro=debug,tavoro::serve=info", the target "tavoro::serve" ends on info, so a debug
    // event fails.
    if (target_is_within(target, *d.target) && (!best || !best->target || d.target->size() >= best_length)) {
      best = &d;
      best_length = d.target->size();
    }
  }
  // No match means nothing passes, and an event at off never passes.
  if (!best || best->level == Level::off || level == Level::off) return false;
  return level >= best->level;
}

}  // namespace tavoro::logging
