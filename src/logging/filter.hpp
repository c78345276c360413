// The event filter: which levels of which targets are written.
//
// A filter is a list of directives read from a comma-separated text. A directive is either a level alone (it
// applies to every target) or "target=level" (it applies to that target and the targets below it, "a::b" being
// below "a"). The most specific matching directive decides; an event passes when its level is at or above the
// directive's level.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavoro::logging {

enum class Level { trace, debug, info, warn, error, off };

// "TRACE", "DEBUG", "INFO", "WARN", "ERROR" ("OFF" for off).
std::string_view level_name(Level level);
// A level name in any letter case ("warning" is accepted for warn); nothing for other texts.
std::optional<Level> parse_level(std::string_view text);

struct Directive {
  std::optional<std::string> target;  // none: the catch-all
  Level level;
};

// A directive that did not parse, with the reason shown to the user.
struct DirectiveError {
  std::string directive;
  std::string reason;
};

class LogFilter {
 public:
  // Reads the directives of `text`; empty items are skipped, bad ones are skipped and reported in `errors`.
  static LogFilter parse(std::string_view text, std::vector<DirectiveError>& errors);

  // Adds a catch-all directive, replacing any catch-all given before.
  void set_catch_all(Level level);
  bool enabled(Level level, std::string_view target) const;
  const std::vector<Directive>& directives() const { return directives_; }

 private:
  std::vector<Directive> directives_;
};

// True when `target` is `prefix` or lies below it ("a::b" lies below "a", "ab" does not).
bool target_is_within(std::string_view target, std::string_view prefix);

}  // namespace tavoro::logging
