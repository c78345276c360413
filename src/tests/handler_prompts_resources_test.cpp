// OntologyServerHandler: the prompt texts, the active-files resource, and tool calls passed through to the tools.
#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "handler/ontology_server_handler.hpp"
#include "test_support.hpp"

namespace tavoro {
namespace {

using tavoro::testing::run_sync;
using tavoro::testing::ScratchDir;

// One row of the table: the prompt name, the arguments as the request sends them (std::nullopt
// sends none at all), and the expected message text, or nullptr when the name must be refused.
struct PromptCase {
  const char* name;
  std::optional<std::map<std::string, std::string>> arguments;
  const char* text;  // nullptr: unknown prompt
};

class PromptTable : public ::testing::TestWithParam<PromptCase> {};

// Each case builds its own handler, so no case can see state left by another.
TEST_P(PromptTable, FillsArgumentsOrAnswersUnknownPrompt) {
  const auto& c = GetParam();
  OntologyServerHandler handler(new_shared_manager());
  auto result = run_sync(handler.get_prompt({c.name, c.arguments}));
  // A refused name yields error -32602 with the name quoted exactly as sent, so the empty name
  // gives "Unknown prompt: " with nothing after it. No error data is attached.
  if (!c.text) {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, -32602);
    EXPECT_EQ(result.error().message, std::string("Unknown prompt: ") + c.name);
    EXPECT_FALSE(result.error().data);
    return;
  }
  // Streaming the error message means a failed call shows why it failed rather than only that it
  // failed.
  ASSERT_TRUE(result) << result.error().message;
  ASSERT_EQ(result->messages.size(), 1u);
  EXPECT_EQ(result->messages[0].role, "user");
  // The single user message carries the template with the arguments substituted in.
  EXPECT_EQ(result->messages[0].content.text, c.text);
  EXPECT_FALSE(result->description);
}

using Map = std::map<std::string, std::string>;

// The rows pin the substitution rules. A missing or absent argument becomes '?'. Extra keys are
// ignored. Spaces are kept. An empty value stays '' rather than becoming '?'. Keys match
// case-sensitively, so "Parent" does not fill parent. Prompt names match exactly, so a different
// case or a trailing space is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, PromptTable,
    ::testing::Values(
        PromptCase{"ask_for_axioms_about", std::nullopt, "What axioms include the string '?'?"},
        PromptCase{"ask_for_axioms_about", Map{{"topic", " Pizza "}, {"other", "x"}},
                   "What axioms include the string ' Pizza '?"},
        PromptCase{"add_subclass_of", Map{{"child", "Dog"}, {"parent", "Animal"}},
                   "Add a subClassOf axiom where the subclass is 'Dog' and the superclass is 'Animal'"},
        PromptCase{"add_subclass_of", Map{{"child", "Dog"}},
                   "Add a subClassOf axiom where the subclass is 'Dog' and the superclass is '?'"},
        PromptCase{"add_subclass_of", Map{{"child", ""}, {"Parent", "x"}},
                   "Add a subClassOf axiom where the subclass is '' and the superclass is '?'"},
        PromptCase{"Add_SubClass_Of", Map{}, nullptr}, PromptCase{"add_subclass_of ", std::nullopt, nullptr},
        PromptCase{"", std::nullopt, nullptr}));

// The prompt, tool and resource lists never change, so their order, their counts and the absence
// of a next cursor are all fixed.
TEST(OntologyServerHandler, CataloguesAreFixed) {
  OntologyServerHandler handler(new_shared_manager());
  auto prompts = run_sync(handler.list_prompts({}));
  ASSERT_TRUE(prompts);
  ASSERT_EQ(prompts->prompts.size(), 2u);
  EXPECT_EQ(prompts->prompts[0].name, "ask_for_axioms_about");
  EXPECT_EQ(prompts->prompts[1].name, "add_subclass_of");
  ASSERT_EQ(prompts->prompts[1].arguments.size(), 2u);
  EXPECT_EQ(prompts->prompts[1].arguments[1].name, "parent");
  EXPECT_EQ(prompts->prompts[1].arguments[1].required, true);
  EXPECT_FALSE(prompts->next_cursor);

  // The cursor is ignored: all 12 tools still come back, and no next cursor is returned.
  auto tools = run_sync(handler.list_tools({"some-cursor"}));
  ASSERT_TRUE(tools);
  EXPECT_EQ(tools->tools.size(), 12u);
  EXPECT_FALSE(tools->next_cursor);

  auto resources = run_sync(handler.list_resources({}));
  ASSERT_TRUE(resources);
  ASSERT_EQ(resources->resources.size(), 1u);
  // Dumping and reparsing into nlohmann::json compares the resource as a JSON object, so member
  // order does not matter but any extra member does.
  mcp::Json json = resources->resources[0];
  // Exactly these members: no title, no size.
  EXPECT_EQ(nlohmann::json::parse(json.dump()), nlohmann::json({{"uri", "resource://active"},
                                                                 {"name", "active"},
                                                                 {"description", "List of currently loaded ontology file paths"},
                                                                 {"mimeType", "application/json"}}));
}

