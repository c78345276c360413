// The SPARQL runner's JSON answers and failure texts.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sparql/runner.hpp"

namespace tavoro {
namespace {

std::string doc(const std::string& body) {
  return "<?xml version=\"1.0\"?>\n<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
         "xmlns:ex=\"http://x/\">\n" + body + "</rdf:RDF>\n";
}

const std::string data = doc(
    "<rdf:Description rdf:about=\"http://x/a\"><ex:label>plain</ex:label>"
    "<ex:n rdf:datatype=\"http://www.w3.org/2001/XMLSchema#integer\">5</ex:n>"
    "<ex:s rdf:datatype=\"http://www.w3.org/2001/XMLSchema#string\">typed</ex:s>"
    "<ex:l xml:lang=\"en\">hello</ex:l><ex:q>say \"hi\"\nnow</ex:q></rdf:Description>"
    "<rdf:Description rdf:about=\"http://x/b\"><ex:label>bee</ex:label></rdf:Description>");

std::string answer(const std::vector<std::string>& docs, const std::string& query) {
  auto r = run_sparql(docs, query);
  return r ? *r : "error: " + r.error().display();
}

TEST(RunSparql, SelectShapes) {
  EXPECT_EQ(answer({data}, "SELECT ?s ?label WHERE { ?s <http://x/label> ?label } ORDER BY ?s"),
            R"({
  "head": {
    "vars": [
      "s",
      "label"
    ]
  },
  "results": {
    "bindings": [
      {
        "label": {
          "type": "literal",
          "value": "plain"
        },
        "s": {
          "type": "uri",
          "value": "http://x/a"
        }
      },
      {
        "label": {
          "type": "literal",
          "value": "bee"
        },
        "s": {
          "type": "uri",
          "value": "http://x/b"
        }
      }
    ]
  }
})");
  EXPECT_EQ(answer({data}, "SELECT ?x WHERE { ?x <http://x/none> ?y }"),
            "{\n  \"head\": {\n    \"vars\": [\n      \"x\"\n    ]\n  },\n  \"results\": {\n    \"bindings\": []\n  }\n}");

  auto literals = nlohmann::json::parse(answer({data}, "SELECT ?n ?s ?l ?u WHERE { <http://x/a> <http://x/n> ?n ; "
                                                       "<http://x/s> ?s ; <http://x/l> ?l OPTIONAL { ?z <http://x/u> ?u } }"));
  const auto& b = literals["results"]["bindings"][0];
  EXPECT_EQ(b["n"]["datatype"], "http://www.w3.org/2001/XMLSchema#integer");
  EXPECT_FALSE(b["s"].contains("datatype"));
  EXPECT_EQ(b["l"]["xml:lang"], "en");
  EXPECT_FALSE(b["l"].contains("datatype"));
  EXPECT_FALSE(b.contains("u"));
}

TEST(RunSparql, AskAndConstruct) {
  EXPECT_EQ(answer({data}, "ASK { ?s ?p ?o }"), "{\n  \"boolean\": true,\n  \"head\": {}\n}");
  EXPECT_EQ(answer({data}, "CONSTRUCT { ?s <http://x/q> ?q } WHERE { ?s <http://x/q> ?q }"),
            "{\n  \"head\": {},\n  \"triples\": [\n    \"<http://x/a> <http://x/q> \\\"say \\\\\\\"hi\\\\\\\"\\\\nnow\\\"\"\n  ]\n}");
}

TEST(RunSparql, BlankNodesDoNotMergeAcrossDocuments) {
  const std::string one = doc("<rdf:Description rdf:nodeID=\"n\"><ex:p>1</ex:p><ex:r>x</ex:r></rdf:Description>");
  const std::string two = doc("<rdf:Description rdf:nodeID=\"n\"><ex:p>2</ex:p></rdf:Description>");
  const char* join = "ASK { ?b <http://x/p> \"1\" . ?b <http://x/p> \"2\" }";
  EXPECT_EQ(answer({one, two}, join), "{\n  \"boolean\": false,\n  \"head\": {}\n}");
  EXPECT_EQ(answer({one}, "ASK { ?b <http://x/p> \"1\" . ?b <http://x/r> \"x\" }"),
            "{\n  \"boolean\": true,\n  \"head\": {}\n}");
}

TEST(RunSparql, FailureTexts) {
  EXPECT_TRUE(answer({data}, "SELECT ?s WHERE { ?s ex:p ?o }").starts_with("error: OWL parse error: SPARQL parse error: "));
  const auto broken = answer({data, "<rdf:RDF", data}, "ASK {}");
  EXPECT_TRUE(broken.starts_with("error: OWL parse error: RDF load error: ")) << broken;
}

}  // namespace
}  // namespace tavoro
