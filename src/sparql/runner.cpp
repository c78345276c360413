#include "sparql/runner.hpp"

#include <nlohmann/json.hpp>

#include "sparql/sparql.hpp"

namespace tavoro {

namespace {

using Json = nlohmann::json;  // objects keep their keys in ascending byte order

constexpr std::string_view xsd_string = "http://www.w3.org/2001/XMLSchema#string";

Json term_object(const rdf::RdfTerm& t) {
  Json o = Json::object();
  switch (t.kind) {
    case rdf::TermKind::Iri:
      o["type"] = "uri";
      o["value"] = t.value;
      break;
    case rdf::TermKind::BlankNode:
      o["type"] = "bnode";
      o["value"] = t.value;
      break;
    case rdf::TermKind::Literal:
      o["type"] = "literal";
      o["value"] = t.value;
      if (!t.language.empty()) {
        o["xml:lang"] = t.language;
      } else if (!t.datatype.empty() && t.datatype != xsd_string) {
        o["datatype"] = t.datatype;
      }
      break;
  }
  return o;
}

OntologyError parse_error(std::string message) { return OntologyError::parse(std::move(message)); }

}  // namespace

std::vector<std::string> sparql_variable_names(const std::vector<std::string>& variables) {
  std::vector<std::string> out;
  out.reserve(variables.size());
  for (const auto& v : variables) out.push_back(v.starts_with('?') || v.starts_with('$') ? v.substr(1) : v);
  return out;
}

std::expected<std::string, OntologyError> run_sparql(const std::vector<std::string>& documents,
                                                     std::string_view query_text) {
  auto store = sparql::new_memory_store();
  if (!store) return std::unexpected(parse_error(store.error().message));
  for (const auto& doc : documents) {
    if (auto loaded = sparql::load_rdf_xml_into_store(**store, doc); !loaded)
      return std::unexpected(parse_error("RDF load error: " + loaded.error().message));
  }
  auto query = sparql::parse_sparql_query(query_text);
  if (!query) return std::unexpected(parse_error("SPARQL parse error: " + query.error().message));
  auto results = sparql::evaluate_query(**store, *query);
  if (!results) return std::unexpected(parse_error("SPARQL evaluation error: " + results.error().message));

  Json answer = Json::object();
  switch (results->kind) {
    case sparql::QueryResults::Kind::Solutions: {
      const auto names = sparql_variable_names(results->variables);
      Json bindings = Json::array();
      for (auto& item : results->solutions) {
        if (!item) return std::unexpected(parse_error(item.error().message));
        Json binding = Json::object();
        for (std::size_t i = 0; i < names.size() && i < item->values.size(); ++i)
          if (item->values[i]) binding[names[i]] = term_object(*item->values[i]);
        bindings.push_back(std::move(binding));
      }
      answer["head"] = Json{{"vars", names}};
      answer["results"] = Json{{"bindings", std::move(bindings)}};
      break;
    }
    case sparql::QueryResults::Kind::Boolean:
      answer["boolean"] = results->boolean;
      answer["head"] = Json::object();
      break;
    case sparql::QueryResults::Kind::Graph: {
      Json triples = Json::array();
      for (auto& item : results->triples) {
        if (!item) return std::unexpected(parse_error(item.error().message));
        triples.push_back(sparql::rdf_term_text(item->subject) + " " + sparql::rdf_term_text(item->predicate) + " " +
                          sparql::rdf_term_text(item->object));
      }
      answer["head"] = Json::object();
      answer["triples"] = std::move(triples);
      break;
    }
  }
  return answer.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tavoro
