// The public operations: store set-up, query parsing, evaluation into results, term text.
#include "sparql/sparql.hpp"

#include <algorithm>
#include <atomic>
#include <new>
#include <random>
#include <unordered_set>

#include <fmt/format.h>

#include "rdf/store_loader.hpp"
#include "sparql/eval.hpp"
#include "sparql/parser.hpp"
#include "sparql/translate.hpp"

namespace sparql {
namespace {

// Blank-node labels of a loaded document: a random part drawn once per process, the document's serial number, and
// the parser's counter. Kept short so that labels fit in a string's inline buffer.
std::string fresh_document_prefix() {
  static constexpr std::string_view digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  static const std::string random_part = [] {
    std::random_device rd;
    // The random part opens with a letter (digits 10 to 35) and then takes three base-36
    // characters.
    std::string s(1, digits[10 + rd() % 26]);
    for (int i = 0; i < 3; ++i) s += digits[rd() % 36];
    return s;
  }();
  static std::atomic<unsigned> counter{0};
  std::string serial;
  // The serial is written in base 36 with the most significant digit first. n = 0 gives "0", and n
  // = 37 gives "11".
  for (unsigned n = counter.fetch_add(1);; n /= 36) {
    serial.insert(serial.begin(), digits[n % 36]);
    if (n < 36) break;
  }
  return random_part + serial + "x";
}

using detail::Evaluator;
using detail::Table;
using detail::TermId;

// Fills the template once per solution row. A triple is dropped if any of its terms is unbound,
// its subject is a literal, or its predicate is not an IRI. Template blank nodes are renamed per
// row, so label b in row 2 becomes c2_b and each solution gets fresh blank nodes. Repeated triples
// are removed by their text.
std::vector<RdfTriple> construct_triples(Evaluator& ev, const detail::Query& q, const Table& t) {
  std::vector<RdfTriple> triples;
  std::unordered_set<std::string> seen;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const TermId* row = t.row(i);
    auto resolve = [&](const detail::Node& n) -> std::optional<RdfTerm> {
      if (n.is_var()) {
        if (row[n.var] == rdf::no_term) return std::nullopt;
        return ev.term(row[n.var]);
      }
      if (n.term.is_blank()) return RdfTerm::blank(fmt::format("c{}_{}", i, n.term.value));
      return n.term;
    };
    for (const auto& tp : q.construct_template) {
      auto s = resolve(tp.s), p = resolve(tp.p), o = resolve(tp.o);
      if (!s || !p || !o || s->is_literal() || !p->is_iri()) continue;
      RdfTriple triple{std::move(*s), std::move(*p), std::move(*o)};
      std::string key = rdf_term_text(triple.subject) + ' ' + rdf_term_text(triple.predicate) + ' ' +
                        rdf_term_text(triple.object);
      const std::size_t key_size = key.size();
      if (!seen.insert(std::move(key)).second) continue;
      // The triple's three terms and its key in the set of those seen.
      ev.count_made(3 * sizeof(RdfTerm) + 2 * key_size + 32);
      triples.push_back(std::move(triple));
    }
  }
  return triples;
}

// Collects resources from the explicit terms, found in the store, and from every row's binding of
// each target variable. add rejects no_term, ids past term_count (terms made by the evaluation)
// and repeats. The triples with each resource as subject are then emitted.
std::vector<RdfTriple> describe_triples(Evaluator& ev, const rdf::MemoryStore& store, const detail::Query& q,
                                        const Table& t) {
  std::vector<RdfTriple> triples;
  std::vector<TermId> resources;
  std::unordered_set<TermId> queued;
  auto add = [&](TermId id) {
    if (id != rdf::no_term && id <= store.term_count() && queued.insert(id).second) resources.push_back(id);
  };
  // With describe_all, the projected variables become the targets.
  std::vector<detail::Node> targets = q.describe;
  if (q.describe_all)
    for (auto v : q.projection) {
      detail::Node n;
      n.var = v;
      targets.push_back(n);
    }
  for (const auto& n : targets) {
    if (!n.is_var()) {
      add(store.find(n.term));
      continue;
    }
    for (std::size_t i = 0; i < t.size(); ++i) add(t.row(i)[n.var]);
  }
  // Every triple about each resource, following blank-node objects so that their descriptions come along.
  for (std::size_t k = 0; k < resources.size(); ++k) {
    // The loop indexes by k because add can grow resources during it. queued keeps a blank-node
    // cycle from being queued twice.
    for (const auto& triple : store.match(resources[k], rdf::no_term, rdf::no_term)) {
      const RdfTerm& s = store.term(triple.s);
      const RdfTerm& p = store.term(triple.p);
      const RdfTerm& o = store.term(triple.o);
      ev.count_made(3 * sizeof(RdfTerm) + s.value.size() + p.value.size() + o.value.size() + o.datatype.size());
      triples.push_back(RdfTriple{s, p, o});
      if (o.is_blank()) add(triple.o);
    }
  }
  return triples;
}

}  // namespace

