// SPARQL 1.1 queries over an in-memory RDF store: the whole public interface of this library.
//
//   auto store = sparql::new_memory_store();
//   sparql::load_rdf_xml_into_store(**store, text);
//   auto query = sparql::parse_sparql_query("SELECT ?s WHERE { ?s ?p ?o }");
//   auto results = sparql::evaluate_query(**store, *query);
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rdf/store.hpp"
#include "rdf/term.hpp"
#include "sparql/query_form.hpp"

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

// Bounds on one evaluation, so that a query too large for memory fails with a message instead of exhausting it.
struct EvalOptions {
  // The most cells (solutions times variables, 4 bytes each) that one intermediate table may hold: 256 MiB.
  std::size_t max_table_cells = std::size_t{1} << 26;
  // The most bytes of terms that the evaluation makes itself (BIND, aggregates, CONSTRUCT templates): 512 MiB.
  std::size_t max_made_bytes = std::size_t{512} << 20;
};

// The answer of one query, read in place: solutions stay rows of the store's terms (and of the terms the evaluation
// made), so reading them copies nothing. It refers to the store, which must outlive it; cheap to move.
class QueryAnswer {
 public:
  struct State;
  explicit QueryAnswer(std::shared_ptr<const State> state) : state_(std::move(state)) {}

  QueryForm form() const;
  // SELECT: the projected names without '?', in projection order; the solutions; the value of a solution's variable
  // (its index in variables()), nullptr when it is unbound.
  const std::vector<std::string>& variables() const;
  std::size_t size() const;
  const RdfTerm* value(std::size_t solution, std::size_t variable) const;
  // ASK.
  bool boolean() const;
  // CONSTRUCT and DESCRIBE, in the order produced.
  const std::vector<RdfTriple>& triples() const;

 private:
  std::shared_ptr<const State> state_;
};

// Evaluates over the store's default graph. Constructs this engine does not evaluate yet fail with a message
// naming them (the caller shows it after "SPARQL evaluation error: "), and so does a query past the bounds.
std::expected<QueryAnswer, Error> evaluate_query_answer(const MemoryStore& store, const ParsedQuery& query,
                                                        const EvalOptions& options = {});

// The same answer copied out into results.
std::expected<QueryResults, Error> evaluate_query(const MemoryStore& store, const ParsedQuery& query,
                                                  const EvalOptions& options = {});

// N-Triples-like text of a term: <iri>, _:label, "lexical" with @lang or ^^<datatype> (none for xsd:string).
std::string rdf_term_text(const RdfTerm& term);

}  // namespace sparql
