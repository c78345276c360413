// SPARQL 1.1 queries over an in-memory RDF store: the whole public interface of this library.
//
//   auto store = sparql::new_memory_store();
//   sparql::load_rdf_xml_into_store(**store, text);
//   auto query = sparql::parse_sparql_query("SELECT ?s WHERE { ?s ?p ?o }");
//   auto results = sparql::evaluate_query(**store, *query);
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rdf/store.hpp"
#include "rdf/term.hpp"

namespace sparql {

using rdf::MemoryStore;
using rdf::RdfTerm;
using rdf::RdfTriple;

// Every failure of this library: a message for the user.
struct Error {
  std::string message;
};

// ---- store -------------------------------------------------------------------------------------------------------

std::expected<std::unique_ptr<MemoryStore>, Error> new_memory_store();

// Parses `text` as RDF/XML with no base IRI into the store's default graph. Each call gives the document's blank
// nodes fresh labels, so that two documents never share a blank node.
std::expected<void, Error> load_rdf_xml_into_store(MemoryStore& store, std::string_view text);

// ---- queries -----------------------------------------------------------------------------------------------------

namespace detail {
struct Query;
}

enum class QueryForm { Select, Ask, Construct, Describe };

// A parsed and translated query, ready for evaluation; cheap to copy.
struct ParsedQuery {
  std::shared_ptr<const detail::Query> query;
  QueryForm form() const;
};

struct ParseOptions {
  std::string base_iri;  // empty: no base, relative IRIs are refused
};

// Parses SPARQL 1.1 query text and prepares it for evaluation; syntax and scope errors are refused here.
std::expected<ParsedQuery, Error> parse_sparql_query(std::string_view text, const ParseOptions& options = {});

// One solution: for each variable of QueryResults::variables, in that order, its value or nothing (unbound).
struct QuerySolution {
  std::vector<std::optional<RdfTerm>> values;
};

struct QueryResults {
  enum class Kind { Solutions, Boolean, Graph };
  Kind kind = Kind::Solutions;
  std::vector<std::string> variables;  // SELECT: projected names without '?', in projection order
  std::vector<std::expected<QuerySolution, Error>> solutions;
  bool boolean = false;                                   // ASK
  std::vector<std::expected<RdfTriple, Error>> triples;  // CONSTRUCT and DESCRIBE, as produced
};

// Evaluates over the store's default graph. Constructs this engine does not evaluate yet fail with a message
// naming them (the caller shows it after "SPARQL evaluation error: ").
std::expected<QueryResults, Error> evaluate_query(const MemoryStore& store, const ParsedQuery& query);

// N-Triples-like text of a term: <iri>, _:label, "lexical" with @lang or ^^<datatype> (none for xsd:string).
std::string rdf_term_text(const RdfTerm& term);

}  // namespace sparql