// What an answer holds: the evaluator (it owns the terms the evaluation made), the solution table and the query.
struct QueryAnswer::State {
  std::shared_ptr<const detail::Query> query;
  std::unique_ptr<Evaluator> evaluator;
  Table table;
  std::vector<std::string> variables;
  std::vector<detail::VarId> columns;  // the table column of each projected variable
  bool boolean = false;
  std::vector<RdfTriple> triples;
};

QueryForm QueryAnswer::form() const { return state_->query->form; }
const std::vector<std::string>& QueryAnswer::variables() const { return state_->variables; }
std::size_t QueryAnswer::size() const { return state_->table.size(); }
bool QueryAnswer::boolean() const { return state_->boolean; }
const std::vector<RdfTriple>& QueryAnswer::triples() const { return state_->triples; }

// Returns null for an unbound value. Neither index is checked against the table's size.
const RdfTerm* QueryAnswer::value(std::size_t solution, std::size_t variable) const {
  const TermId id = state_->table.row(solution)[state_->columns[variable]];
  return id == rdf::no_term ? nullptr : &state_->evaluator->term(id);
}


std::expected<std::unique_ptr<MemoryStore>, Error> new_memory_store() { return std::make_unique<MemoryStore>(); }

// Each loaded document gets a new prefix, so blank nodes from separate documents stay apart. An
// empty base IRI is passed.
std::expected<void, Error> load_rdf_xml_into_store(MemoryStore& store, std::string_view text) {
  rdf::StoreLoadOptions options;
  options.blank_node_prefix = fresh_document_prefix();
  auto r = rdf::load_rdf_xml(store, text, "", options);
  if (!r) return std::unexpected(Error{r.error().display()});
  return {};
}

QueryForm ParsedQuery::form() const { return query->form; }

// Parsing and translation each pass their error up unchanged. The query is held shared, so copies
// of ParsedQuery and every answer use one Query.
std::expected<ParsedQuery, Error> parse_sparql_query(std::string_view text, const ParseOptions& options) {
  auto syntax = detail::parse_query_syntax(text, options);
  if (!syntax) return std::unexpected(syntax.error());
  auto query = detail::translate_query(std::move(*syntax));
  if (!query) return std::unexpected(query.error());
  return ParsedQuery{std::make_shared<const detail::Query>(std::move(*query))};
}

