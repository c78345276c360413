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

enum class Kind { single, repeated, flag };
enum class ValueType { text, u64 };

struct OptionDef {
  std::string_view id;
  std::string_view long_name;
  Kind kind;
  bool required;
  std::string_view help;
  ValueType type = ValueType::text;
  std::string_view default_text = {};
};

struct SubcommandDef {
  std::string_view name;
  std::string_view about;
  std::vector<OptionDef> options;
};

constexpr std::string_view file_help = "Absolute path to the OWL file";
constexpr std::string_view limit_help = "Maximum number of results to return";
constexpr std::string_view labels_help = "Append human-readable labels after ## comments";
constexpr std::string_view label_property_help = "IRI or CURIE of the annotation property to use for labels";

OptionDef file_option() { return {"file", "--file", Kind::single, true, file_help}; }

// The ontology subcommands in the order they are listed; the index is the OntologyTools alternative they fill.
const std::vector<SubcommandDef>& subcommand_definitions() {
  static const std::vector<SubcommandDef> table = {
      {"add-axiom",
       "Add a single OWL axiom in functional syntax to an ontology file",
       {file_option(),
        {"axiom", "--axiom", Kind::single, true, "Axiom in OWL functional syntax, e.g. SubClassOf(:Dog :Animal)"}}},
      {"add-axioms",
       "Add multiple OWL axioms in functional syntax (stops on first failure)",
       {file_option(),
        {"axioms", "--axiom", Kind::repeated, true, "Axioms in OWL functional syntax (one per --axiom flag)"}}},
      {"remove-axiom",
       "Remove a single OWL axiom from an ontology file",
       {file_option(), {"axiom", "--axiom", Kind::single, true, "Axiom in OWL functional syntax to remove"}}},
      {"find-axioms",
       "Search axioms in an OWL file using a regex pattern",
       {file_option(),
        {"pattern", "--pattern", Kind::single, true, "Regex pattern to match against functional-syntax axiom strings"},
        {"limit", "--limit", Kind::single, false, limit_help, ValueType::u64, "100"},
        {"include_labels", "--include-labels", Kind::flag, false, labels_help},
        {"annotation_property", "--annotation-property", Kind::single, false, label_property_help}}},
      {"get-all-axioms",
       "Return all axioms in an OWL file (up to limit)",
       {file_option(),
        {"limit", "--limit", Kind::single, false, limit_help, ValueType::u64, "100"},
        {"include_labels", "--include-labels", Kind::flag, false, labels_help},
        {"annotation_property", "--annotation-property", Kind::single, false, label_property_help}}},
      {"add-prefix",
       "Add a prefix mapping to an ontology file",
       {file_option(),
        {"prefix", "--prefix", Kind::single, true, "Prefix name including colon, e.g. 'ex:'"},
        {"uri", "--uri", Kind::single, true, "The full IRI the prefix expands to"}}},
      {"ontology-metadata", "Return ontology-level annotation axioms (metadata header)", {file_option()}},
      {"get-labels-for-iri",
       "Return all label values for a given IRI or CURIE",
       {file_option(),
        {"iri", "--iri", Kind::single, true, "Full IRI or CURIE (e.g. 'ex:Dog' or '<http://example.org/Dog>')"},
        {"annotation_property", "--annotation-property", Kind::single, false,
         "IRI or CURIE of the annotation property (default: rdfs:label)"}}},
      {"set-ontology-iri",
       "Set or update the ontology IRI (and optional version IRI)",
       {file_option(),
        {"iri", "--iri", Kind::single, false, "The ontology IRI to set"},
        {"version_iri", "--version-iri", Kind::single, false, "Optional version IRI"}}},
      {"test-quality", "Evaluate ontology quality using the OQuaRE framework", {file_option()}},
      {"test-pitfalls",
       "Scan an OWL ontology for common modeling pitfalls",
       {file_option(),
        {"pitfalls", "--pitfalls", Kind::single, false,
         "Comma-separated list of pitfall IDs to check (e.g. \"P04,P08,P11\")"}}},
      {"sparql",
       "Run a SPARQL query over one or more OWL files (merged into one RDF graph)",
       {{"files", "--file", Kind::repeated, true,
         "Absolute path to an OWL file. Repeat --file to merge several (e.g. schema + ABox)"},
        {"query", "--query", Kind::single, true, "SPARQL query string (SELECT, ASK, CONSTRUCT, or DESCRIBE)"}}},
  };
  return table;
}

