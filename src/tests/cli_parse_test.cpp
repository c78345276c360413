// The command-line definition parsed in-process: serve's values and their environment fallbacks, the subcommands'
// values, and the usage errors with their exit statuses.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/command_line.hpp"

namespace tavoro {
namespace {

using Args = std::vector<std::string>;
using Env = std::vector<std::pair<const char*, const char*>>;

// The serve variables that ScopedEnv clears before every parse. A value set in the shell running
// the tests cannot reach a case, and a case sets only the variables it names.
constexpr const char* serve_variables[] = {"TAVORO_TRANSPORT", "TAVORO_HOST", "TAVORO_PORT", "TAVORO_SSE_SUPPORT"};

// Sets the given serve variables for one parse, all others unset, and restores the environment afterwards.
class ScopedEnv {
 public:
  // Saves each serve variable's current value, or nullopt when it is unset, and unsets it. Then it
  // applies the case's pairs with overwrite on, so a name given twice in env ends with its last
  // value.
  explicit ScopedEnv(const Env& env) {
    for (const char* name : serve_variables) {
      const char* old = std::getenv(name);
      // Set-to-empty must stay apart from unset. Restoring an empty value as unset would change
      // later cases, and env_host_empty expects an empty TAVORO_HOST to be a real value.
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      unsetenv(name);
    }
    for (auto [name, value] : env) setenv(name, value, 1);
  }
  // Restores each variable from the owned copy in saved_. The pointer getenv returned may not stay
  // valid across the setenv and unsetenv calls made since.
  ~ScopedEnv() {
    for (auto& [name, value] : saved_) {
      if (value) setenv(name, value->c_str(), 1);
      else unsetenv(name);
    }
  }

