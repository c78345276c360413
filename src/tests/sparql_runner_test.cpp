// The SPARQL runner's JSON answers and failure texts.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "mcp/json_text.hpp"
#include "mcp/jsonrpc.hpp"
#include "mcp/message_text.hpp"
#include "sparql/json_answer.hpp"
#include "sparql/runner.hpp"

namespace tavoro {
namespace {

std::string doc(const std::string& body) {
  return "<?xml version=\"1.0\"?>\n<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
         "xmlns:ex=\"http://x/\">\n" + body + "</rdf:RDF>\n";
}

// Resource a carries a plain literal, an xsd:integer literal, an xsd:string literal, an
// English-tagged literal and a literal with quotes and a newline; b carries one label. That makes
// six triples, which the bound cases below count on.
const std::string data = doc(
    "<rdf:Description rdf:about=\"http://x/a\"><ex:label>plain</ex:label>"
    "<ex:n rdf:datatype=\"http://www.w3.org/2001/XMLSchema#integer\">5</ex:n>"
    "<ex:s rdf:datatype=\"http://www.w3.org/2001/XMLSchema#string\">typed</ex:s>"
    "<ex:l xml:lang=\"en\">hello</ex:l><ex:q>say \"hi\"\nnow</ex:q></rdf:Description>"
    "<rdf:Description rdf:about=\"http://x/b\"><ex:label>bee</ex:label></rdf:Description>");

// Folds success and failure into one string, either the JSON text or "error: " followed by the
// error's display text, so each check compares a single value.
std::string answer(const std::vector<std::string>& docs, const std::string& query) {
  auto r = run_sparql(docs, query);
  return r ? *r : "error: " + r.error().display();
}

TEST(RunSparql, SelectShapes) {
  // The expected text keeps the query's order in head.vars but writes each binding's members in
  // key order ("label" before "s"), indented by two spaces.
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
  // A pattern that matches nothing still answers with the head and its vars and an empty bindings
  // array, not with an error.
  EXPECT_EQ(answer({data}, "SELECT ?x WHERE { ?x <http://x/none> ?y }"),
            "{\n  \"head\": {\n    \"vars\": [\n      \"x\"\n    ]\n  },\n  \"results\": {\n    \"bindings\": []\n  }\n}");

  auto literals = nlohmann::json::parse(answer({data}, "SELECT ?n ?s ?l ?u WHERE { <http://x/a> <http://x/n> ?n ; "
                                                       "<http://x/s> ?s ; <http://x/l> ?l OPTIONAL { ?z <http://x/u> ?u } }"));
  const auto& b = literals["results"]["bindings"][0];
  EXPECT_EQ(b["n"]["datatype"], "http://www.w3.org/2001/XMLSchema#integer");
  // A literal typed xsd:string is written like a plain literal, without a datatype member.
  EXPECT_FALSE(b["s"].contains("datatype"));
  EXPECT_EQ(b["l"]["xml:lang"], "en");
  // A language-tagged literal carries xml:lang and no datatype.
  EXPECT_FALSE(b["l"].contains("datatype"));
  // An unbound variable gets no member at all, not a null.
  EXPECT_FALSE(b.contains("u"));
}

TEST(RunSparql, AskAndConstruct) {
  // ASK answers with "boolean" and an empty "head", and the members come out in key order.
  EXPECT_EQ(answer({data}, "ASK { ?s ?p ?o }"), "{\n  \"boolean\": true,\n  \"head\": {}\n}");
  // Each constructed triple becomes one string of term texts. The literal is quoted, with its
  // quotes and newline backslash-escaped, and the JSON writer then escapes those backslashes and
  // quotes again.
  EXPECT_EQ(answer({data}, "CONSTRUCT { ?s <http://x/q> ?q } WHERE { ?s <http://x/q> ?q }"),
            "{\n  \"head\": {},\n  \"triples\": [\n    \"<http://x/a> <http://x/q> \\\"say \\\\\\\"hi\\\\\\\"\\\\nnow\\\"\"\n  ]\n}");
}

// Both documents use nodeID "n". Loaded together they must still give two distinct blank nodes, so
// no single ?b has both p "1" and p "2".
TEST(RunSparql, BlankNodesDoNotMergeAcrossDocuments) {
  const std::string one = doc("<rdf:Description rdf:nodeID=\"n\"><ex:p>1</ex:p><ex:r>x</ex:r></rdf:Description>");
  const std::string two = doc("<rdf:Description rdf:nodeID=\"n\"><ex:p>2</ex:p></rdf:Description>");
  const char* join = "ASK { ?b <http://x/p> \"1\" . ?b <http://x/p> \"2\" }";
  EXPECT_EQ(answer({one, two}, join), "{\n  \"boolean\": false,\n  \"head\": {}\n}");
  // Inside one document the same nodeID names one node and the join succeeds, which shows that the
  // false above comes from the document boundary.
  EXPECT_EQ(answer({one}, "ASK { ?b <http://x/p> \"1\" . ?b <http://x/r> \"x\" }"),
            "{\n  \"boolean\": true,\n  \"head\": {}\n}");
}

TEST(RunSparql, FailureTexts) {
  // ex: is never declared by a PREFIX, so parsing fails, and the displayed error nests the SPARQL
  // parse error inside the OWL parse error.
  EXPECT_TRUE(answer({data}, "SELECT ?s WHERE { ?s ex:p ?o }").starts_with("error: OWL parse error: SPARQL parse error: "));
  // One truncated document between two good ones fails the whole run with a load error before the
  // query is evaluated, even though ASK {} needs no data.
  const auto broken = answer({data, "<rdf:RDF", data}, "ASK {}");
  EXPECT_TRUE(broken.starts_with("error: OWL parse error: RDF load error: ")) << broken;
}

// The answer as the JSON library writes the whole tree: the reference that the row-by-row writer must match byte for
// byte.
std::string tree_json(const sparql::QueryResults& results) {
  using Json = nlohmann::json;
  // Picks the type from the term's kind. A language tag wins over a datatype, and xsd:string is
  // left out, as in the runner's answers above.
  auto term_object = [](const rdf::RdfTerm& t) {
    Json o = Json::object();
    o["type"] = t.is_iri() ? "uri" : t.is_blank() ? "bnode" : "literal";
    o["value"] = t.value;
    if (t.is_literal() && !t.language.empty()) o["xml:lang"] = t.language;
    else if (t.is_literal() && !t.datatype.empty() && t.datatype != "http://www.w3.org/2001/XMLSchema#string")
      o["datatype"] = t.datatype;
    return o;
  };
  // nlohmann::json keeps object keys sorted, which is where the key order of the expected texts
  // above comes from.
  Json answer = Json::object();
  switch (results.kind) {
    case sparql::QueryResults::Kind::Solutions: {
      Json bindings = Json::array();
      for (const auto& s : results.solutions) {
        Json binding = Json::object();
        for (std::size_t i = 0; i < results.variables.size(); ++i)
          if (s->values[i]) binding[results.variables[i]] = term_object(*s->values[i]);
        bindings.push_back(std::move(binding));
      }
      answer["head"] = Json{{"vars", results.variables}};
      answer["results"] = Json{{"bindings", std::move(bindings)}};
      break;
    }
    case sparql::QueryResults::Kind::Boolean:
      answer["boolean"] = results.boolean;
      answer["head"] = Json::object();
      break;
    case sparql::QueryResults::Kind::Graph: {
      Json triples = Json::array();
      // Each triple becomes its three term texts joined by single spaces, as in the CONSTRUCT
      // answer above.
      for (const auto& t : results.triples)
        triples.push_back(sparql::rdf_term_text(t->subject) + " " + sparql::rdf_term_text(t->predicate) + " " +
                          sparql::rdf_term_text(t->object));
      answer["head"] = Json::object();
      answer["triples"] = std::move(triples);
      break;
    }
  }
  // ensure_ascii is false, so non-ASCII text is written as raw UTF-8, and the replace handler
  // writes U+FFFD for invalid UTF-8 instead of throwing. The streamed writer must match both
  // choices.
  return answer.dump(2, ' ', false, Json::error_handler_t::replace);
}

// The streamed answer of `text` on `store` is byte for byte what the whole-tree writer gives, and its counted
// size is exact.
void expect_streamed_answer_equals_tree(const sparql::MemoryStore& store, const std::string& text) {
  SCOPED_TRACE(text);
  // The query is parsed once and then evaluated twice: once into the answer the streamed writer
  // consumes, and once into the QueryResults the tree reference needs.
  auto query = sparql::parse_sparql_query(text);
  ASSERT_TRUE(query) << query.error().message;
  auto answer = sparql::evaluate_query_answer(store, *query);
  auto results = sparql::evaluate_query(store, *query);
  ASSERT_TRUE(answer && results);
  std::string streamed;
  write_answer_json(*answer, streamed);
  EXPECT_EQ(streamed, tree_json(*results));
  // A budget equal to the written size gives that size back, while one byte less gives nullopt, so
  // the budget is inclusive and the counted size exact.
  EXPECT_EQ(answer_json_size(*answer, streamed.size()), streamed.size());
  EXPECT_EQ(answer_json_size(*answer, streamed.size() - 1), std::nullopt);
}

TEST(AnswerJson, MatchesTheWholeTreeWriter) {
  // Adds a region-tagged non-ASCII label, a blank-node object, a date literal, and a tab, an
  // ampersand, a backslash and a DEL character in one literal.
  const std::string tricky = doc(
      "<rdf:Description rdf:about=\"http://x/c\"><ex:label xml:lang=\"fr-CA\">\u00e9t\u00e9 \u2603</ex:label>"
      "<ex:link rdf:nodeID=\"k\"/><ex:d rdf:datatype=\"http://www.w3.org/2001/XMLSchema#date\">2024-01-01</ex:d>"
      "<ex:t>tab\there &amp; back\\slash &#x7F;</ex:t></rdf:Description>"
      "<rdf:Description rdf:nodeID=\"k\"><ex:label>blank</ex:label></rdf:Description>");
  auto store = sparql::new_memory_store();
  // Both documents go into one store, and each load must succeed before any query runs.
  ASSERT_TRUE(sparql::load_rdf_xml_into_store(**store, data));
  ASSERT_TRUE(sparql::load_rdf_xml_into_store(**store, tricky));
  // The queries cover all triples, a variable order unlike the pattern's, control characters and
  // quotes made by CONCAT, a non-ASCII variable name, the empty pattern's single empty row, no
  // rows, a row with nothing bound, ASK both ways, CONSTRUCT with and without triples, and
  // DESCRIBE.
  const char* queries[] = {
      "SELECT * WHERE { ?s ?p ?o }",
      "SELECT ?o ?s WHERE { ?s <http://x/label> ?o OPTIONAL { ?s <http://x/none> ?u } }",
      "SELECT ?z ?\u00e9 ?a WHERE { ?a <http://x/t> ?t BIND(CONCAT(?t, \"\\u0001\\\"\\n\\r\") AS ?z) "
      "BIND(STRLEN(?t) AS ?\u00e9) }",
      "SELECT * WHERE { }",
      "SELECT ?x WHERE { ?x <http://x/none> ?y }",
      "SELECT ?x WHERE { VALUES ?x { UNDEF } }",
      "ASK { ?s <http://x/label> \"bee\" }",
      "ASK { ?s <http://x/label> \"wasp\" }",
      "CONSTRUCT { ?s <http://x/said> ?o } WHERE { ?s ?p ?o FILTER(isLiteral(?o)) }",
      "CONSTRUCT { ?s <http://x/said> ?o } WHERE { ?s <http://x/none> ?o }",
      "DESCRIBE <http://x/c>",
  };
  for (const char* text : queries) expect_streamed_answer_equals_tree(**store, text);
}

// The writer looks for bytes that need escaping several at a time: each such byte, at every place in a string
// and at both ends of a word, must still be escaped as the JSON library does.
TEST(AnswerJson, EscapesAByteWhereverItStands) {
  auto store = sparql::new_memory_store();
  ASSERT_TRUE(sparql::load_rdf_xml_into_store(**store, data));
  // These are SPARQL string escapes placed inside VALUES literals: quote, backslash, tab, the
  // control characters U+0001, U+001F and U+007F, é, and two characters (~ and space) that JSON
  // leaves alone.
  const char* specials[] = {"\\\"", "\\\\", "\\t", "\\u0001", "\\u001F", "\\u007F", "\\u00E9", "~", " "};
  for (const char* special : specials) {
    std::string values;
    // Each value is the special character between at 'a's and 17-at 'b's, so one query places it
    // at each offset from 0 to 17 within an otherwise equal-length string.
    for (std::size_t at = 0; at <= 17; ++at)
      values += " \"" + std::string(at, 'a') + special + std::string(17 - at, 'b') + "\"";
    expect_streamed_answer_equals_tree(**store, "SELECT ?x WHERE { VALUES ?x {" + values + " } }");
  }
}

// Another source's text in pieces of `piece` bytes, wherever they cut it.
class Recut final : public mcp::TextSource {
 public:
  // Re-slices another source's text into pieces of at most piece bytes, regardless of where UTF-8
  // sequences or escapes fall.
  Recut(std::shared_ptr<const mcp::TextSource> source, std::size_t piece) : source_(std::move(source)), piece_(piece) {}

