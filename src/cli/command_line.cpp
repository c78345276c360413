/*
 * Builds the tavoro command tree with CLI11 and turns an argument list into either a command to
 * run or an exit with a status and texts. The tree holds serve, whose options also read TAVORO_*
 * environment variables, one subcommand per tool with options taken from its field descriptions,
 * and help. parse_command_line first checks the raw words with early_usage_error, then lets CLI11
 * parse, then dispatches on the one chosen subcommand. Tool records are filled through Values, and
 * its MissingValue becomes a usage error. Usage errors exit with 2 on the error stream; help and
 * version exit with 0.
 */
#include "cli/command_line.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <sstream>

#include <fmt/format.h>

#include "unicode/utf8.hpp"

namespace tavoro {

namespace {

std::string upper_id(std::string_view id) {
  std::string s(id);
  // The cast to unsigned char keeps bytes above 127 out of toupper's negative range, so
  // "file_path" becomes "FILE_PATH" on the usage line.
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A text for messages: invalid UTF-8 bytes shown as U+FFFD.
std::string readable(std::string_view text) { return unicode::to_valid_utf8(text); }

std::optional<std::uint64_t> parse_decimal(std::string_view text, std::uint64_t max) {
  // Only ASCII digits pass, so signs, spaces and empty text are refused before from_chars runs.
  // Leading zeros are fine ("007" is 7). A value over max, or past 64 bits, gives nullopt: with
  // max 65535, "65536" fails.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

CLI::Validator decimal_validator(std::uint64_t max) {
  return CLI::Validator(
      [max](std::string& text) -> std::string {
        if (parse_decimal(text, max)) return {};
        return fmt::format("'{}' is not a decimal integer from 0 to {}", readable(text), max);
      },
      "");
}

CLI::Validator transport_validator() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (parse_transport_value(text)) return {};
        return fmt::format("invalid value '{}' for '--transport <TRANSPORT>' [possible values: {}]", readable(text),
                           fmt::join(transport_value_names(), ", "));
      },
      fmt::format("{{{}}}", fmt::join(transport_value_names(), ",")));
}

CLI::Validator boolean_word_validator() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        // Only these exact lowercase words pass; "True" or "1" are refused.
        if (text == "true" || text == "false") return {};
        return fmt::format("invalid value '{}' [possible values: true, false]", readable(text));
      },
      "");
}

// A field's option: a flag for a flag, a repeated option for a list of texts, a single one otherwise; required when
// a call must give the field; a count shows its record default and takes only a decimal integer.
template <class R>
void add_field_option(CLI::App& sub, const FieldDescription<R>& field) {
  const OptionDescription& def = field.option;
  const FieldKind kind = field_kind(field);
  if (kind == FieldKind::flag) {
    sub.add_flag(std::string(def.long_name))->description(std::string(def.help))->disable_flag_override();
    return;
  }
  auto* opt = sub.add_option(std::string(def.long_name))
                  ->description(std::string(def.help))
                  ->type_name(upper_id(def.id));
  if (kind == FieldKind::texts) {
    // Each occurrence takes exactly one value and every occurrence is kept, so "--x a --x b" gives
    // both texts, while a plain word after it is not pulled in.
    opt->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)->allow_extra_args(false);
  }
  if (required_in_call(kind)) opt->required();
  if (kind == FieldKind::count) {
    // The default text comes from a value-initialized record, so help shows the member's
    // initializer. Values::read falls back to this same text when the option is absent.
    opt->default_str(std::to_string(R{}.*std::get<std::uint64_t R::*>(field.member)));
    opt->check(decimal_validator(std::numeric_limits<std::uint64_t>::max()));
  }
}

// The long names of the flags, which take no value: serve's and the tools'.
std::vector<std::string_view> flag_long_names() {
  // --sse-support is serve's flag and belongs to no tool. A name shared by several tools is listed
  // once.
  std::vector<std::string_view> names = {"--sse-support"};
  for_each_tool([&](const auto& tool) {
    for (const auto& field : tool.fields) {
      if (field_kind(field) == FieldKind::flag &&
          std::find(names.begin(), names.end(), field.option.long_name) == names.end()) {
        names.push_back(field.option.long_name);
      }
    }
  });
  return names;
}

