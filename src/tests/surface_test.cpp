// What a client or a shell user reads, compared byte for byte with the texts stored in data/surface: the tools/list
// answer, the help of every command, the usage errors of the command line, and the answers to tool calls whose
// arguments the decoder refuses. The texts come from the built program itself (`serve` over the standard streams,
// or one run per command line).
//
// After a deliberate change of one of these texts, rewrite the stored files with TAVORO_WRITE_SURFACE=1 and read
// the difference before committing it.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "test_support.hpp"

namespace tavoro {
namespace {

using tavoro::testing::read_text;
using tavoro::testing::ScratchDir;
using tavoro::testing::write_text;
using Json = nlohmann::ordered_json;

// The folder of stored texts, taken from a build-time definition.
const std::filesystem::path surface_dir = TAVORO_SURFACE_DIR;

// Wraps the text in single quotes, inside which the shell treats nothing as special, and turns
// each ' into '\'' (close, escaped quote, reopen). For example, it's becomes 'it'\''s'.
std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  return out + "'";
}

struct ProgramRun {
  // The program's exit code, or -1 when it did not exit normally.
  int status;
  std::string out;
  std::string err;
};

// Runs the program with the arguments, standard input read from `input` (or empty), no tavoro variables set.
ProgramRun run_program(const ScratchDir& dir, const std::vector<std::string>& args, const std::string& input = "") {
  // The input file is written even when empty, so standard input is always redirected from a file.
  write_text(dir / "in.txt", input);
  // The command runs from the scratch folder so that relative paths such as "f" resolve there. env
  // -u drops the listed variables so the outer environment cannot change what the program prints.
  std::string cmd = "cd " + shell_quote(dir.path().string()) + " && env -u TAVORO_LOG -u NO_COLOR -u TAVORO_TRANSPORT -u TAVORO_HOST -u TAVORO_PORT "
                    "-u TAVORO_SSE_SUPPORT " +
                    shell_quote(TAVORO_BINARY);
  for (const auto& a : args) cmd += " " + shell_quote(a);
  cmd += " <" + shell_quote((dir / "in.txt").string()) + " >" + shell_quote((dir / "out.txt").string()) + " 2>" +
         shell_quote((dir / "err.txt").string());
  const int raw = std::system(cmd.c_str());
  // std::system returns a wait status, which WIFEXITED and WEXITSTATUS decode, and a run ended by
  // a signal yields -1.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_text(dir / "out.txt"), read_text(dir / "err.txt")};
}

// Compares with the stored file, or rewrites it when asked to.
void expect_surface(const std::string& name, const std::string& text) {
  const auto path = surface_dir / name;
  // Any non-empty value rewrites the stored file and returns without comparing, so the check
  // passes whatever the text is.
  if (const char* write = std::getenv("TAVORO_WRITE_SURFACE"); write != nullptr && *write != '\0') {
    std::filesystem::create_directories(path.parent_path());
    write_text(path, text);
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  const std::string stored = read_text(path);
  if (stored == text) return;
  // Finds the first differing byte and shows up to 400 bytes starting 200 before it. For example,
  // a difference at byte 1000 shows bytes 800 to 1199 of both texts.
  std::size_t at = 0;
  while (at < stored.size() && at < text.size() && stored[at] == text[at]) ++at;
  const std::size_t from = at < 200 ? 0 : at - 200;
  ADD_FAILURE() << name << " differs at byte " << at << "\n--- stored\n"
                << stored.substr(from, 400) << "\n--- now\n"
                << text.substr(from, 400);
}

// ---- command lines -------------------------------------------------------------------------------------------

struct CommandLine {
  std::vector<std::string> args;
  ProgramRun run;
};

std::vector<CommandLine> run_each(const ScratchDir& dir, const std::vector<std::vector<std::string>>& lines) {
  std::vector<CommandLine> runs;
  // Runs happen one after another in the same folder. in.txt, out.txt and err.txt are overwritten
  // each time and read before the next run starts.
  for (const auto& args : lines) runs.push_back({args, run_program(dir, args)});
  return runs;
}

std::string command_lines_text(const std::vector<CommandLine>& runs) {
  std::string text;
  for (const auto& [args, run] : runs) {
    // Each run is written as its arguments in JSON, its exit status and both streams with their
    // byte counts, so a stray trailing newline shows up in the stored file.
    text += "$ tavoro " + Json(args).dump() + "\n";
    text += "status " + std::to_string(run.status) + "\n";
    text += "--- stdout, " + std::to_string(run.out.size()) + " bytes\n" + run.out + "\n";
    text += "--- stderr, " + std::to_string(run.err.size()) + " bytes\n" + run.err + "\n";
  }
  return text;
}

const std::vector<std::string> subcommands = {
    "serve",          "add-axiom",  "add-axioms",        "remove-axiom",       "find-axioms",
    "get-all-axioms", "add-prefix", "ontology-metadata", "get-labels-for-iri", "set-ontology-iri",
    "test-quality",   "test-pitfalls", "sparql",         "help"};

TEST(Surface, HelpOfEveryCommand) {
  ScratchDir dir;
  // No arguments at all, the help flags and the version flags come first. The loop then adds three
  // forms for each of the 14 subcommands, 48 lines in all.
  std::vector<std::vector<std::string>> lines = {{}, {"--help"}, {"-h"}, {"help"}, {"--version"}, {"-V"}};
  for (const auto& sub : subcommands) {
    lines.push_back({sub, "--help"});
    lines.push_back({sub, "-h"});
    lines.push_back({"help", sub});
  }
  expect_surface("help.txt", command_lines_text(run_each(dir, lines)));
}

// Each subcommand with a full set of good options; every usage error below is one change to such a set.
struct GoodLine {
  std::string subcommand;
  std::vector<std::vector<std::string>> options;  // each: the option and its value, if it takes one
};

// serve and help have no entry here, because their usage errors are listed directly in the test
// below.
const std::vector<GoodLine> good_lines = {
    {"add-axiom", {{"--file", "f"}, {"--axiom", "a"}}},
    {"add-axioms", {{"--file", "f"}, {"--axiom", "a"}}},
    {"remove-axiom", {{"--file", "f"}, {"--axiom", "a"}}},
    {"find-axioms",
     {{"--file", "f"}, {"--pattern", "p"}, {"--limit", "5"}, {"--include-labels"}, {"--annotation-property", "x"}}},
    {"get-all-axioms", {{"--file", "f"}, {"--limit", "5"}, {"--include-labels"}, {"--annotation-property", "x"}}},
    {"add-prefix", {{"--file", "f"}, {"--prefix", "ex:"}, {"--uri", "u"}}},
    {"ontology-metadata", {{"--file", "f"}}},
    {"get-labels-for-iri", {{"--file", "f"}, {"--iri", "i"}, {"--annotation-property", "x"}}},
    {"set-ontology-iri", {{"--file", "f"}, {"--iri", "i"}, {"--version-iri", "v"}}},
    {"test-quality", {{"--file", "f"}}},
    {"test-pitfalls", {{"--file", "f"}, {"--pitfalls", "P02"}}},
    {"sparql", {{"--file", "f"}, {"--query", "q"}}},
};

std::vector<std::string> flatten(const std::string& sub, const std::vector<std::vector<std::string>>& options) {
  std::vector<std::string> args = {sub};
  // Gives the subcommand followed by each option's one or two words, in order.
  for (const auto& o : options) args.insert(args.end(), o.begin(), o.end());
  return args;
}

TEST(Surface, UsageErrorsOfTheCommandLine) {
  ScratchDir dir;
  std::vector<std::vector<std::string>> lines = {
      {"frobnicate"}, {"--file", "f"}, {"help", "nope"}, {"serve", "--version"}, {"serve", "extra"},
      {"serve", "--transport", "HTTP"}, {"serve", "--port", "65536"}, {"serve", "--port", "abc"},
      {"serve", "--sse-support=true"}, {"serve", "--port"},
  };
  // For each good line this adds the subcommand alone and the good options plus an unknown one.
  // Then, for each option, it adds the line without it, the line with it twice, and either a flag
  // given with =no or a valued option moved to the end without its value.
  for (const auto& good : good_lines) {
    lines.push_back({good.subcommand});
    auto foreign = good.options;
    foreign.push_back({"--no-such-option", "v"});
    lines.push_back(flatten(good.subcommand, foreign));
    for (std::size_t i = 0; i < good.options.size(); ++i) {
      auto without = good.options;
      without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
      lines.push_back(flatten(good.subcommand, without));  // an optional one left out runs the tool: not here
      auto twice = good.options;
      twice.push_back(good.options[i]);
      lines.push_back(flatten(good.subcommand, twice));
      const auto& option = good.options[i];
      if (option.size() == 1) {
        auto with_value = good.options;
        with_value[i] = {option[0] + "=no"};
        lines.push_back(flatten(good.subcommand, with_value));
      } else {
        // Starts from the line without the option so that appending only its name leaves it as the
        // last word, with no value.
        auto last = without;
        last.push_back({option[0]});  // the value missing at the end
        lines.push_back(flatten(good.subcommand, last));
      }
    }
  }
  for (const char* sub : {"find-axioms", "get-all-axioms"}) {
    // Limits refused as text: negative, a word, 2^64, which overflows 64 bits, empty, a fraction,
    // a plus sign, a leading space and hex.
    for (const char* limit : {"-1", "ten", "18446744073709551616", "", "1.5", "+5", " 5", "0x10"}) {
      lines.push_back({sub, "--file", "f", "--pattern", "p", "--limit", limit});
    }
  }
  // Leaving out an optional option runs the tool, which is not what this table is about: keep the usage errors.
  auto runs = run_each(dir, lines);
  // Only runs that exit with status 2 are kept, so lines that actually run a tool drop out of the
  // table.
  std::erase_if(runs, [](const CommandLine& line) { return line.run.status != 2; });
  expect_surface("usage_errors.txt", command_lines_text(runs));
}

// ---- tool calls ----------------------------------------------------------------------------------------------

enum class Kind { text, texts, count, flag, optional_text };

struct ToolFields {
  std::string name;
  // Each field's name and kind, used to build both the generated calls with missing fields and
  // those with refused values.
  std::vector<std::pair<std::string, Kind>> fields;
};

const std::vector<ToolFields> tools = {
    {"add_axiom", {{"owl_file_path", Kind::text}, {"axiom_str", Kind::text}}},
    {"add_axioms", {{"owl_file_path", Kind::text}, {"axiom_strs", Kind::texts}}},
    {"remove_axiom", {{"owl_file_path", Kind::text}, {"axiom_str", Kind::text}}},
    {"find_axioms",
     {{"owl_file_path", Kind::text},
      {"pattern", Kind::text},
      {"limit", Kind::count},
      {"include_labels", Kind::flag},
      {"annotation_property", Kind::optional_text}}},
    {"get_all_axioms",
     {{"owl_file_path", Kind::text},
      {"limit", Kind::count},
      {"include_labels", Kind::flag},
      {"annotation_property", Kind::optional_text}}},
    {"add_prefix", {{"owl_file_path", Kind::text}, {"prefix", Kind::text}, {"uri", Kind::text}}},
    {"ontology_metadata", {{"owl_file_path", Kind::text}}},
    {"get_labels_for_iri",
     {{"owl_file_path", Kind::text}, {"iri", Kind::text}, {"annotation_property", Kind::optional_text}}},
    {"set_ontology_iri",
     {{"owl_file_path", Kind::text}, {"iri", Kind::optional_text}, {"version_iri", Kind::optional_text}}},
    {"test_quality", {{"owl_file_path", Kind::text}}},
    {"test_pitfalls", {{"owl_file_path", Kind::text}, {"pitfalls", Kind::optional_text}}},
    {"sparql_query", {{"owl_file_paths", Kind::texts}, {"query", Kind::text}}},
};

// Values the field's kind refuses (a value it accepts would let the call run).
std::vector<std::string> refused_values(Kind kind) {
  switch (kind) {
    // These are raw JSON texts spliced into the request, so values like 18446744073709551616 reach
    // the server unparsed.
    case Kind::text: return {"null", "true", "7", "-7", "2.5", "[]", R"(["s"])", "{}"};
    case Kind::texts: return {"null", R"("s")", "7", "2.5", "[7]", R"(["s",null])", R"(["s",["t"]])", "{}"};
    case Kind::count:
      // A count refuses 100.0, 1e2 and -0.0 even though each equals an integer, as well as 2^64
      // and a value one below the 64-bit signed minimum.
      return {"null",  "true", "-1",  "2.5", "100.0", R"("5")", "[]", "{}", "18446744073709551616",
              "-9223372036854775809", "1e2", "-0.0"};
    case Kind::flag: return {"null", R"("true")", "1", "[]", "{}"};
    case Kind::optional_text: return {"true", "7", "[]", R"({"a":1})"};
  }
  // Not reached for any listed kind; it only gives the function a return on every path.
  return {};
}

// An accepted value for each kind, used to fill the other fields while one field is left out.
Json good_value(Kind kind) {
  switch (kind) {
    case Kind::text: return "s";
    case Kind::texts: return Json::array({"s"});
    case Kind::count: return 5;
    case Kind::flag: return true;
    case Kind::optional_text: return "o";
  }
  return nullptr;
}

// The params of the tools/call requests, as JSON text; an arguments member that is left out is left out.
std::vector<std::string> tool_call_params() {
  // The hand-written calls cover arguments that are missing, null or not an object, names that are
  // padded, empty, wrongly cased, unknown, missing or not text, a duplicate key, an extra member,
  // strings with escapes and odd characters, and extreme numbers.
  std::vector<std::string> params = {
      R"({"name":"add_axiom"})",
      R"({"name":"add_axiom","arguments":null})",
      R"({"name":" add_axiom"})",
      R"({"name":"  add_axiom","arguments":{}})",
      R"({"name":""})",
      R"({"name":" \t"})",
      R"({"name":"","arguments":{}})",
      R"({"name":"ADD_AXIOM","arguments":{"owl_file_path":"a","axiom_str":"b"}})",
      R"({"name":"nope"})",
      R"({"name":"nope","arguments":{}})",
      R"({"name":"add_axiom","arguments":[]})",
      R"({"name":"add_axiom","arguments":"x"})",
      R"({"name":"add_axiom","arguments":7})",
      R"({"arguments":{}})",
      R"({"name":3,"arguments":{}})",
      R"({"name":null,"arguments":{}})",
      // The first refused member in byte order of keys stops the walk, before any missing field.
      R"({"name":"add_axiom","arguments":{"owl_file_path":1,"axiom_str":2}})",
      R"({"name":"add_axiom","arguments":{"axiom_str":5}})",
      R"({"name":"find_axioms","arguments":{"pattern":1,"limit":"x","include_labels":2}})",
      R"({"name":"find_axioms","arguments":{"Limit":"x","annotation_property":[],"include_labels":"y"}})",
      R"({"name":"add_axiom","arguments":{"owl_file_path":"a","axiom_str":"b","axiom_str":7}})",
      R"({"name":"add_axiom","arguments":{"owl_file_path":"a","extra":[1,{}]}})",
      // Texts as the messages quote them.
      R"({"name":"find_axioms","arguments":{"limit":"a\"b\\c\n\t\r\u0000\u0007é\u0301"}})",
      R"({"name":"find_axioms","arguments":{"limit":"\u0378\u0915\u093c a\u00a0b\u3000"}})",
      R"({"name":"find_axioms","arguments":{"limit":"\u00ad\u2028\ue000\ud83d\ude00\u4e2d\u001f\u007f\u0080"}})",
      R"({"name":"find_axioms","arguments":{"limit":1.7976931348623157e308}})",
      R"({"name":"find_axioms","arguments":{"limit":5e-324}})",
      R"({"name":"find_axioms","arguments":{"limit":123456789012345678901234567890}})",
  };
  for (const auto& tool : tools) {
    // Each tool is also called with empty arguments.
    params.push_back(Json{{"name", tool.name}, {"arguments", Json::object()}}.dump());
    for (const auto& [field, kind] : tool.fields) {
      // Only text and texts fields get a call with that field left out and every other field given
      // a good value.
      if (kind == Kind::text || kind == Kind::texts) {
        Json args = Json::object();
        for (const auto& [other, other_kind] : tool.fields)
          if (other != field) args[other] = good_value(other_kind);
        params.push_back(Json{{"name", tool.name}, {"arguments", args}}.dump());
      }
      for (const auto& value : refused_values(kind)) {
        // A refused value is sent as the only argument, so its own message is what the answer
        // shows.
        params.push_back(R"({"name":")" + tool.name + R"(","arguments":{")" + field + R"(":)" + value + "}}");
      }
    }
  }
  return params;
}

