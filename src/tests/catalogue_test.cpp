// The tools/list catalogue, member by member.
#include <gtest/gtest.h>

#include "tools/catalogue.hpp"
#include "tools/dispatch.hpp"

namespace tavoro {
namespace {

// Checks the twelve definitions against tool_names by position, along with each input schema's key
// order, type and required list, and the shape of each property.
TEST(ToolDefinitions, NamesOrderAndRequiredLists) {
  const auto tools = tool_definitions();
  ASSERT_EQ(tools.size(), 12u);
  // These are each tool's required parameters, in the order the schema's required array must list
  // them.
  const std::map<std::string, std::vector<std::string>> required = {
      {"add_axiom", {"owl_file_path", "axiom_str"}},
      {"add_axioms", {"owl_file_path", "axiom_strs"}},
      {"remove_axiom", {"owl_file_path", "axiom_str"}},
      {"find_axioms", {"owl_file_path", "pattern", "limit", "include_labels"}},
      {"get_all_axioms", {"owl_file_path", "limit", "include_labels"}},
      {"add_prefix", {"owl_file_path", "prefix", "uri"}},
      {"ontology_metadata", {"owl_file_path"}},
      {"get_labels_for_iri", {"owl_file_path", "iri"}},
      {"set_ontology_iri", {"owl_file_path"}},
      {"test_quality", {"owl_file_path"}},
      {"test_pitfalls", {"owl_file_path"}},
      {"sparql_query", {"owl_file_paths", "query"}},
  };
  for (std::size_t i = 0; i < tools.size(); ++i) {
    const auto& t = tools[i];
    EXPECT_EQ(t.name, tool_names[i]);
    ASSERT_TRUE(t.description);
    EXPECT_FALSE(t.title);
    const auto& schema = t.input_schema;
    std::vector<std::string> keys;
    // Collecting the keys in iteration order checks that the schema has exactly these three
    // members and no others.
    for (auto it = schema.begin(); it != schema.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"properties", "required", "type"})) << t.name;
    EXPECT_EQ(schema["type"], "object");
    EXPECT_EQ(schema["required"].get<std::vector<std::string>>(), required.at(t.name)) << t.name;
    for (auto it = schema["properties"].begin(); it != schema["properties"].end(); ++it) {
      const auto& p = it.value();
      std::vector<std::string> pkeys;
      for (auto pit = p.begin(); pit != p.end(); ++pit) pkeys.push_back(pit.key());
      EXPECT_TRUE(std::is_sorted(pkeys.begin(), pkeys.end())) << t.name << "." << it.key();
      // listed is true when the property's name appears in this tool's required list.
      const bool listed = std::count(required.at(t.name).begin(), required.at(t.name).end(), it.key()) > 0;
      EXPECT_EQ(p.contains("nullable"), !listed) << t.name << "." << it.key();  // exactly the optional texts
      if (p.contains("nullable")) {
        EXPECT_EQ(p["nullable"], true);
        EXPECT_EQ(p["type"], "string");
      }
    }
  }
  // sparql_query, the last tool, takes a list of paths in owl_file_paths, so it has no single
  // owl_file_path.
  EXPECT_FALSE(tools[11].input_schema["properties"].contains("owl_file_path"));
}

TEST(ToolDefinitions, WrittenForms) {
  const auto tools = tool_definitions();
  // The expected strings are compact JSON with members in alphabetical order, so they fix the
  // content, the order and exactly which members exist.
  EXPECT_EQ(tools[1].input_schema["properties"]["axiom_strs"].dump(),
            R"J({"description":"List of axioms in OWL functional syntax","items":{"type":"string"},"type":"array"})J");
  EXPECT_EQ(tools[3].input_schema["properties"]["annotation_property"].dump(),
            R"J({"description":"IRI or CURIE of the annotation property to use for labels (default: rdfs:label)",)J"
            R"J("nullable":true,"type":"string"})J");
  EXPECT_EQ(tools[3].input_schema["properties"]["limit"].dump(),
            R"J({"description":"Maximum number of results to return (default: 100)","type":"integer"})J");
  // Converting a whole definition to Json shows the form sent out: the schema appears as
  // inputSchema, and there is no title member, matching the empty title checked above.
  mcp::Json written = tools[6];
  EXPECT_EQ(written.dump(),
            R"J({"description":"Return the ontology-level annotation axioms (metadata header) for the given OWL file.",)J"
            R"J("inputSchema":{"properties":{"owl_file_path":{"description":"Absolute path to the OWL file",)J"
            R"J("type":"string"}},"required":["owl_file_path"],"type":"object"},"name":"ontology_metadata"})J");
  EXPECT_EQ(*tools[5].description,
            "Add a prefix mapping (e.g. prefix='ex:' uri='http://example.org/') to the ontology file.");
  EXPECT_EQ(tools[7].input_schema["properties"]["iri"]["description"],
            "Full IRI or CURIE (e.g. 'ex:Dog' or '<http://example.org/Dog>')");
}

}  // namespace
}  // namespace tavoro