// `serve`'s environment variables that CLI11 would skip because they are set but empty: an empty text is a value
// like any other, which the option's type may refuse.
void check_empty_environment(CLI::App& serve) {
  struct EnvOption {
    const char* name;
    const char* env;
  };
  for (auto [name, env] : {EnvOption{"--transport", "TAVORO_TRANSPORT"}, EnvOption{"--port", "TAVORO_PORT"},
                           EnvOption{"--sse-support", "TAVORO_SSE_SUPPORT"}}) {
    const char* value = std::getenv(env);
    // Skips a variable that is unset, non-empty (CLI11 reads that one itself) or overridden by the
    // option on the command line.
    if (value == nullptr || *value != '\0' || serve.get_option(name)->count() != 0) continue;
    std::string text;
    // Each validator runs on empty text, so the message matches the option's own check. All three
    // refuse empty text, so the first empty variable found always throws, and parse_command_line
    // reports that with status 2.
    std::string message = std::string(name) == "--transport" ? transport_validator()(text)
                          : std::string(name) == "--port"    ? decimal_validator(65535)(text)
                                                             : boolean_word_validator()(text);
    throw CLI::ValidationError(name, message);
  }
}

// What CLI11 does not refuse by itself: a first word that names no subcommand, and a value given to a flag
// ("--flag=anything", whatever the value).
std::optional<std::string> early_usage_error(const CLI::App& top, const std::vector<std::string>& args,
                                             const CLI::App*& at) {
  // The list is never empty here, because parse_command_line returns earlier when there are no
  // arguments.
  const std::string& first = args.front();
  // Help and version are the only dash-led words allowed before the subcommand. "--port serve",
  // for example, is refused.
  if (first.starts_with("-") && first != "-h" && first != "--help" && first != "-V" && first != "--version") {
    return fmt::format("unexpected argument '{}' before the subcommand", readable(first));
  }
  if (!first.starts_with("-")) {
    try {
      // Setting at makes any later usage line name the subcommand that was written, even for the
      // flag error found below.
      at = top.get_subcommand(first);
    } catch (const CLI::OptionNotFound&) {
      return fmt::format("unrecognized subcommand '{}'", readable(first));
    }
  }
  // Every word up to "--" is scanned. "--sse-support=false" is refused with 'false', and
  // "--sse-support=" with an empty value, since '=' must come right after the full name.
  for (const auto& arg : args) {
    if (arg == "--") break;
    for (std::string_view flag : flag_long_names()) {
      if (arg.size() > flag.size() && arg.starts_with(flag) && arg[flag.size()] == '=') {
        return fmt::format("{}: the flag takes no value, but '{}' was given", flag,
                           readable(std::string_view(arg).substr(flag.size() + 1)));
      }
    }
  }
  return std::nullopt;
}

// The chosen subcommand, deepest first.
const CLI::App* selected(const CLI::App& app) {
  const CLI::App* current = &app;
  while (!current->get_subcommands().empty()) current = current->get_subcommands().front();
  return current;
}

std::string usage_failure_text(const CLI::App* top, std::string_view what, const CLI::App* at = nullptr) {
  if (at == nullptr) at = selected(*top);
  std::string name = top->get_name();
  // The subcommand's name is added only when one was chosen, as in "tavoro serve".
  if (at != top) name += " " + at->get_name();
  return fmt::format("error: {}\n\n{}\nFor more information, try '--help'.\n", what,
                     CLI::Formatter().make_usage(at, name));
}

// Installed as the top command's failure message, so errors reported through CLI11's exit get the
// same layout as the ones built here.
std::string usage_failure(const CLI::App* top, const CLI::Error& e) { return usage_failure_text(top, e.what()); }

// The top command's own help, whichever subcommand was chosen.
std::string top_help(const CLI::App& top) {
  return top.get_formatter()->make_help(&top, top.get_name(), CLI::AppFormatMode::Normal);
}

// A value the definition guarantees but the parse result lacks.
struct MissingValue {
  std::string id;
};

// Reads the chosen subcommand's values into record fields, option by option.
class Values {
 public:
  // std::visit in read_record picks the overload by field type. Texts and lists need a value,
  // while an optional text and a flag may be absent. A count falls back to its default text.
  explicit Values(const CLI::App& sub) : sub_(sub) {}