std::string upper_id(std::string_view id) {
  std::string s(id);
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A text for messages: invalid UTF-8 bytes shown as U+FFFD.
std::string readable(std::string_view text) { return unicode::to_valid_utf8(text); }

std::optional<std::uint64_t> parse_decimal(std::string_view text, std::uint64_t max) {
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
        if (text == "true" || text == "false") return {};
        return fmt::format("invalid value '{}' [possible values: true, false]", readable(text));
      },
      "");
}

void add_defined_option(CLI::App& sub, const OptionDef& def) {
  if (def.kind == Kind::flag) {
    sub.add_flag(std::string(def.long_name))->description(std::string(def.help))->disable_flag_override();
    return;
  }
  auto* opt = sub.add_option(std::string(def.long_name))
                  ->description(std::string(def.help))
                  ->type_name(upper_id(def.id));
  if (def.kind == Kind::repeated) {
    opt->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)->allow_extra_args(false);
  }
  if (def.required) opt->required();
  if (!def.default_text.empty()) opt->default_str(std::string(def.default_text));
  if (def.type == ValueType::u64) opt->check(decimal_validator(std::numeric_limits<std::uint64_t>::max()));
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
    if (value == nullptr || *value != '\0' || serve.get_option(name)->count() != 0) continue;
    std::string text;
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
  const std::string& first = args.front();
  if (first.starts_with("-") && first != "-h" && first != "--help" && first != "-V" && first != "--version") {
    return fmt::format("unexpected argument '{}' before the subcommand", readable(first));
  }
  if (!first.starts_with("-")) {
    try {
      at = top.get_subcommand(first);
    } catch (const CLI::OptionNotFound&) {
      return fmt::format("unrecognized subcommand '{}'", readable(first));
    }
  }
  for (const auto& arg : args) {
    if (arg == "--") break;
    for (std::string_view flag : {"--sse-support", "--include-labels"}) {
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
  if (at != top) name += " " + at->get_name();
  return fmt::format("error: {}\n\n{}\nFor more information, try '--help'.\n", what,
                     CLI::Formatter().make_usage(at, name));
}

std::string usage_failure(const CLI::App* top, const CLI::Error& e) { return usage_failure_text(top, e.what()); }

// The top command's own help, whichever subcommand was chosen.
std::string top_help(const CLI::App& top) {
  return top.get_formatter()->make_help(&top, top.get_name(), CLI::AppFormatMode::Normal);
}

// A value the definition guarantees but the parse result lacks.
struct MissingValue {
  std::string id;
};

// Reads the chosen subcommand's values by option id.
class Values {
 public:
  Values(const CLI::App& sub, const SubcommandDef& def) : sub_(sub), def_(def) {}

  const CLI::Option* option(std::string_view id) const {
    for (const auto& o : def_.options)
      if (o.id == id) return sub_.get_option(std::string(o.long_name));
    throw MissingValue{std::string(id)};
  }
  std::string text(std::string_view id) const {
    auto* opt = option(id);
    if (opt->results().empty()) throw MissingValue{std::string(id)};
    return opt->results().back();
  }
  std::vector<std::string> texts(std::string_view id) const {
    auto* opt = option(id);
    if (opt->results().empty()) throw MissingValue{std::string(id)};
    return opt->results();
  }
  std::optional<std::string> optional_text(std::string_view id) const {
    auto* opt = option(id);
    if (opt->results().empty()) return std::nullopt;
    return opt->results().back();
  }
  bool flag(std::string_view id) const { return option(id)->count() > 0; }
  std::uint64_t count(std::string_view id) const {
    auto* opt = option(id);
    std::string text = opt->results().empty() ? opt->get_default_str() : opt->results().back();
    auto value = parse_decimal(text, std::numeric_limits<std::uint64_t>::max());
    if (!value) throw MissingValue{std::string(id)};
    return *value;
  }

 private:
  const CLI::App& sub_;
  const SubcommandDef& def_;
};

CliCommand read_cli_command(std::size_t index, const Values& v) {
  switch (index) {
    case 0: return AddAxiom{v.text("file"), v.text("axiom")};
    case 1: return AddAxioms{v.text("file"), v.texts("axioms")};
    case 2: return RemoveAxiom{v.text("file"), v.text("axiom")};
    case 3:
      return FindAxioms{v.text("file"), v.text("pattern"), v.count("limit"), v.flag("include_labels"),
                        v.optional_text("annotation_property")};
    case 4:
      return GetAllAxioms{v.text("file"), v.count("limit"), v.flag("include_labels"),
                          v.optional_text("annotation_property")};
    case 5: return AddPrefix{v.text("file"), v.text("prefix"), v.text("uri")};
    case 6: return OntologyMetadata{v.text("file")};
    case 7: return GetLabelsForIri{v.text("file"), v.text("iri"), v.optional_text("annotation_property")};
    case 8: return SetOntologyIri{v.text("file"), v.optional_text("iri"), v.optional_text("version_iri")};
    case 9: return TestQuality{v.text("file")};
    case 10: return TestPitfalls{v.text("file"), v.optional_text("pitfalls")};
    default: return SparqlQuery{v.texts("files"), v.text("query")};
  }
}

ServeCommand read_serve_command(const CLI::App& serve) {
  auto value = [&](const char* name) {
    auto* opt = serve.get_option(name);
    return opt->results().empty() ? opt->get_default_str() : opt->results().back();
  };
  ServeCommand command;
  command.transport = parse_transport_value(value("--transport")).value_or(Transport::stdio);
  command.host = value("--host");
  // CLI11 skips a variable that is set but empty; for the host that is a value like any other.
  const char* host_env = std::getenv("TAVORO_HOST");
  if (serve.get_option("--host")->results().empty() && host_env != nullptr) command.host = host_env;
  command.port = static_cast<std::uint16_t>(parse_decimal(value("--port"), 65535).value_or(8080));
  auto* sse = serve.get_option("--sse-support");
  command.sse_support = sse->results().empty() || sse->results().back() != "false";
  return command;
}

}  // namespace