TEST(Surface, ToolCatalogueAndRefusedToolCalls) {
  ScratchDir dir;
  const auto params = tool_call_params();
  // tools/list takes id 0 and call i takes id i+1, which is how answers map back to their params.
  std::string input = R"({"jsonrpc":"2.0","id":0,"method":"tools/list","params":{}})"
                      "\n";
  for (std::size_t i = 0; i < params.size(); ++i) {
    input += R"({"jsonrpc":"2.0","id":)" + std::to_string(i + 1) + R"(,"method":"tools/call","params":)" +
             params[i] + "}\n";
  }
  // All requests go to one serve run over standard input, and that run must exit with status 0.
  const ProgramRun run = run_program(dir, {"serve"}, input);
  ASSERT_EQ(run.status, 0) << run.err;
  // Answers may come in any order; each carries its id.
  std::map<std::size_t, std::string> answers;
  std::size_t start = 0;
  while (start < run.out.size()) {
    // The last line may lack a newline, in which case the line ends at the end of the output.
    std::size_t end = run.out.find('\n', start);
    if (end == std::string::npos) end = run.out.size();
    std::string line = run.out.substr(start, end - start);
    // Each line is parsed only to read its id, and the text itself is stored unchanged.
    answers[Json::parse(line).at("id").get<std::size_t>()] = std::move(line);
    start = end + 1;
  }
  // One answer per request. A duplicate or missing id would change this count.
  ASSERT_EQ(answers.size(), params.size() + 1);
  expect_surface("tools_list.json", answers[0] + "\n");
  std::string calls;
  // The transcript pairs each request's params with its answer, in request order, whatever order
  // the answers came in.
  for (std::size_t i = 0; i < params.size(); ++i) calls += "> " + params[i] + "\n< " + answers[i + 1] + "\n";
  expect_surface("tool_calls.txt", calls);
}

}  // namespace
}  // namespace tavoro