 private:
  // Names point into serve_variables, which has static storage, so raw pointers are enough here;
  // the values are owned strings.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// Parses args with exactly the given serve variables set. ScopedEnv's destructor runs once
// parse_command_line has returned, so the environment is restored before any test examines the
// result.
std::expected<MainCommand, ParseExit> parse(const Args& args, const Env& env = {}) {
  ScopedEnv scoped(env);
  return parse_command_line(args);
}

// One ServeValues row: the arguments and environment fed to parse, then the transport, host, port
// and SSE flag the ServeCommand must hold. The name becomes the test's suffix through the lambda
// that ends the instantiation.
struct ServeCase {
  const char* name;
  Args args;
  Env env;
  Transport transport;
  const char* host;
  std::uint16_t port;
  bool sse_support;
};

class ServeValues : public ::testing::TestWithParam<ServeCase> {};

// The error text is streamed only when the ASSERT fails, which is when error() is valid. std::get
// throws if another alternative came back, and that also fails the test.
TEST_P(ServeValues, ResolveCommandLineThenEnvironmentThenDefault) {
  const auto& c = GetParam();
  auto parsed = parse(c.args, c.env);
  ASSERT_TRUE(parsed) << parsed.error().err;
  const auto& serve = std::get<ServeCommand>(*parsed);
  EXPECT_EQ(serve.transport, c.transport);
  EXPECT_EQ(serve.host, c.host);
  EXPECT_EQ(serve.port, c.port);
  EXPECT_EQ(serve.sse_support, c.sse_support);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServeValues,
    ::testing::Values(
        ServeCase{"defaults", {"serve"}, {}, Transport::stdio, "127.0.0.1", 8080, true},
        ServeCase{"options", {"serve", "--transport", "http", "--host", "0.0.0.0", "--port", "9000"}, {},
                  Transport::http, "0.0.0.0", 9000, true},
        ServeCase{"equals_form", {"serve", "--transport=http", "--port=0"}, {}, Transport::http, "127.0.0.1", 0, true},
        ServeCase{"port_max", {"serve", "--port", "65535"}, {}, Transport::stdio, "127.0.0.1", 65535, true},
        ServeCase{"leading_zeros_are_decimal", {"serve", "--port", "010"}, {}, Transport::stdio, "127.0.0.1", 10,
                  true},
        ServeCase{"env_transport", {"serve"}, {{"TAVORO_TRANSPORT", "http"}}, Transport::http, "127.0.0.1", 8080,
                  true},
        ServeCase{"option_beats_env",
                  {"serve", "--transport", "stdio", "--port", "1"},
                  {{"TAVORO_TRANSPORT", "http"}, {"TAVORO_PORT", "2"}},
                  Transport::stdio, "127.0.0.1", 1, true},
        ServeCase{"env_host_and_port", {"serve"}, {{"TAVORO_HOST", "::1"}, {"TAVORO_PORT", "7000"}},
                  Transport::stdio, "::1", 7000, true},
        ServeCase{"env_host_empty", {"serve"}, {{"TAVORO_HOST", ""}}, Transport::stdio, "", 8080, true},
        ServeCase{"env_sse_false", {"serve"}, {{"TAVORO_SSE_SUPPORT", "false"}}, Transport::stdio, "127.0.0.1", 8080,
                  false},
        ServeCase{"env_sse_true", {"serve"}, {{"TAVORO_SSE_SUPPORT", "true"}}, Transport::stdio, "127.0.0.1", 8080,
                  true},
        ServeCase{"flag_beats_env_false", {"serve", "--sse-support"}, {{"TAVORO_SSE_SUPPORT", "false"}},
                  Transport::stdio, "127.0.0.1", 8080, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The message only has to appear somewhere in err, so a row checks the offending token or option
// name without fixing the whole wording.
struct UsageCase {
  const char* name;
  Args args;
  Env env;
  const char* message;  // a part of the error text
};

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

// Every usage error leaves out empty, carries status 2, and includes the usage line in err besides
// the row's own fragment.
TEST_P(UsageErrors, EndWithStatusTwoAndTheMessageOnStandardError) {
  const auto& c = GetParam();
  auto parsed = parse(c.args, c.env);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().status, 2);
  EXPECT_EQ(parsed.error().out, "");
  EXPECT_NE(parsed.error().err.find(c.message), std::string::npos) << parsed.error().err;
  EXPECT_NE(parsed.error().err.find("Usage: tavoro"), std::string::npos) << parsed.error().err;
}

// Environment values are refused like command-line ones: TAVORO_PORT=abc fails as --port abc does.
// An empty TAVORO_PORT or TAVORO_SSE_SUPPORT is refused rather than treated as unset, and the
// message names the option. The SSE variable takes only lowercase true or false, so "0" and
// "FALSE" fail. A limit of 18446744073709551616, one above the largest 64-bit value, is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrors,
    ::testing::Values(
        UsageCase{"unknown_subcommand", {"frobnicate"}, {}, "frobnicate"},
        UsageCase{"option_without_subcommand", {"--file", "x"}, {}, "--file"},
        UsageCase{"transport_case_sensitive", {"serve", "--transport", "HTTP"}, {}, "HTTP"},
        UsageCase{"transport_lists_values", {"serve", "--transport", "tcp"}, {}, "stdio, http"},
        UsageCase{"transport_names_option", {"serve", "--transport", "tcp"}, {}, "--transport <TRANSPORT>"},
        UsageCase{"port_too_big", {"serve", "--port", "65536"}, {}, "65536"},
        UsageCase{"port_not_a_number", {"serve", "--port", "abc"}, {}, "abc"},
        UsageCase{"port_hex", {"serve", "--port", "0x10"}, {}, "0x10"},
        // Only the bad byte becomes U+FFFD; the well-formed character before it stays.
        UsageCase{"port_invalid_utf8", {"serve", "--port", "\xC3\xA9\xFF"}, {}, "'\u00e9\ufffd' is not"},
        UsageCase{"port_missing_value", {"serve", "--port"}, {}, "--port"},
        UsageCase{"env_port_refused", {"serve"}, {{"TAVORO_PORT", "abc"}}, "abc"},
        UsageCase{"env_port_empty", {"serve"}, {{"TAVORO_PORT", ""}}, "--port"},
        UsageCase{"env_transport_refused", {"serve"}, {{"TAVORO_TRANSPORT", "Stdio"}}, "Stdio"},
        UsageCase{"env_sse_zero", {"serve"}, {{"TAVORO_SSE_SUPPORT", "0"}}, "--sse-support"},
        UsageCase{"env_sse_upper", {"serve"}, {{"TAVORO_SSE_SUPPORT", "FALSE"}}, "FALSE"},
        UsageCase{"env_sse_empty", {"serve"}, {{"TAVORO_SSE_SUPPORT", ""}}, "--sse-support"},
        UsageCase{"sse_flag_with_value", {"serve", "--sse-support=true"}, {}, "--sse-support"},
        UsageCase{"labels_flag_with_value", {"find-axioms", "--file", "f", "--pattern", "p", "--include-labels=no"},
                  {}, "--include-labels"},
        UsageCase{"version_after_serve", {"serve", "--version"}, {}, "--version"},
        UsageCase{"serve_positional", {"serve", "extra"}, {}, "extra"},
        UsageCase{"missing_axiom", {"add-axiom", "--file", "f"}, {}, "--axiom"},
        UsageCase{"missing_file", {"ontology-metadata"}, {}, "--file"},
        UsageCase{"add_axioms_needs_one", {"add-axioms", "--file", "f"}, {}, "--axiom"},
        UsageCase{"single_option_twice", {"add-axiom", "--file", "a", "--file", "b", "--axiom", "x"}, {}, "--file"},
        UsageCase{"repeated_takes_one_value", {"add-axioms", "--file", "f", "--axiom", "A", "B"}, {}, "B"},
        UsageCase{"limit_negative", {"find-axioms", "--file", "f", "--pattern", "p", "--limit", "-1"}, {}, "--limit"},
        UsageCase{"limit_not_a_number", {"get-all-axioms", "--file", "f", "--limit", "ten"}, {}, "ten"},
        UsageCase{"limit_too_big", {"get-all-axioms", "--file", "f", "--limit", "18446744073709551616"}, {},
                  "18446744073709551616"},
        UsageCase{"labels_need_iri", {"get-labels-for-iri", "--file", "f"}, {}, "--iri"},
        UsageCase{"foreign_option", {"ontology-metadata", "--file", "f", "--pattern", "p"}, {}, "--pattern"},
        UsageCase{"sparql_needs_query", {"sparql", "--file", "f"}, {}, "--query"},
        UsageCase{"help_unknown_subcommand", {"help", "nope"}, {}, "nope"}),
    [](const auto& info) { return std::string(info.param.name); });

// With no arguments the top help comes back as an error: status 2 and nothing on out. Each
// subcommand is searched as two spaces, its name and one more space. The trailing space stops "
// add-axiom" from matching inside the add-axioms line.
TEST(CommandLine, NoArgumentWritesTopHelpToStandardErrorWithStatusTwo) {
  auto parsed = parse({});
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().status, 2);
  EXPECT_EQ(parsed.error().out, "");
  const auto& help = parsed.error().err;
  for (const char* sub : {"serve", "add-axiom", "add-axioms", "remove-axiom", "find-axioms", "get-all-axioms",
                          "add-prefix", "ontology-metadata", "get-labels-for-iri", "set-ontology-iri",
                          "test-quality", "test-pitfalls", "sparql", "help"}) {
    EXPECT_NE(help.find(std::string("  ") + sub + " "), std::string::npos) << sub;
  }
  EXPECT_NE(help.find("High-performance MCP server and CLI for OWL ontology management"), std::string::npos);
}

// Help and version also come back on the error side, but with status 0 and their text on out. -V
// matches --version, "serve -h" and "help serve" match "serve --help", and "help" matches
// "--help".
TEST(CommandLine, HelpAndVersionGoToStandardOutputWithStatusZero) {
  auto version = parse({"--version"});
  ASSERT_FALSE(version);
  EXPECT_EQ(version.error().status, 0);
  EXPECT_EQ(version.error().out, "tavoro 1.0.10\n");
  EXPECT_EQ(parse({"-V"}).error().out, "tavoro 1.0.10\n");

  auto serve_help = parse({"serve", "--help"});
  auto help_serve = parse({"help", "serve"});
  ASSERT_FALSE(serve_help);
  ASSERT_FALSE(help_serve);
  EXPECT_EQ(serve_help.error().status, 0);
  EXPECT_EQ(help_serve.error().status, 0);
  EXPECT_EQ(serve_help.error().out, help_serve.error().out);
  EXPECT_EQ(parse({"serve", "-h"}).error().out, serve_help.error().out);
  for (const char* part : {"--transport", "TRANSPORT", "TAVORO_TRANSPORT", "--host", "HOST", "--port", "PORT",
                           "TAVORO_PORT", "--sse-support", "TAVORO_SSE_SUPPORT", "Transport to use"}) {
    EXPECT_NE(serve_help.error().out.find(part), std::string::npos) << part;
  }

  // Help needs no required option.
  auto add_help = parse({"add-axiom", "--help"});
  ASSERT_FALSE(add_help);
  EXPECT_EQ(add_help.error().status, 0);
  // add-axiom is missing --file and --axiom here, yet --help still gives status 0, so a missing
  // required option does not turn help into a usage error.
  EXPECT_NE(add_help.error().out.find("Axiom in OWL functional syntax, e.g. SubClassOf(:Dog :Animal)"),
            std::string::npos);
  auto top_help = parse({"help"});
  ASSERT_FALSE(top_help);
  EXPECT_EQ(top_help.error().out, parse({"--help"}).error().out);
}

// Unwraps two variant levels: MainCommand to CliCommand to R. Each mismatch records a failure with
// EXPECT, because ASSERT cannot return a value, and then returns a default R. The calling test
// goes on and compares fields against empty values.
template <class R>
R parsed_as(const Args& args, const Env& env = {}) {
  auto parsed = parse(args, env);
  EXPECT_TRUE(parsed) << (parsed ? "" : parsed.error().err);
  if (!parsed) return R{};
  auto* cli = std::get_if<CliCommand>(&*parsed);
  EXPECT_NE(cli, nullptr);
  auto* record = cli ? std::get_if<R>(cli) : nullptr;
  EXPECT_NE(record, nullptr);
  return record ? *record : R{};
}

// Repeated options keep their command-line order even with other options between them, and
// --axiom=C counts like --axiom C. For sparql, the single --query between two --file values leaves
// both files in order.
TEST(CommandLine, RepeatedOptionsKeepCommandLineOrder) {
  auto add = parsed_as<AddAxioms>({"add-axioms", "--axiom", "B", "--file", "f", "--axiom", "A", "--axiom=C"});
  EXPECT_EQ(add.owl_file_path, "f");
  EXPECT_EQ(add.axiom_strs, (std::vector<std::string>{"B", "A", "C"}));
  auto sparql = parsed_as<SparqlQuery>({"sparql", "--file", "/b.owl", "--query", "ASK {}", "--file", "/a.owl"});
  EXPECT_EQ(sparql.owl_file_paths, (std::vector<std::string>{"/b.owl", "/a.owl"}));
  EXPECT_EQ(sparql.query, "ASK {}");
}

// find-axioms without --limit gets 100, include_labels false and no annotation property. An
// explicit --limit 0 stays 0 and is not replaced by the default.
TEST(CommandLine, OptionalValuesAndDefaults) {
  auto find = parsed_as<FindAxioms>({"find-axioms", "--file", "f", "--pattern", "Sub.*"});
  EXPECT_EQ(find.pattern, "Sub.*");
  EXPECT_EQ(find.limit, 100u);
  EXPECT_FALSE(find.include_labels);
  EXPECT_FALSE(find.annotation_property);

  auto all = parsed_as<GetAllAxioms>(
      {"get-all-axioms", "--file", "f", "--limit", "0", "--include-labels", "--annotation-property", "rdfs:label"});
  EXPECT_EQ(all.limit, 0u);
  EXPECT_TRUE(all.include_labels);
  EXPECT_EQ(all.annotation_property, "rdfs:label");
  EXPECT_EQ(parsed_as<GetAllAxioms>({"get-all-axioms", "--file", "f", "--limit", "18446744073709551615"}).limit,
            18446744073709551615u);

  auto set = parsed_as<SetOntologyIri>({"set-ontology-iri", "--file", "f"});
  EXPECT_FALSE(set.iri);
  EXPECT_FALSE(set.version_iri);
  // An empty --version-iri is stored as "", which differs from leaving it out (nullopt). Options
  // may come in any order.
  auto set_both = parsed_as<SetOntologyIri>({"set-ontology-iri", "--file", "f", "--version-iri", "", "--iri", "i"});
  EXPECT_EQ(set_both.iri, "i");
  EXPECT_EQ(set_both.version_iri, "");  // given empty is not absent

  EXPECT_FALSE(parsed_as<TestPitfalls>({"test-pitfalls", "--file", "f"}).pitfalls);
  EXPECT_EQ(parsed_as<TestPitfalls>({"test-pitfalls", "--file", "f", "--pitfalls", "P04,P08"}).pitfalls, "P04,P08");
  auto labels = parsed_as<GetLabelsForIri>({"get-labels-for-iri", "--file", "f", "--iri", "ex:Dog"});
  EXPECT_EQ(labels.iri, "ex:Dog");
  EXPECT_FALSE(labels.annotation_property);
  auto prefix = parsed_as<AddPrefix>({"add-prefix", "--file", "f", "--prefix", "ex:", "--uri", "http://e/"});
  EXPECT_EQ(prefix.prefix, "ex:");
  EXPECT_EQ(prefix.uri, "http://e/");
}

// bad holds values every serve row refuses: port abc, transport x and an empty SSE value. Even so,
// add-axiom parses and "help serve" gives status 0, so these variables are not checked for other
// subcommands or for help.
TEST(CommandLine, ServeVariablesDoNotReachOtherSubcommands) {
  Env bad = {{"TAVORO_PORT", "abc"}, {"TAVORO_TRANSPORT", "x"}, {"TAVORO_SSE_SUPPORT", ""}};
  auto add = parsed_as<AddAxiom>({"add-axiom", "--file", "f", "--axiom", "SubClassOf(:A :B)"}, bad);
  EXPECT_EQ(add.owl_file_path, "f");
  EXPECT_EQ(add.axiom_str, "SubClassOf(:A :B)");
  EXPECT_EQ(parse({"help", "serve"}, bad).error().status, 0);
}

}  // namespace
}  // namespace tavoro