  void read(const OptionDescription& def, std::string& field) const { field = last(def); }
  void read(const OptionDescription& def, std::vector<std::string>& field) const {
    auto* opt = option(def);
    if (opt->results().empty()) throw MissingValue{std::string(def.id)};
    field = opt->results();
  }
  void read(const OptionDescription& def, std::optional<std::string>& field) const {
    auto* opt = option(def);
    if (opt->results().empty()) {
      field = std::nullopt;
    } else {
      field = opt->results().back();
    }
  }
  // A flag is true once it has appeared at least once.
  void read(const OptionDescription& def, bool& field) const { field = option(def)->count() > 0; }
  void read(const OptionDescription& def, std::uint64_t& field) const {
    auto* opt = option(def);
    // With no value given, the default text set by add_field_option is parsed; text that does not
    // parse becomes MissingValue.
    std::string text = opt->results().empty() ? opt->get_default_str() : opt->results().back();
    auto value = parse_decimal(text, std::numeric_limits<std::uint64_t>::max());
    if (!value) throw MissingValue{std::string(def.id)};
    field = *value;
  }

 private:
  const CLI::Option* option(const OptionDescription& def) const {
    // An option this subcommand lacks comes back as null and is reported as a missing value.
    auto* opt = sub_.get_option_no_throw(std::string(def.long_name));
    if (opt == nullptr) throw MissingValue{std::string(def.id)};
    return opt;
  }
  std::string last(const OptionDescription& def) const {
    auto* opt = option(def);
    if (opt->results().empty()) throw MissingValue{std::string(def.id)};
    return opt->results().back();
  }

  const CLI::App& sub_;
};

// The tool's record, field by field from the subcommand's options.
template <class R>
R read_record(const CLI::App& sub, const ToolDescription<R>& tool) {
  const Values values(sub);
  R record{};
  for (const auto& field : tool.fields) {
    std::visit([&](auto member) { values.read(field.option, record.*member); }, field.member);
  }
  return record;
}

ServeCommand read_serve_command(const CLI::App& serve) {
  auto value = [&](const char* name) {
    auto* opt = serve.get_option(name);
    // The last value wins, whether it came from the command line or from a non-empty environment
    // variable; otherwise the default text is used.
    return opt->results().empty() ? opt->get_default_str() : opt->results().back();
  };
  ServeCommand command;
  // Text that names no transport falls back to stdio.
  command.transport = parse_transport_value(value("--transport")).value_or(Transport::stdio);
  command.host = value("--host");
  // CLI11 skips a variable that is set but empty; for the host that is a value like any other.
  const char* host_env = std::getenv("TAVORO_HOST");
  // Acts only when the variable is set but empty, because a non-empty one already gave the option
  // a result; the host then becomes empty text.
  if (serve.get_option("--host")->results().empty() && host_env != nullptr) command.host = host_env;
  // With max 65535 the cast to 16 bits keeps the value; refused text gives 8080.
  command.port = static_cast<std::uint16_t>(parse_decimal(value("--port"), 65535).value_or(8080));
  auto* sse = serve.get_option("--sse-support");
  // On unless the last value is exactly "false"; no value at all means on.
  command.sse_support = sse->results().empty() || sse->results().back() != "false";
  return command;
}

}  // namespace

// This order is the order of the names in messages and in the validator's description.
std::vector<std::string> transport_value_names() { return {"stdio", "http"}; }

std::optional<Transport> parse_transport_value(std::string_view text) {
  if (text == "stdio") return Transport::stdio;
  if (text == "http") return Transport::http;
  return std::nullopt;
}

void build_cli_subcommands(CLI::App& top) {
  for_each_tool([&](const auto& tool) {
    auto* sub = top.add_subcommand(std::string(tool.subcommand));
    for (const auto& field : tool.fields) add_field_option(*sub, field);
    sub->description(std::string(tool.about));
  });
}