TEST(OntologyServerHandler, ActiveResourceListsLoadedPaths) {
  ScratchDir dir;
  auto manager = new_shared_manager();
  OntologyServerHandler handler(manager);

  // Before any tool call has loaded a file, the resource is an empty JSON array, yet it still
  // carries its URI and MIME type.
  auto empty = run_sync(handler.read_resource({"resource://active"}));
  ASSERT_TRUE(empty);
  ASSERT_EQ(empty->contents.size(), 1u);
  EXPECT_EQ(empty->contents[0].text, "[]");
  EXPECT_EQ(empty->contents[0].mime_type, "application/json");
  EXPECT_EQ(empty->contents[0].uri, "resource://active");

  std::filesystem::copy_file(tavoro::testing::corpus("ontologies/bfo-core.ofn"), dir / "bfo.ofn");
  auto canonical = std::filesystem::canonical(dir / "bfo.ofn").string();
  // A search that matches nothing still loads the file, and loading alone puts its path on the
  // list.
  mcp::CallToolRequestParams call{"find_axioms", mcp::Json{{"owl_file_path", canonical}, {"pattern", "NoMatch"}}};
  ASSERT_TRUE(run_sync(handler.call_tool(call)));

  auto one = run_sync(handler.read_resource({"resource://active"}));
  ASSERT_TRUE(one);
  // The list is pretty-printed with a two-space indent, so one path reads as "[", then two spaces
  // and the quoted path, then "]".
  EXPECT_EQ(one->contents[0].text, "[\n  " + nlohmann::json(canonical).dump() + "\n]");

  // A file created through one spelling of its path and named again through another is listed under both.
  const std::string spelled = (dir.path() / "." / "made.ofn").string();
  // The path is spelled with "/./", and add_axiom on a file that does not exist yet creates it
  // under that spelling.
  ASSERT_TRUE(run_sync(handler.call_tool(
      {"add_axiom", mcp::Json{{"owl_file_path", spelled}, {"axiom_str", "Declaration(Class(<http://e/A>))"}}})));
  // std::filesystem::canonical needs the file to exist, so it can only be taken after add_axiom
  // has made it.
  const std::string made = std::filesystem::canonical(spelled).string();
  ASSERT_TRUE(run_sync(handler.call_tool({"find_axioms", mcp::Json{{"owl_file_path", made}, {"pattern", "A"}}})));
  auto three = run_sync(handler.read_resource({"resource://active"}));
  ASSERT_TRUE(three);
  // Sorting both sides checks which keys are listed without depending on the order the resource
  // lists them in.
  auto listed = nlohmann::json::parse(three->contents[0].text).get<std::vector<std::string>>();
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> keys = {canonical, spelled, made};
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(listed, keys);

  // The URI must match exactly: a trailing slash, an upper-case scheme or another name are each
  // refused with -32602.
  for (const char* uri : {"resource://active/", "RESOURCE://active", "resource://other"}) {
    auto unknown = run_sync(handler.read_resource({uri}));
    ASSERT_FALSE(unknown) << uri;
    EXPECT_EQ(unknown.error().code, -32602);
    EXPECT_EQ(unknown.error().message, std::string("Unknown resource URI: ") + uri);
  }
  // Every path released the lock.
  EXPECT_TRUE(manager->mutex.try_lock());
  manager->mutex.unlock();
}

// Failures inside a tool call come back as error results carrying a message, not as exceptions.
TEST(OntologyServerHandler, ToolCallFailuresBecomeToolErrors) {
  OntologyServerHandler handler(new_shared_manager());
  auto unknown = run_sync(handler.call_tool({"no_such_tool", mcp::Json::object()}));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message, "Unknown tool: no_such_tool");

  // A path that does not exist is reported with the "IO error: " prefix.
  auto missing = run_sync(handler.call_tool({"ontology_metadata", mcp::Json{{"owl_file_path", "/no/such/file.owl"}}}));
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().message.starts_with("IO error: ")) << missing.error().message;

  // Without an arguments object even an unknown name fails on the arguments first.
  auto unknown_no_args = run_sync(handler.call_tool({"no_such_tool", std::nullopt}));
  ASSERT_FALSE(unknown_no_args);
  EXPECT_TRUE(unknown_no_args.error().message.starts_with("Invalid arguments for tool 'no_such_tool'"))
      << unknown_no_args.error().message;

  // A known tool with no arguments object fails in the same way as an unknown one.
  auto no_args = run_sync(handler.call_tool({"find_axioms", std::nullopt}));
  ASSERT_FALSE(no_args);
  EXPECT_TRUE(no_args.error().message.starts_with("Invalid arguments for tool 'find_axioms'"))
      << no_args.error().message;
}

}  // namespace
}  // namespace tavoro