std::vector<std::string> transport_value_names() { return {"stdio", "http"}; }

std::optional<Transport> parse_transport_value(std::string_view text) {
  if (text == "stdio") return Transport::stdio;
  if (text == "http") return Transport::http;
  return std::nullopt;
}

void build_cli_subcommands(CLI::App& top) {
  for (const auto& def : subcommand_definitions()) {
    auto* sub = top.add_subcommand(std::string(def.name));
    for (const auto& option : def.options) add_defined_option(*sub, option);
    sub->description(std::string(def.about));
  }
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

  top->require_subcommand(1);
  top->set_version_flag("-V,--version", fmt::format("tavoro {}", program_version), "Print version");
  top->description("High-performance MCP server and CLI for OWL ontology management");
  top->failure_message(usage_failure);
  return top;
}

std::expected<MainCommand, ParseExit> parse_command_line(const std::vector<std::string>& args) {
  auto app = build_cli_command();
  if (args.empty()) return std::unexpected(ParseExit{2, "", top_help(*app)});

  std::ostringstream out;
  std::ostringstream err;
  const CLI::App* at = app.get();
  if (auto message = early_usage_error(*app, args, at)) {
    return std::unexpected(ParseExit{2, "", usage_failure_text(app.get(), *message, at)});
  }
  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app->parse(reversed);
  } catch (const CLI::ParseError& e) {
    int status = app->exit(e, out, err);
    return std::unexpected(ParseExit{status == 0 ? 0 : 2, out.str(), err.str()});
  }

  const CLI::App* sub = app->get_subcommands().front();
  if (sub->get_name() == "help") {
    auto* names = sub->get_option("subcommand");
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

  const auto& definitions = subcommand_definitions();
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    if (definitions[i].name != sub->get_name()) continue;
    try {
      return read_cli_command(i, Values(*sub, definitions[i]));
    } catch (const MissingValue& e) {
      return std::unexpected(ParseExit{
          2, "", usage_failure_text(app.get(), "the following required argument was not provided: " + e.id)});
    }
  }
  return std::unexpected(ParseExit{2, "", top_help(*app)});
}

}  // namespace tavoro