// Refuses a null query and any FROM clause before evaluating. The evaluation starts from one row
// of width ev.width() with every column unbound. Select keeps the whole table, Ask keeps only
// whether any row came out, and Construct and Describe build triples. An EvalFailure or bad_alloc
// becomes an Error.
std::expected<QueryAnswer, Error> evaluate_query_answer(const MemoryStore& store, const ParsedQuery& parsed,
                                                        const EvalOptions& options) {
  if (!parsed.query) return std::unexpected(Error{"no query"});
  const detail::Query& q = *parsed.query;
  if (q.has_dataset) return std::unexpected(Error{"FROM and FROM NAMED are not supported: the store has one default graph"});
  try {
    auto state = std::make_shared<QueryAnswer::State>();
    state->query = parsed.query;
    state->evaluator = std::make_unique<Evaluator>(store, q, options);
    Evaluator& ev = *state->evaluator;
    std::vector<TermId> seed(ev.width(), rdf::no_term);
    Table t = ev.eval(*q.pattern, seed.data());
    switch (q.form) {
      case QueryForm::Select:
        for (auto v : q.projection) {
          state->variables.push_back(q.var_names[v]);
          state->columns.push_back(v);
        }
        state->table = std::move(t);
        break;
      case QueryForm::Ask: state->boolean = t.size() > 0; break;
      case QueryForm::Construct: state->triples = construct_triples(ev, q, t); break;
      case QueryForm::Describe: state->triples = describe_triples(ev, store, q, t); break;
    }
    return QueryAnswer(std::move(state));
  } catch (const detail::EvalFailure& f) {
    return std::unexpected(Error{f.message});
  } catch (const std::bad_alloc&) {
    return std::unexpected(Error{"out of memory while evaluating the query; add LIMIT or narrow the patterns down"});
  }
}

// Copies the answer into results that no longer depend on the evaluator. An unbound value becomes
// a default-constructed value in its slot.
std::expected<QueryResults, Error> evaluate_query(const MemoryStore& store, const ParsedQuery& parsed,
                                                  const EvalOptions& options) {
  auto answer = evaluate_query_answer(store, parsed, options);
  if (!answer) return std::unexpected(answer.error());
  QueryResults r;
  try {
    switch (answer->form()) {
      case QueryForm::Select:
        r.kind = QueryResults::Kind::Solutions;
        r.variables = answer->variables();
        r.solutions.reserve(answer->size());
        for (std::size_t i = 0; i < answer->size(); ++i) {
          QuerySolution s;
          s.values.reserve(r.variables.size());
          for (std::size_t v = 0; v < r.variables.size(); ++v) {
            const RdfTerm* term = answer->value(i, v);
            if (term) s.values.emplace_back(*term);
            else s.values.emplace_back();
          }
          r.solutions.emplace_back(std::move(s));
        }
        break;
      case QueryForm::Ask:
        r.kind = QueryResults::Kind::Boolean;
        r.boolean = answer->boolean();
        break;
      case QueryForm::Construct:
      case QueryForm::Describe:
        r.kind = QueryResults::Kind::Graph;
        for (const auto& t : answer->triples()) r.triples.emplace_back(t);
        break;
    }
  } catch (const std::bad_alloc&) {
    return std::unexpected(Error{"out of memory while copying the answer; add LIMIT or narrow the patterns down"});
  }
  return r;
}

// IRIs and blank nodes are written without escaping. A literal is quoted and escaped, and its
// language tag wins over its datatype. xsd:string and rdf:langString are left implicit. For
// example, a"b tagged en becomes "a\"b"@en.
std::string rdf_term_text(const RdfTerm& term) {
  switch (term.kind) {
    case rdf::TermKind::Iri: return "<" + term.value + ">";
    case rdf::TermKind::BlankNode: return "_:" + term.value;
    case rdf::TermKind::Literal: break;
  }
  std::string out = "\"";
  const std::string& s = term.value;
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\b': out += "\\b"; continue;
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\f': out += "\\f"; continue;
      case '\r': out += "\\r"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) {
      out += fmt::format("\\u{:04X}", c);
      continue;
    }
    // U+FFFE and U+FFFF are EF BF BE and EF BF BF in UTF-8.
    if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(s[i + 2]) == 0xBE || static_cast<unsigned char>(s[i + 2]) == 0xBF)) {
      out += static_cast<unsigned char>(s[i + 2]) == 0xBE ? "\\uFFFE" : "\\uFFFF";
      // This skips the two continuation bytes already written as the escape.
      i += 2;
      continue;
    }
    out += static_cast<char>(c);
  }
  out += '"';
  if (!term.language.empty()) return out + "@" + term.language;
  if (!term.datatype.empty() && term.datatype != rdf::vocab::xsd_string && term.datatype != rdf::vocab::rdf_lang_string)
    return out + "^^<" + term.datatype + ">";
  return out;
}

}  // namespace sparql