std::unique_ptr<CLI::App> build_cli_command() {
  auto top = std::make_unique<CLI::App>("", "tavoro");

  auto* serve = top->add_subcommand("serve", "Start the MCP server (stdio or HTTP transport)");
  serve->add_option("--transport")
      ->description("Transport to use")
      ->type_name("TRANSPORT")
      ->default_str("stdio")
      ->envname("TAVORO_TRANSPORT")
      ->check(transport_validator());
  serve->add_option("--host")
      ->description("Host to bind (HTTP transport only)")
      ->type_name("HOST")
      ->default_str("127.0.0.1")
      ->envname("TAVORO_HOST");
  serve->add_option("--port")
      ->description("Port to bind (HTTP transport only)")
      ->type_name("PORT")
      ->default_str(std::to_string(8080))
      ->envname("TAVORO_PORT")
      ->check(decimal_validator(65535));
  serve->add_flag("--sse-support")
      ->description("Enable legacy SSE endpoint alongside Streamable HTTP (HTTP transport only)")
      ->default_str("true")
      ->envname("TAVORO_SSE_SUPPORT")
      ->disable_flag_override()
      ->check(boolean_word_validator());
  // With a parse-complete callback of its own, serve's environment is read only when serve is the chosen command.
  serve->parse_complete_callback([serve] { check_empty_environment(*serve); });

  build_cli_subcommands(*top);

  auto* help = top->add_subcommand("help", "Print this message or the help of the given subcommand(s)");
  help->add_option("subcommand")->description("The subcommand whose help to print")->type_name("SUBCOMMAND");

  // Exactly one subcommand must be chosen, which lets parse_command_line take front() of the
  // chosen list.
  top->require_subcommand(1);
  top->set_version_flag("-V,--version", fmt::format("tavoro {}", program_version), "Print version");
  top->description("High-performance MCP server and CLI for OWL ontology management");
  top->failure_message(usage_failure);
  return top;
}

std::expected<MainCommand, ParseExit> parse_command_line(const std::vector<std::string>& args) {
  auto app = build_cli_command();
  // With no arguments, the top help goes to the error stream with status 2.
  if (args.empty()) return std::unexpected(ParseExit{2, "", top_help(*app)});

  std::ostringstream out;
  std::ostringstream err;
  const CLI::App* at = app.get();
  if (auto message = early_usage_error(*app, args, at)) {
    return std::unexpected(ParseExit{2, "", usage_failure_text(app.get(), *message, at)});
  }
  try {
    // CLI11's vector form of parse takes arguments from the back, so the list is given reversed.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app->parse(reversed);
  } catch (const CLI::ParseError& e) {
    // exit writes help, version text or the failure message into out and err. Its status is 0 for
    // help and version, and any other status becomes 2.
    int status = app->exit(e, out, err);
    return std::unexpected(ParseExit{status == 0 ? 0 : 2, out.str(), err.str()});
  }

  const CLI::App* sub = app->get_subcommands().front();
  if (sub->get_name() == "help") {
    auto* names = sub->get_option("subcommand");
    // With no name, the top help goes to the output stream. An unknown name is a usage error with
    // status 2.
    if (names->results().empty()) return std::unexpected(ParseExit{0, top_help(*app), ""});
    const std::string& name = names->results().front();
    try {
      return std::unexpected(ParseExit{0, app->get_subcommand(name)->help(app->get_name()), ""});
    } catch (const CLI::OptionNotFound&) {
      return std::unexpected(
          ParseExit{2, "", usage_failure_text(app.get(), fmt::format("unrecognized subcommand '{}'", readable(name)))});
    }
  }
  if (sub->get_name() == "serve") return read_serve_command(*sub);

  std::optional<CliCommand> command;
  try {
    // find_tool stops at the first tool whose subcommand name matches.
    find_tool([&](const auto& tool) {
      if (tool.subcommand != sub->get_name()) return false;
      command = CliCommand(read_record(*sub, tool));
      return true;
    });
  } catch (const MissingValue& e) {
    return std::unexpected(ParseExit{
        2, "", usage_failure_text(app.get(), "the following required argument was not provided: " + e.id)});
  }
  // No tool matched the chosen subcommand, so the top help goes to the error stream with status 2.
  if (!command) return std::unexpected(ParseExit{2, "", top_help(*app)});
  return std::move(*command);
}

}  // namespace tavoro
