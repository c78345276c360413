// Decoding tool arguments and dispatching tool calls by name: whole message texts.
#include <gtest/gtest.h>

#include "tools/dispatch.hpp"

namespace tavoro {
namespace {

// Returns either the error message of the dispatch or "ok:" and the matched tool's name. A null
// `arguments_json` leaves the request without arguments. The name is taken from `tool_names` at
// the variant index, so this relies on `tool_names` listing the tools in the same order as the
// alternatives of OntologyTools.
std::string outcome(std::string_view name, const char* arguments_json) {
  mcp::CallToolRequestParams request;
  request.name = std::string(name);
  // The text "null" still sets `arguments`, to a JSON null; dispatch rejects that just as it
  // rejects an absent field, because both fail the object check.
  if (arguments_json) request.arguments = mcp::Json::parse(arguments_json);
  auto r = parse_tool_call(std::move(request));
  if (!r) return r.error().message();
  return "ok:" + std::string(tool_names[r->index()]);
}

// Arguments are checked before the name, so "nope" with no arguments gets the invalid-arguments
// message and not "Unknown tool". That message trims the name (" add_axiom" shows as 'add_axiom',
// " \t" counts as empty). The name lookup is exact and case-sensitive, so "  add_axiom" and
// "ADD_AXIOM" are unknown.
TEST(ParseToolCall, MessagesForEveryFailure) {
  struct Case {
    const char* name;
    const char* args;
    std::string expected;
  };
  // Decoding errors win over missing fields: {"axiom_str":5} fails on its type although
  // owl_file_path is absent. {"owl_file_path":1,"axiom_str":2} reports 2, because "axiom_str"
  // sorts before "owl_file_path". 18446744073709551616 is one past the u64 maximum, so the reader
  // holds it as a float and it fails as "floating point". 18446744073709551615 fits. -1 is an
  // in-range integer, so it is an "invalid value" rather than an "invalid type". Null is accepted
  // only for optional texts. The quoting cases escape U+0301 even after "é" and U+093C after its
  // base letter, but copy the emoji and the CJK character as written.
  const Case cases[] = {
      // Dispatch.
      {"add_axiom", nullptr, "Invalid arguments for tool 'add_axiom': Missing 'arguments' field in the request"},
      {"add_axiom", "null", "Invalid arguments for tool 'add_axiom': Missing 'arguments' field in the request"},
      {" add_axiom", nullptr, "Invalid arguments for tool 'add_axiom': Missing 'arguments' field in the request"},
      {"  add_axiom", "{}", "Unknown tool:   add_axiom"},
      {"", nullptr, "Invalid arguments: tool name cannot be empty"},
      {" \t", nullptr, "Invalid arguments: tool name cannot be empty"},
      {"", "{}", "Unknown tool: "},
      {"ADD_AXIOM", R"({"owl_file_path":"a","axiom_str":"b"})", "Unknown tool: ADD_AXIOM"},
      {"nope", nullptr, "Invalid arguments for tool 'nope': Missing 'arguments' field in the request"},
      {"add_axiom", R"({"owl_file_path":"a","axiom_str":"b","extra":[1,{}]})", "ok:add_axiom"},
      // Missing fields, in declaration order.
      {"add_axiom", "{}", "missing field `owl_file_path`"},
      {"sparql_query", "{}", "missing field `owl_file_paths`"},
      {"add_axiom", R"({"owl_file_path":"a"})", "missing field `axiom_str`"},
      {"ontology_metadata", R"({"owl_file_path":"a"})", "ok:ontology_metadata"},
      {"test_quality", R"({"owl_file_path":"a"})", "ok:test_quality"},
      {"test_pitfalls", R"({"owl_file_path":"a"})", "ok:test_pitfalls"},
      {"set_ontology_iri", R"({"owl_file_path":"a"})", "ok:set_ontology_iri"},
      // Wrong kinds: the smallest key is reported first, before any missing field.
      {"add_axiom", R"({"owl_file_path":1,"axiom_str":2})", "invalid type: integer `2`, expected a string"},
      {"add_axiom", R"({"axiom_str":5})", "invalid type: integer `5`, expected a string"},
      {"add_axiom", R"({"owl_file_path":null})", "invalid type: null, expected a string"},
      {"add_axiom", R"({"owl_file_path":["a"]})", "invalid type: sequence, expected a string"},
      {"find_axioms", R"({"owl_file_path":"a","pattern":"p","limit":2.5})",
       "invalid type: floating point `2.5`, expected u64"},
      {"find_axioms", R"({"owl_file_path":"a","pattern":"p","limit":100.0})",
       "invalid type: floating point `100.0`, expected u64"},
      {"find_axioms", R"({"owl_file_path":"a","pattern":"p","limit":-1})", "invalid value: integer `-1`, expected u64"},
      {"find_axioms", R"({"owl_file_path":"a","pattern":"p","limit":null})", "invalid type: null, expected u64"},
      {"find_axioms", R"({"owl_file_path":"a","pattern":"p","limit":true})",
       "invalid type: boolean `true`, expected u64"},
      {"find_axioms", R"({"owl_file_path":"a","pattern":"p","limit":"5"})",
       "invalid type: string \"5\", expected u64"},
      {"find_axioms", R"({"owl_file_path":"a","pattern":"p","limit":18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {"find_axioms", R"({"owl_file_path":"a","pattern":"p","limit":18446744073709551615})", "ok:find_axioms"},
      {"find_axioms", R"({"owl_file_path":"a","pattern":"p","include_labels":"yes"})",
       "invalid type: string \"yes\", expected a boolean"},
      {"find_axioms", R"({"owl_file_path":"a","pattern":"p","include_labels":[]})",
       "invalid type: sequence, expected a boolean"},
      {"find_axioms", R"({"owl_file_path":"a","pattern":"p","include_labels":{}})",
       "invalid type: map, expected a boolean"},
      {"find_axioms", R"({"owl_file_path":"a","pattern":"p","annotation_property":3})",
       "invalid type: integer `3`, expected a string"},
      {"set_ontology_iri", R"({"owl_file_path":"a","version_iri":3})", "invalid type: integer `3`, expected a string"},
      {"test_pitfalls", R"({"owl_file_path":"a","pitfalls":null})", "ok:test_pitfalls"},
      {"add_axioms", R"({"owl_file_path":"a","axiom_strs":"x"})", "invalid type: string \"x\", expected a sequence"},
      {"add_axioms", R"({"owl_file_path":"a","axiom_strs":["x",7]})", "invalid type: integer `7`, expected a string"},
      {"add_axioms", R"({"owl_file_path":"a","axiom_strs":[]})", "ok:add_axioms"},
      {"sparql_query", R"({"owl_file_paths":[],"query":"ASK {}"})", "ok:sparql_query"},
      // Debug quoting of strings.
      {"find_axioms", R"({"limit":"a\"b\\c\n\t\r\u0000\u0007é\u0301"})",
       "invalid type: string \"a\\\"b\\\\c\\n\\t\\r\\0\\u{7}é\\u{301}\", expected u64"},
      {"find_axioms", R"({"limit":"\u0378"})", "invalid type: string \"\\u{378}\", expected u64"},  // unassigned
      {"find_axioms", R"({"limit":"\u0915\u093c"})",  // a combining mark after its base letter
       "invalid type: string \"\u0915\\u{93c}\", expected u64"},
      {"find_axioms", R"({"limit":"a\u00a0b"})", "invalid type: string \"a\\u{a0}b\", expected u64"},
      {"find_axioms", R"({"limit":"\u3000 x"})", "invalid type: string \"\\u{3000} x\", expected u64"},
      {"find_axioms", R"({"limit":"\u00ad\u2028\ue000\ud83d\ude00\u4e2d"})",  // format, separator, private use
       "invalid type: string \"\\u{ad}\\u{2028}\\u{e000}\U0001F600\u4E2D\", expected u64"},
  };
  // The name and the arguments, or "-" when there are none, are streamed so that a failing row can
  // be identified.
  for (const auto& c : cases) EXPECT_EQ(outcome(c.name, c.args), c.expected) << c.name << " " << (c.args ? c.args : "-");
}

TEST(DeserializeToolArgs, DefaultsAndValues) {
  auto decode = [](const char* json) {
    // `deserialize_tool_args` takes its object by value, so the parsed object is copied in.
    return deserialize_tool_args<FindAxioms>(JsonValue::parse(json).get_ref<const JsonObject&>());
  };
  // "Limit" differs from "limit" only in case; it is an unknown key, is ignored, and the default
  // limit of 100 stays. An empty "pattern" still counts as given.
  auto defaults = decode(R"({"owl_file_path":"a","pattern":"","Limit":5})");
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->limit, 100u);
  EXPECT_FALSE(defaults->include_labels);
  EXPECT_FALSE(defaults->annotation_property);
  EXPECT_EQ(defaults->pattern, "");

  auto given = decode(R"({"owl_file_path":"a","pattern":"p","limit":0,"include_labels":true,
                          "annotation_property":"rdfs:comment"})");
  ASSERT_TRUE(given);
  // An explicit 0 is kept, not replaced by the default of 100.
  EXPECT_EQ(given->limit, 0u);
  EXPECT_TRUE(given->include_labels);
  EXPECT_EQ(given->annotation_property, "rdfs:comment");

  // A repeated key reaches the decoder once, with the value written last.
  auto repeated = decode(R"({"owl_file_path":"a","pattern":"first","pattern":"last"})");
  ASSERT_TRUE(repeated);
  // The repeated key therefore raises no error of its own.
  EXPECT_EQ(repeated->pattern, "last");
}

}  // namespace
}  // namespace tavoro
