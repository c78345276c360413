// The public operations: store set-up, query parsing, evaluation into results, term text.
#include "sparql/sparql.hpp"

#include <atomic>
#include <new>
#include <random>
#include <unordered_set>

#include <fmt/format.h>

#include "rdf/rdfxml_parser.hpp"
#include "sparql/eval.hpp"
#include "sparql/syntax.hpp"

namespace sparql {
namespace {

// Blank-node labels of a loaded document: a random part drawn once per process, the document's serial number, and
// the parser's counter. Kept short so that labels fit in a string's inline buffer.
std::string fresh_document_prefix() {
  static constexpr std::string_view digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  static const std::string random_part = [] {
    std::random_device rd;
    std::string s(1, digits[10 + rd() % 26]);
    for (int i = 0; i < 3; ++i) s += digits[rd() % 36];
    return s;
  }();
  static std::atomic<unsigned> counter{0};
  std::string serial;
  for (unsigned n = counter.fetch_add(1);; n /= 36) {
    serial.insert(serial.begin(), digits[n % 36]);
    if (n < 36) break;
  }
  return random_part + serial + "x";
}

using detail::Evaluator;
using detail::Table;
using detail::TermId;

QueryResults select_results(Evaluator& ev, const detail::Query& q, const Table& t) {
  QueryResults r;
  r.kind = QueryResults::Kind::Solutions;
  for (auto v : q.projection) r.variables.push_back(q.var_names[v]);
  r.solutions.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    QuerySolution s;
    s.values.reserve(q.projection.size());
    for (auto v : q.projection) {
      TermId id = t.row(i)[v];
      if (id == rdf::no_term) s.values.emplace_back();
      else s.values.emplace_back(ev.term(id));
    }
    r.solutions.emplace_back(std::move(s));
  }
  return r;
}

QueryResults construct_results(Evaluator& ev, const detail::Query& q, const Table& t) {
  QueryResults r;
  r.kind = QueryResults::Kind::Graph;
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
      if (seen.insert(std::move(key)).second) r.triples.emplace_back(std::move(triple));
    }
  }
  return r;
}

QueryResults describe_results(Evaluator& ev, const rdf::MemoryStore& store, const detail::Query& q, const Table& t) {
  QueryResults r;
  r.kind = QueryResults::Kind::Graph;
  std::vector<TermId> resources;
  std::unordered_set<TermId> queued;
  auto add = [&](TermId id) {
    if (id != rdf::no_term && id <= store.term_count() && queued.insert(id).second) resources.push_back(id);
  };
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
    for (const auto& triple : store.match(resources[k], rdf::no_term, rdf::no_term)) {
      r.triples.emplace_back(RdfTriple{store.term(triple.s), store.term(triple.p), store.term(triple.o)});
      if (store.term(triple.o).is_blank()) add(triple.o);
    }
  }
  return r;
}

}  // namespace

std::expected<std::unique_ptr<MemoryStore>, Error> new_memory_store() { return std::make_unique<MemoryStore>(); }

std::expected<void, Error> load_rdf_xml_into_store(MemoryStore& store, std::string_view text) {
  rdf::RdfXmlOptions options;
  options.blank_node_prefix = fresh_document_prefix();
  // Ontologies in RDF/XML run at about 80 bytes per triple and 200 per distinct term.
  store.reserve(text.size() / 150, text.size() / 60);
  auto r = rdf::parse_rdf_xml(text, "", [&](const RdfTriple& t) { store.add(t); }, options);
  if (!r) return std::unexpected(Error{r.error().display()});
  return {};
}

QueryForm ParsedQuery::form() const { return query->form; }

std::expected<ParsedQuery, Error> parse_sparql_query(std::string_view text, const ParseOptions& options) {
  auto syntax = detail::parse_query_syntax(text, options);
  if (!syntax) return std::unexpected(syntax.error());
  auto query = detail::translate_query(std::move(*syntax));
  if (!query) return std::unexpected(query.error());
  return ParsedQuery{std::make_shared<const detail::Query>(std::move(*query))};
}

std::expected<QueryResults, Error> evaluate_query(const MemoryStore& store, const ParsedQuery& parsed) {
  if (!parsed.query) return std::unexpected(Error{"no query"});
  const detail::Query& q = *parsed.query;
  if (q.has_dataset) return std::unexpected(Error{"FROM and FROM NAMED are not supported: the store has one default graph"});
  try {
    Evaluator ev(store, q);
    std::vector<TermId> seed(ev.width(), rdf::no_term);
    Table t = ev.eval(*q.pattern, seed.data());
    switch (q.form) {
      case QueryForm::Select: return select_results(ev, q, t);
      case QueryForm::Ask: {
        QueryResults r;
        r.kind = QueryResults::Kind::Boolean;
        r.boolean = t.size() > 0;
        return r;
      }
      case QueryForm::Construct: return construct_results(ev, q, t);
      case QueryForm::Describe: return describe_results(ev, store, q, t);
    }
  } catch (const detail::EvalFailure& f) {
    return std::unexpected(Error{f.message});
  } catch (const std::bad_alloc&) {
    return std::unexpected(Error{"out of memory while evaluating the query"});
  }
  return std::unexpected(Error{"unknown query form"});
}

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