  std::unique_ptr<mcp::TextReader> read() const override { return std::make_unique<Reader>(source_->read(), piece_); }

 private:
  struct Reader final : mcp::TextReader {
    Reader(std::unique_ptr<mcp::TextReader> r, std::size_t p) : inner(std::move(r)), piece(p) {}
    std::string_view next() override {
      // rest views the inner reader's text and is drained completely before inner->next() is
      // called again. At the end the inner reader returns empty, so rest and the returned piece
      // are empty, which ends the stream too.
      if (rest.empty()) rest = inner->next();
      const std::string_view out = rest.substr(0, piece);
      rest.remove_prefix(out.size());
      return out;
    }
    std::unique_ptr<mcp::TextReader> inner;
    std::size_t piece;
    std::string_view rest;
  };
  std::shared_ptr<const mcp::TextSource> source_;
  std::size_t piece_;
};

// The message's text, written buffer by buffer.
std::string written(const mcp::Reply& reply) {
  mcp::MessageText message(reply);
  std::string out;
  // An empty buffer marks the end of the message, so buffers are appended until one comes back
  // empty.
  for (auto buffer = message.next(); !buffer.empty(); buffer = message.next()) out += buffer;
  return out;
}

mcp::Reply streamed_reply(const mcp::Json& id, std::shared_ptr<const mcp::TextSource> source) {
  std::vector<mcp::TextContent> blocks;
  blocks.push_back(mcp::streamed_text_content(std::move(source)));
  // Builds the same tools/call result as the whole-text message, except that its only content
  // block streams from source.
  return mcp::tool_result_reply(id, mcp::call_tool_result(std::move(blocks)));
}

// The tool's message with the answer streamed is byte for byte the message that carries the whole text: with the
// text escaped by the message writer from pieces that split escapes and characters, and with the text the source
// gives escaped itself. The source reports the text's length.
TEST(AnswerJson, StreamedMessageEqualsTheWholeMessage) {
  const std::string tricky = doc(
      "<rdf:Description rdf:about=\"http://x/c\"><ex:label xml:lang=\"fr-CA\">\u00e9t\u00e9 \u2603 \U0001F600</ex:label>"
      "<ex:link rdf:nodeID=\"k\"/><ex:t>tab\there &amp; \"back\\slash\"</ex:t></rdf:Description>");
  const char* queries[] = {
      "SELECT ?z WHERE { ?a <http://x/t> ?t BIND(CONCAT(?t, \"\\u0001\\u001F\\\"\\n\") AS ?z) }",
      "SELECT ?s ?o ?u WHERE { ?s ?p ?o OPTIONAL { ?s <http://x/none> ?u } }",
      "SELECT * WHERE { ?a ?b ?c . ?d ?e ?f . ?g ?h ?i }",  // several of the source's own pieces
      "SELECT ?x WHERE { ?x <http://x/none> ?y }",
      "SELECT * WHERE { }",
      "ASK { ?s <http://x/label> \"bee\" }",
      "CONSTRUCT { ?s <http://x/said> ?o } WHERE { ?s ?p ?o FILTER(isLiteral(?o)) }",
      "CONSTRUCT { ?s <http://x/said> ?o } WHERE { ?s <http://x/none> ?o }",
  };
  const mcp::Json id = 9;
  for (const char* query : queries) {
    SCOPED_TRACE(query);
    auto source = answer_sparql({data, tricky}, query);
    ASSERT_TRUE(source) << source.error().display();
    // Reading the whole text also checks size(), which must equal the number of bytes actually
    // read.
    const std::string text = mcp::read_whole(**source);
    EXPECT_EQ((*source)->size(), text.size());
    std::vector<mcp::TextContent> whole;
    whole.push_back(mcp::text_content(text));
    // The reference message is built from a plain text block holding the whole answer and
    // serialized in one piece.
    const std::string expected = mcp::serialize(mcp::result_response(id, mcp::Json(mcp::call_tool_result(std::move(whole)))));
    EXPECT_TRUE(written(streamed_reply(id, *source)) == expected) << "escaped by the source";
    // Pieces of 1, 7 and 13 bytes cut multibyte characters and escapes at varied offsets, and the
    // last size matches the writer's own buffer.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{13}, mcp::MessageText::default_buffer_bytes}) {
      EXPECT_TRUE(written(streamed_reply(id, std::make_shared<Recut>(*source, piece))) == expected)
          << "escaped by the message writer from pieces of " << piece;
    }
  }
}

// Every bound fails the run with an evaluation error that tells the user to add LIMIT, and leaves room for the
// same query with a LIMIT.
TEST(RunSparql, BoundsFailWithAHintToAddLimit) {
  // A variable name of 100,000 bytes makes even a small answer large.
  const std::string wide_name(100'000, 'v');
  struct Case {
    const char* name;
    std::string query;
    SparqlLimits limits;
  };
  // Each limits value starts from the defaults and lowers a single bound, so each case can fail on
  // only one bound.
  SparqlLimits small_answer;
  small_answer.max_answer_bytes = 100'000;
  SparqlLimits few_cells;
  few_cells.evaluation.max_table_cells = 1000;
  SparqlLimits few_made;
  few_made.evaluation.max_made_bytes = 10'000;
  // 6^4 rows of 12 terms, about 1 MB of JSON.
  const std::string many = "SELECT * WHERE { ?a ?b ?c . ?d ?e ?f . ?g ?h ?i . ?j ?k ?l }";
  // 6^3 rows of 9 cells in its last table.
  const std::string three = "SELECT * WHERE { ?a ?b ?c . ?d ?e ?f . ?g ?h ?i }";
  // The name case uses 6 rows against a 100,000-byte cap. The head alone lists the 100 KB name,
  // and each row's binding repeats it.
  const Case cases[] = {
      // 6 rows, each with the 100 KB name of its variable.
      {"a long variable name counts per row", "SELECT ?" + wide_name + " WHERE { ?" + wide_name + " ?p ?o }",
       small_answer},
      {"the answer's bytes", many, small_answer},
      {"intermediate tables", three, few_cells},
      {"made terms", "SELECT ?z WHERE { ?a ?b ?c . ?d ?e ?f BIND(CONCAT(STR(?c), STR(?f)) AS ?z) }", few_made},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case must fail with an evaluation error, not a parse error, whose text includes the
    // LIMIT hint.
    auto r = run_sparql({data}, c.query, c.limits);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().display().starts_with("OWL parse error: SPARQL evaluation error: ")) << r.error().display();
    EXPECT_NE(r.error().display().find("add LIMIT"), std::string::npos) << r.error().display();
  }
  // With LIMIT 2 the same 1296-row query fits under the 100,000-byte answer cap.
  auto limited = run_sparql({data}, many + " LIMIT 2", small_answer);
  EXPECT_TRUE(limited) << limited.error().display();
  // The pattern stops at the rows the slice keeps, so LIMIT also keeps the last table small.
  auto sliced = run_sparql({data}, three + " LIMIT 2", few_cells);
  ASSERT_TRUE(sliced) << sliced.error().display();
  // Default limits give the reference rows, and the sliced answer must equal its first two, so
  // LIMIT keeps a prefix in the same order.
  auto unsliced = run_sparql({data}, three, SparqlLimits{});
  ASSERT_TRUE(unsliced);
  const auto rows = [](const std::string& text) { return nlohmann::json::parse(text)["results"]["bindings"]; };
  const auto all = rows(*unsliced);
  EXPECT_EQ(rows(*sliced), nlohmann::json({all[0], all[1]}));
}

}  // namespace
}  // namespace tavoro
