// Recursive-descent parser for the SPARQL 1.1 query grammar, producing the syntax tree of syntax.hpp.
#include <charconv>
#include <map>
#include <unordered_map>

#include <fmt/format.h>

#include "rdf/iri.hpp"
#include "sparql/lexer.hpp"
#include "sparql/parser.hpp"

namespace sparql::detail {
namespace {

using rdf::vocab::rdf_ns;
using rdf::vocab::xsd_ns;

// Builds a full XSD datatype IRI by appending the local name to the XSD namespace; for example,
// xsd("integer") is the namespace followed by "integer". rdfv below does the same for the RDF
// namespace.
std::string xsd(std::string_view local) { return std::string(xsd_ns) + std::string(local); }
std::string rdfv(std::string_view local) { return std::string(rdf_ns) + std::string(local); }

// Arity of a built-in call. parse_call checks it only after the whole argument list is read. A
// max_args of 0 means the call must be written with the empty '()' token.
struct BuiltinInfo {
  Fn fn;
  int min_args;
  int max_args;  // -1: any number
};

// Keyed by the upper-cased word text that the lexer gives keywords, so lookups need no case
// folding. URI and ISURI are aliases that map to the same Fn as IRI and ISIRI. The static table is
// built once, on the first call. at_call uses it to decide whether a word starts a call, and
// parse_call reads the arity from it.
const std::unordered_map<std::string, BuiltinInfo>& builtins() {
  static const std::unordered_map<std::string, BuiltinInfo> table = {
      {"STR", {Fn::Str, 1, 1}},           {"LANG", {Fn::Lang, 1, 1}},
      {"LANGMATCHES", {Fn::LangMatches, 2, 2}}, {"DATATYPE", {Fn::Datatype, 1, 1}},
      {"BOUND", {Fn::Bound, 1, 1}},       {"IRI", {Fn::Iri, 1, 1}},
      {"URI", {Fn::Iri, 1, 1}},           {"BNODE", {Fn::Bnode, 0, 1}},
      {"RAND", {Fn::Rand, 0, 0}},         {"ABS", {Fn::Abs, 1, 1}},
      {"CEIL", {Fn::Ceil, 1, 1}},         {"FLOOR", {Fn::Floor, 1, 1}},
      {"ROUND", {Fn::Round, 1, 1}},       {"CONCAT", {Fn::Concat, 0, -1}},
      {"STRLEN", {Fn::StrLen, 1, 1}},     {"UCASE", {Fn::Ucase, 1, 1}},
      {"LCASE", {Fn::Lcase, 1, 1}},       {"ENCODE_FOR_URI", {Fn::EncodeForUri, 1, 1}},
      {"CONTAINS", {Fn::Contains, 2, 2}}, {"STRSTARTS", {Fn::StrStarts, 2, 2}},
      {"STRENDS", {Fn::StrEnds, 2, 2}},   {"STRBEFORE", {Fn::StrBefore, 2, 2}},
      {"STRAFTER", {Fn::StrAfter, 2, 2}}, {"YEAR", {Fn::Year, 1, 1}},
      {"MONTH", {Fn::Month, 1, 1}},       {"DAY", {Fn::Day, 1, 1}},
      {"HOURS", {Fn::Hours, 1, 1}},       {"MINUTES", {Fn::Minutes, 1, 1}},
      {"SECONDS", {Fn::Seconds, 1, 1}},   {"TIMEZONE", {Fn::Timezone, 1, 1}},
      {"TZ", {Fn::Tz, 1, 1}},             {"NOW", {Fn::Now, 0, 0}},
      {"UUID", {Fn::Uuid, 0, 0}},         {"STRUUID", {Fn::StrUuid, 0, 0}},
      {"MD5", {Fn::Md5, 1, 1}},           {"SHA1", {Fn::Sha1, 1, 1}},
      {"SHA256", {Fn::Sha256, 1, 1}},     {"SHA384", {Fn::Sha384, 1, 1}},
      {"SHA512", {Fn::Sha512, 1, 1}},     {"COALESCE", {Fn::Coalesce, 0, -1}},
      {"IF", {Fn::If, 3, 3}},             {"STRLANG", {Fn::StrLang, 2, 2}},
      {"STRDT", {Fn::StrDt, 2, 2}},       {"SAMETERM", {Fn::SameTerm, 2, 2}},
      {"ISIRI", {Fn::IsIri, 1, 1}},       {"ISURI", {Fn::IsIri, 1, 1}},
      {"ISBLANK", {Fn::IsBlank, 1, 1}},   {"ISLITERAL", {Fn::IsLiteral, 1, 1}},
      {"ISNUMERIC", {Fn::IsNumeric, 1, 1}}, {"REGEX", {Fn::Regex, 2, 3}},
      {"SUBSTR", {Fn::Substr, 2, 3}},     {"REPLACE", {Fn::Replace, 3, 4}},
  };
  return table;
}

// Names looked up here are parsed as aggregates in parse_call before the built-in table is
// consulted. at_call also treats them as calls, so they can appear wherever a constraint or call
// may.
const std::unordered_map<std::string, AggKind>& aggregate_names() {
  static const std::unordered_map<std::string, AggKind> table = {
      {"COUNT", AggKind::Count}, {"SUM", AggKind::Sum},       {"MIN", AggKind::Min},
      {"MAX", AggKind::Max},     {"AVG", AggKind::Avg},       {"SAMPLE", AggKind::Sample},
      {"GROUP_CONCAT", AggKind::GroupConcat},
  };
  return table;
}

// Only the kind is set; callers fill in args, var, value, iri or fn themselves.
ExprSyntaxPtr make_expr(ExprKind kind) {
  auto e = std::make_shared<ExprSyntax>();
  e->kind = kind;
  return e;
}
// Used by every left-associative operator loop: the tree built so far becomes args[0]. So 1 - 2 -
// 3 yields Sub(Sub(1, 2), 3).
ExprSyntaxPtr binary(ExprKind kind, ExprSyntaxPtr a, ExprSyntaxPtr b) {
  auto e = make_expr(kind);
  e->args = {std::move(a), std::move(b)};
  return e;
}

// A single-use parser over the whole token vector. Each parse_ method starts at cur() and leaves
// i_ on the first token it did not consume. Errors are thrown as Error from fail and turned into
// the expected result only in run.
class Parser {
 public:
  // base_ starts from the options and is replaced by each BASE declaration in the prologue.
  Parser(std::vector<Token> tokens, const ParseOptions& options) : t_(std::move(tokens)), base_(options.base_iri) {}

  // var_names_ is moved into the result only after parsing ends, because every variable id handed
  // out during parsing indexes into it.
  std::expected<QuerySyntax, Error> run() {
    try {
      parse_query();
      q_.var_names = std::move(var_names_);
      q_.base_iri = base_;
      return std::move(q_);
    } catch (const Error& e) {
      return std::unexpected(e);
    }
  }

 private:
  // ---- token access ------------------------------------------------------------------------------------------

  const Token& cur() const { return t_[i_]; }
  // Clamps to the last token, so looking past the end yields the last token instead of reading
  // beyond the vector.
  const Token& ahead(std::size_t k) const { return t_[std::min(i_ + k, t_.size() - 1)]; }
  // Matches kind and text together, so a string literal whose content is "{" does not count as
  // punctuation.
  bool is_punct(std::string_view p) const { return cur().kind == Tok::Punct && cur().text == p; }
  bool is_word(std::string_view w) const { return cur().kind == Tok::Word && cur().text == w; }
  // The accept_ helpers advance only on a match and otherwise leave i_ alone, so callers can test
  // alternatives one after another.
  bool accept_punct(std::string_view p) {
    if (!is_punct(p)) return false;
    ++i_;
    return true;
  }
  bool accept_word(std::string_view w) {
    if (!is_word(w)) return false;
    ++i_;
    return true;
  }
  [[noreturn]] void fail(std::string_view what) const {
    const Token& t = cur();
    std::string found = t.kind == Tok::End ? "end of query" : fmt::format("'{}'", t.kind == Tok::PNameLn || t.kind == Tok::PNameNs ? t.prefix + ":" + t.text : t.text);
    throw Error{fmt::format("{} at line {}, column {} (found {})", what, t.line, t.column, found)};
  }
  // Bounds the recursion of nested groups, expressions, paths and collections.
  struct Nesting {
    Parser& p;
    // If the increment passes max_depth, it is undone before throwing, because a destructor does
    // not run for an object whose constructor threw; this keeps depth_ in step.
    explicit Nesting(Parser& parser) : p(parser) {
      if (++p.depth_ > max_depth) {
        --p.depth_;
        p.fail("nesting too deep");
      }
    }
    // Runs on normal return and during unwinding alike, so depth_ always drops back when a guarded
    // method leaves.
    ~Nesting() { --p.depth_; }
  };
  // Guards sit in group patterns, triples nodes, parse_path, inverse path elements,
  // parse_expression and parse_unary. A bracketed subexpression passes through both
  // parse_expression and parse_unary, so each level of parentheses costs two of the 200.
  static constexpr int max_depth = 200;

  // Both expect_ helpers fail with a message naming the wanted token when it is absent.
  void expect_punct(std::string_view p) {
    if (!accept_punct(p)) fail(fmt::format("expected '{}'", p));
  }
  void expect_word(std::string_view w) {
    if (!accept_word(w)) fail(fmt::format("expected {}", w));
  }

  // ---- variables and terms -----------------------------------------------------------------------------------

  VarId var_id(const std::string& name) {
    // Ids are dense and given in first-seen order, and var_names_[id] holds the name back. For
    // example, ?x, ?y, ?x gets the ids 0, 1, 0.
    auto [it, inserted] = vars_.try_emplace(name, static_cast<VarId>(var_names_.size()));
    if (inserted) var_names_.push_back(name);
    return it->second;
  }
  // Generated names start with a space, which the SPARQL grammar does not allow in a variable
  // name, giving " v0", " v1" and so on. fresh_ is also used for generated template blank labels.
  VarId fresh_var() { return var_id(fmt::format(" v{}", fresh_++)); }

  // An IRI that already has a scheme is returned unchanged. A relative one needs a base that has a
  // scheme. A BASE declaration goes through here as well, so a relative BASE works only after an
  // absolute one.
  std::string resolve(const std::string& iri) {
    if (rdf::has_scheme(iri)) return iri;
    if (base_.empty() || !rdf::has_scheme(base_)) fail(fmt::format("relative IRI <{}> with no base IRI", iri));
    return rdf::resolve_iri(base_, iri);
  }

  // PNameNs is a prefixed name with an empty local part, such as "ex:". It still names an IRI: the
  // prefix's IRI itself.
  bool at_iri() const { return cur().kind == Tok::IriRef || cur().kind == Tok::PNameLn || cur().kind == Tok::PNameNs; }

  // A prefixed name expands to the declared IRI followed by the local part, with no further
  // resolving, since the prefix IRI was already resolved when it was declared. A prefix must be
  // declared in the prologue before any use, or this fails.
  std::string parse_iri() {
    const Token& t = cur();
    if (t.kind == Tok::IriRef) {
      ++i_;
      return resolve(t.text);
    }
    if (t.kind == Tok::PNameLn || t.kind == Tok::PNameNs) {
      auto it = prefixes_.find(t.prefix);
      if (it == prefixes_.end()) fail(fmt::format("undeclared prefix '{}:'", t.prefix));
      ++i_;
      return it->second + t.text;
    }
    fail("expected an IRI");
  }

  // A blank node of a WHERE pattern is a variable that is never projected; in a template it stays a blank node.
  Node blank_node(const std::string* label) {
    // In a template, a label is kept and an anonymous node gets a generated " t" label. In a
    // pattern, an anonymous node becomes a new variable, and a label becomes the variable " b"
    // plus the label, shared by every use. A label may recur only in the scope where it was first
    // seen; for example, _:a in a group and again inside its OPTIONAL fails.
    Node n;
    if (in_template_) {
      n.term = rdf::RdfTerm::blank(label ? *label : fmt::format(" t{}", fresh_++));
      return n;
    }
    if (!label) {
      n.var = fresh_var();
      return n;
    }
    auto it = bnode_scope_.find(*label);
    if (it != bnode_scope_.end() && it->second != bgp_scope_)
      fail(fmt::format("blank node label _:{} used in two graph patterns", *label));
    bnode_scope_[*label] = bgp_scope_;
    n.var = var_id(" b" + *label);
    return n;
  }

  // A sign counts as part of a literal only when a number follows with no space between them. So
  // "-5" here is a literal, and "- 5" is not.
  bool at_literal() const {
    Tok k = cur().kind;
    return k == Tok::String || k == Tok::Integer || k == Tok::Decimal || k == Tok::Double || is_word("TRUE") ||
           is_word("FALSE") || ((is_punct("+") || is_punct("-")) && is_number(ahead(1)) && !ahead(1).space_before);
  }
  // The three numeric token kinds; parse_literal picks the XSD datatype from which of them it is.
  static bool is_number(const Token& t) {
    return t.kind == Tok::Integer || t.kind == Tok::Decimal || t.kind == Tok::Double;
  }

  // A string followed by a language tag becomes a language-tagged literal; a string followed by ^^
  // takes the following IRI, full or prefixed, as its datatype. TRUE and FALSE become xsd:boolean.
  // A sign is glued to the number's text, so '-' then Integer "5" becomes "-5" typed xsd:integer.
  rdf::RdfTerm parse_literal() {
    if (cur().kind == Tok::String) {
      std::string lex = cur().text;
      ++i_;
      if (cur().kind == Tok::LangTag) {
        std::string lang = cur().text;
        ++i_;
        return rdf::RdfTerm::lang_literal(std::move(lex), std::move(lang));
      }
      if (accept_punct("^^")) return rdf::RdfTerm::literal(std::move(lex), parse_iri());
      return rdf::RdfTerm::literal(std::move(lex));
    }
    if (accept_word("TRUE")) return rdf::RdfTerm::literal("true", xsd("boolean"));
    if (accept_word("FALSE")) return rdf::RdfTerm::literal("false", xsd("boolean"));
    std::string sign;
    if (is_punct("+") || is_punct("-")) {
      sign = cur().text;
      ++i_;
    }
    const Token& t = cur();
    if (!is_number(t)) fail("expected a literal");
    ++i_;
    std::string type = t.kind == Tok::Integer ? "integer" : t.kind == Tok::Decimal ? "decimal" : "double";
    return rdf::RdfTerm::literal(sign + t.text, xsd(type));
  }

  // VarOrTerm as a node; blank nodes and collections are handled by the callers.
  bool at_var_or_term() const {
    // NIL stands for an empty collection and is accepted as a term; the '(' and '[' openers are
    // left to at_triples_start.
    Tok k = cur().kind;
    return k == Tok::Var || at_iri() || at_literal() || k == Tok::BlankLabel || k == Tok::Anon || k == Tok::Nil;
  }

  // The branches run in the same order as at_var_or_term. The final literal branch relies on the
  // caller having checked at_var_or_term first; otherwise parse_literal fails with "expected a
  // literal". The '()' token becomes rdf:nil.
  Node parse_var_or_term() {
    Node n;
    const Token& t = cur();
    if (t.kind == Tok::Var) {
      ++i_;
      n.var = var_id(t.text);
      return n;
    }
    if (at_iri()) {
      n.term = rdf::RdfTerm::iri(parse_iri());
      return n;
    }
    if (t.kind == Tok::BlankLabel) {
      std::string label = t.text;
      ++i_;
      return blank_node(&label);
    }
    if (t.kind == Tok::Anon) {
      ++i_;
      return blank_node(nullptr);
    }
    if (t.kind == Tok::Nil) {
      ++i_;
      n.term = rdf::RdfTerm::iri(rdfv("nil"));
      return n;
    }
    n.term = parse_literal();
    return n;
  }

  // Used for the names after GRAPH and SERVICE and for DESCRIBE targets; anything other than a
  // variable fails in parse_iri with "expected an IRI".
  Node parse_var_or_iri() {
    Node n;
    if (cur().kind == Tok::Var) {
      n.var = var_id(cur().text);
      ++i_;
      return n;
    }
    n.term = rdf::RdfTerm::iri(parse_iri());
    return n;
  }

  // ---- query structure ---------------------------------------------------------------------------------------

  void parse_prologue() {
    // BASE and PREFIX may appear in any order and any number. A repeated prefix name replaces the
    // earlier one. A prefix IRI is resolved against the base in force at its declaration, so a
    // later BASE does not change it.
    for (;;) {
      if (accept_word("BASE")) {
        if (cur().kind != Tok::IriRef) fail("expected an IRI after BASE");
        base_ = resolve(cur().text);
        ++i_;
      } else if (accept_word("PREFIX")) {
        if (cur().kind != Tok::PNameNs) fail("expected a prefix name after PREFIX");
        std::string name = cur().prefix;
        ++i_;
        if (cur().kind != Tok::IriRef) fail("expected an IRI after the prefix name");
        prefixes_[name] = resolve(cur().text);
        ++i_;
      } else {
        return;
      }
    }
  }

  // SELECT is only tested here, because parse_select_clause consumes the keyword itself so that
  // sub-selects can reuse it. The other three forms mark their select as star, as SELECT * would.
  // A VALUES block and the check for trailing text apply after every form.
  void parse_query() {
    parse_prologue();
    if (is_word("SELECT")) {
      q_.form = QueryForm::Select;
      parse_select_clause(q_.select);
      parse_dataset_clauses();
      parse_where(q_.select);
      parse_solution_modifier(q_.select);
    } else if (accept_word("CONSTRUCT")) {
      q_.form = QueryForm::Construct;
      if (is_punct("{")) {
        // Set only while the template is parsed, so that blank nodes there stay blank nodes; it is
        // cleared before WHERE so pattern blank nodes become variables.
        in_template_ = true;
        expect_punct("{");
        parse_triples_template(q_.construct_template, "}");
        expect_punct("}");
        in_template_ = false;
        parse_dataset_clauses();
        parse_where(q_.select);
      } else {
        parse_dataset_clauses();
        expect_word("WHERE");
        expect_punct("{");
        // The short form: the template is the pattern, which may hold triples only.
        auto group = std::make_shared<GroupPattern>();
        // in_template_ stays false here, so blank nodes of the short form are parsed as pattern
        // variables, and the same triples then serve as the template.
        std::vector<TripleSyntax> triples;
        parse_triples_template(triples, "}");
        expect_punct("}");
        for (const auto& tp : triples)
          if (tp.path) fail("property paths are not allowed in CONSTRUCT WHERE");
        GroupElem elem;
        elem.kind = GroupElem::Kind::Triples;
        elem.triples = triples;
        group->elems.push_back(std::move(elem));
        q_.select.where = group;
        q_.construct_template = std::move(triples);
      }
      q_.select.star = true;
      parse_solution_modifier(q_.select);
    } else if (accept_word("DESCRIBE")) {
      q_.form = QueryForm::Describe;
      if (accept_punct("*")) {
        q_.describe_all = true;
      } else {
        // At least one target is required; the loop then takes further variables or IRIs until
        // something else appears.
        if (!(cur().kind == Tok::Var || at_iri())) fail("expected a variable or IRI after DESCRIBE");
        while (cur().kind == Tok::Var || at_iri()) q_.describe.push_back(parse_var_or_iri());
      }
      parse_dataset_clauses();
      // The WHERE clause is optional for DESCRIBE; when it is missing, an empty group stands in
      // for it.
      if (is_word("WHERE") || is_punct("{")) {
        parse_where(q_.select);
      } else {
        q_.select.where = std::make_shared<GroupPattern>();
      }
      q_.select.star = true;
      parse_solution_modifier(q_.select);
    } else if (accept_word("ASK")) {
      q_.form = QueryForm::Ask;
      parse_dataset_clauses();
      parse_where(q_.select);
      q_.select.star = true;
      parse_solution_modifier(q_.select);
    } else {
      fail("expected SELECT, CONSTRUCT, DESCRIBE or ASK");
    }
    if (accept_word("VALUES")) q_.select.values = parse_data_block();
    if (cur().kind != Tok::End) fail("unexpected text after the query");
  }

  // The IRIs of FROM and FROM NAMED are parsed, so prefixes and bases are checked, but they are
  // discarded; only the flag records that a dataset was named.
  void parse_dataset_clauses() {
    while (accept_word("FROM")) {
      accept_word("NAMED");
      parse_iri();
      q_.has_dataset = true;
    }
  }

  // DISTINCT and REDUCED exclude each other. Aggregates are allowed only inside a bracketed
  // (expression AS ?v) item and are switched off again right after it. A clause with neither '*'
  // nor any item fails.
  void parse_select_clause(SelectSyntax& sel) {
    expect_word("SELECT");
    if (accept_word("DISTINCT")) sel.distinct = true;
    else if (accept_word("REDUCED")) sel.reduced = true;
    if (accept_punct("*")) {
      sel.star = true;
      return;
    }
    for (;;) {
      if (cur().kind == Tok::Var) {
        sel.items.push_back({var_id(cur().text), nullptr});
        ++i_;
      } else if (accept_punct("(")) {
        allow_aggregates_ = true;
        ExprSyntaxPtr e = parse_expression();
        allow_aggregates_ = false;
        expect_word("AS");
        if (cur().kind != Tok::Var) fail("expected a variable after AS");
        sel.items.push_back({var_id(cur().text), e});
        ++i_;
        expect_punct(")");
      } else {
        break;
      }
    }
    if (sel.items.empty()) fail("expected a variable, an expression or '*' after SELECT");
  }

  // The WHERE keyword is optional before the group pattern.
  void parse_where(SelectSyntax& sel) {
    accept_word("WHERE");
    sel.where = parse_group_graph_pattern();
  }

  // GROUP BY takes variables, (expression [AS ?v]) or bare calls, with -1 meaning no variable.
  // HAVING takes one or more constraints. ORDER BY takes ASC(...), DESC(...), variables or
  // constraints, and allows aggregates. LIMIT and OFFSET come in either order, at most once each.
  // A repeated one ends the loop and is left as trailing text.
  void parse_solution_modifier(SelectSyntax& sel) {
    if (accept_word("GROUP")) {
      expect_word("BY");
      sel.has_group_by = true;
      for (;;) {
        if (cur().kind == Tok::Var) {
          sel.group_by.push_back({var_id(cur().text), nullptr});
          ++i_;
        } else if (accept_punct("(")) {
          ExprSyntaxPtr e = parse_expression();
          VarId v = -1;
          if (accept_word("AS")) {
            if (cur().kind != Tok::Var) fail("expected a variable after AS");
            v = var_id(cur().text);
            ++i_;
          }
          expect_punct(")");
          sel.group_by.push_back({v, e});
        } else if (at_call()) {
          sel.group_by.push_back({-1, parse_call()});
        } else {
          break;
        }
      }
      if (sel.group_by.empty()) fail("expected a grouping condition");
    }
    if (accept_word("HAVING")) {
      allow_aggregates_ = true;
      do {
        sel.having.push_back(parse_constraint());
      } while (is_punct("(") || at_call());
      allow_aggregates_ = false;
    }
    if (accept_word("ORDER")) {
      expect_word("BY");
      allow_aggregates_ = true;
      for (;;) {
        if (is_word("ASC") || is_word("DESC")) {
          bool desc = cur().text == "DESC";
          ++i_;
          if (!is_punct("(")) fail("expected '(' after ASC or DESC");
          sel.order_by.push_back({parse_bracketted(), desc});
        } else if (cur().kind == Tok::Var) {
          auto e = make_expr(ExprKind::Var);
          e->var = var_id(cur().text);
          ++i_;
          sel.order_by.push_back({e, false});
        } else if (is_punct("(") || at_call()) {
          sel.order_by.push_back({parse_constraint(), false});
        } else {
          break;
        }
      }
      allow_aggregates_ = false;
      if (sel.order_by.empty()) fail("expected an ordering condition");
    }
    bool limit = false, offset = false;
    for (;;) {
      if (!limit && accept_word("LIMIT")) {
        limit = true;
        sel.limit = parse_count();
      } else if (!offset && accept_word("OFFSET")) {
        offset = true;
        sel.offset = parse_count();
      } else {
        break;
      }
    }
  }

  // Takes the Integer token's text. A value too large for long long, such as 99999999999999999999,
  // makes from_chars fail, and the count is clamped to the largest long long.
  long long parse_count() {
    if (cur().kind != Tok::Integer) fail("expected an integer");
    long long v = 0;
    auto r = std::from_chars(cur().text.data(), cur().text.data() + cur().text.size(), v);
    if (r.ec != std::errc{}) v = std::numeric_limits<long long>::max();
    ++i_;
    return v;
  }

  // Two forms. In "?x { 1 2 }", each value becomes a one-value row. In "(?x ?y) { (1 2) (UNDEF 3)
  // }", '()' stands for no variables. Each row must hold exactly one value per variable, so "(?x
  // ?y) { (1) }" fails with "VALUES row has 1 values for 2 variables".
  std::shared_ptr<DataBlock> parse_data_block() {
    auto table = std::make_shared<DataBlock>();
    if (cur().kind == Tok::Var) {
      table->vars.push_back(var_id(cur().text));
      ++i_;
      expect_punct("{");
      while (!accept_punct("}")) table->rows.push_back({parse_data_value()});
      return table;
    }
    if (cur().kind == Tok::Nil) {
      ++i_;
    } else {
      expect_punct("(");
      while (cur().kind == Tok::Var) {
        table->vars.push_back(var_id(cur().text));
        ++i_;
      }
      expect_punct(")");
    }
    expect_punct("{");
    while (!accept_punct("}")) {
      std::vector<std::optional<rdf::RdfTerm>> row;
      if (cur().kind == Tok::Nil) {
        ++i_;
      } else {
        expect_punct("(");
        while (!accept_punct(")")) row.push_back(parse_data_value());
      }
      if (row.size() != table->vars.size())
        fail(fmt::format("VALUES row has {} values for {} variables", row.size(), table->vars.size()));
      table->rows.push_back(std::move(row));
    }
    return table;
  }

  // UNDEF leaves the value unbound. Only IRIs and literals are accepted; variables and blank nodes
  // fail.
  std::optional<rdf::RdfTerm> parse_data_value() {
    if (accept_word("UNDEF")) return std::nullopt;
    if (at_iri()) return rdf::RdfTerm::iri(parse_iri());
    if (at_literal()) return parse_literal();
    fail("expected a value in VALUES");
  }

  // ---- graph patterns ----------------------------------------------------------------------------------------

  GroupPtr parse_group_graph_pattern() {
    Nesting guard(*this);
    expect_punct("{");
    auto group = std::make_shared<GroupPattern>();
    // Each group gets a new scope number for blank node labels, and the caller's number is
    // restored on the way out.
    ++bgp_scope_counter_;
    int saved_scope = bgp_scope_;
    bgp_scope_ = bgp_scope_counter_;
    // A group that starts with SELECT holds only that sub-select, and its closing '}' must follow
    // directly.
    if (is_word("SELECT")) {
      GroupElem elem;
      elem.kind = GroupElem::Kind::SubSelect;
      elem.select = std::make_shared<SelectSyntax>();
      parse_subselect(*elem.select);
      group->elems.push_back(std::move(elem));
      expect_punct("}");
      bgp_scope_ = saved_scope;
      return group;
    }
    // A triples block not ended by '.' cannot be followed directly by another triples block, but a
    // FILTER or another pattern may follow it.
    bool after_open_triples = false;  // a triples block ended without '.'
    for (;;) {
      if (accept_punct("}")) break;
      if (at_triples_start()) {
        if (after_open_triples) fail("expected '.' between triple patterns");
        GroupElem elem;
        elem.kind = GroupElem::Kind::Triples;
        after_open_triples = !parse_triples_block(elem.triples);
        if (!group->elems.empty() && group->elems.back().kind == GroupElem::Kind::Triples) {
          auto& last = group->elems.back().triples;
          last.insert(last.end(), elem.triples.begin(), elem.triples.end());
        } else {
          group->elems.push_back(std::move(elem));
        }
        continue;
      }
      // The grammar allows triples right after any non-triples element, so the flag is cleared
      // here.
      after_open_triples = false;
      GroupElem elem;
      if (accept_word("FILTER")) {
        elem.kind = GroupElem::Kind::Filter;
        elem.expr = parse_constraint();
      } else {
        new_bgp_scope();
        if (accept_word("OPTIONAL")) {
          elem.kind = GroupElem::Kind::Optional;
          elem.groups.push_back(parse_group_graph_pattern());
        } else if (accept_word("MINUS")) {
          elem.kind = GroupElem::Kind::Minus;
          elem.groups.push_back(parse_group_graph_pattern());
        } else if (accept_word("GRAPH")) {
          elem.kind = GroupElem::Kind::Graph;
          elem.graph = parse_var_or_iri();
          elem.groups.push_back(parse_group_graph_pattern());
        } else if (accept_word("SERVICE")) {
          elem.kind = GroupElem::Kind::Service;
          elem.silent = accept_word("SILENT");
          elem.graph = parse_var_or_iri();
          elem.groups.push_back(parse_group_graph_pattern());
        } else if (accept_word("BIND")) {
          elem.kind = GroupElem::Kind::Bind;
          expect_punct("(");
          elem.expr = parse_expression();
          expect_word("AS");
          if (cur().kind != Tok::Var) fail("expected a variable after AS");
          elem.var = var_id(cur().text);
          ++i_;
          expect_punct(")");
        } else if (accept_word("VALUES")) {
          elem.kind = GroupElem::Kind::Values;
          elem.table = parse_data_block();
        } else if (is_punct("{")) {
          auto first = parse_group_graph_pattern();
          if (is_word("UNION")) {
            elem.kind = GroupElem::Kind::Union;
            elem.groups.push_back(first);
            // Each further alternative gets a fresh scope. The count of alternatives is bounded by
            // max_chain, like the elements of a group.
            while (accept_word("UNION")) {
              if (elem.groups.size() >= static_cast<std::size_t>(max_chain)) fail("too many UNION alternatives");
              new_bgp_scope();
              elem.groups.push_back(parse_group_graph_pattern());
            }
          } else {
            elem.kind = GroupElem::Kind::Group;
            elem.groups.push_back(first);
          }
        } else {
          fail("expected a graph pattern or '}'");
        }
        new_bgp_scope();
      }
      group->elems.push_back(std::move(elem));
      // More than max_chain elements (1000) in one group fails. A '.' after a non-triples element
      // is optional.
      if (group->elems.size() > static_cast<std::size_t>(max_chain)) fail("too many elements in one group");
      accept_punct(".");
    }
    bgp_scope_ = saved_scope;
    return group;
  }

  // The counter only grows, so each scope number is used by one block of triples in the whole
  // query, and a label cannot match a scope it was never seen in.
  void new_bgp_scope() { bgp_scope_ = ++bgp_scope_counter_; }

  // Variable ids are shared with the enclosing query, because vars_ is parser-wide.
  void parse_subselect(SelectSyntax& sel) {
    parse_select_clause(sel);
    parse_where(sel);
    parse_solution_modifier(sel);
    if (accept_word("VALUES")) sel.values = parse_data_block();
  }

  // '(' starts a collection and '[' a blank node property list; NIL is covered by at_var_or_term.
  bool at_triples_start() const {
    return at_var_or_term() || is_punct("(") || is_punct("[");
  }

  // TriplesBlock: triples separated by '.', ending before anything that cannot start a triple. True when it
  // ended with a '.'.
  bool parse_triples_block(std::vector<TripleSyntax>& out) {
    // Returns true only when a '.' was consumed and the next token cannot start a triple.
    for (;;) {
      parse_triples_same_subject(out, true);
      if (!accept_punct(".")) return false;
      if (!at_triples_start()) return true;
    }
  }

  // ConstructTriples / TriplesTemplate, up to `end`.
  void parse_triples_template(std::vector<TripleSyntax>& out, std::string_view end) {
    // Checking for the end delimiter first makes an empty template such as CONSTRUCT {} valid, and
    // makes the final '.' optional. Templates are parsed without property paths.
    while (!is_punct(end)) {
      parse_triples_same_subject(out, false);
      if (!accept_punct(".")) break;
    }
  }

  // paths is true only in WHERE patterns. It lets verbs be property paths, while templates accept
  // only variables, IRIs and 'a'.
  void parse_triples_same_subject(std::vector<TripleSyntax>& out, bool paths) {
    if (is_punct("[") || is_punct("(")) {
      Node subject = parse_triples_node(out, paths);
      // A blank node property list or collection may stand alone; a property list may follow it.
      if (at_verb(paths)) parse_property_list(subject, out, paths);
      return;
    }
    if (!at_var_or_term()) fail("expected a triple pattern");
    Node subject = parse_var_or_term();
    if (!at_verb(paths)) fail("expected a predicate");
    parse_property_list(subject, out, paths);
  }

  // With paths enabled, '^', '!' and '(' may also start a verb, since they open a property path.
  bool at_verb(bool paths) const {
    if (cur().kind == Tok::Var || at_iri() || is_word("a")) return true;
    return paths && (is_punct("^") || is_punct("!") || is_punct("("));
  }

  // When a parsed path is a plain link, it is stored as an ordinary predicate term, and any other
  // path goes into proto.path. Each object gets its own copy of the prototype. Runs of ';' and a
  // trailing ';' are allowed. For example, "?s :p 1, 2 ; :q 3 ;" yields three triples.
  void parse_property_list(const Node& subject, std::vector<TripleSyntax>& out, bool paths) {
    for (;;) {
      TripleSyntax proto;
      proto.s = subject;
      if (cur().kind == Tok::Var) {
        proto.p.var = var_id(cur().text);
        ++i_;
      } else if (paths) {
        Path path = parse_path();
        if (path.kind == Path::Kind::Link) {
          proto.p.term = path.iri;
        } else {
          proto.path = std::make_shared<const Path>(std::move(path));
        }
      } else if (accept_word("a")) {
        proto.p.term = rdf::RdfTerm::iri(rdfv("type"));
      } else {
        proto.p.term = rdf::RdfTerm::iri(parse_iri());
      }
      // ObjectList
      for (;;) {
        Node object = parse_graph_node(out, paths);
        TripleSyntax tp = proto;
        tp.o = object;
        out.push_back(std::move(tp));
        if (!accept_punct(",")) break;
      }
      if (!accept_punct(";")) return;
      while (accept_punct(";")) {
      }
      if (!at_verb(paths)) return;
    }
  }

  // Objects may be nested blank node property lists or collections; their triples are added to the
  // same output.
  Node parse_graph_node(std::vector<TripleSyntax>& out, bool paths) {
    if (is_punct("[") || is_punct("(")) return parse_triples_node(out, paths);
    if (!at_var_or_term()) fail("expected an object");
    return parse_var_or_term();
  }

  // Collection or blank node property list; returns the node that stands for it.
  Node parse_triples_node(std::vector<TripleSyntax>& out, bool paths) {
    Nesting guard(*this);
    // The property list's triples are appended before the caller appends the triple that uses the
    // blank node.
    if (accept_punct("[")) {
      Node b = blank_node(nullptr);
      if (!at_verb(paths)) fail("expected a predicate in '[ ]'");
      parse_property_list(b, out, paths);
      expect_punct("]");
      return b;
    }
    // Items are parsed into inner first, and their nested triples are appended after the list
    // triples. For (1 2), cells c0 and c1 give: c0 first 1, c0 rest c1, c1 first 2, c1 rest nil;
    // c0 stands for the collection.
    expect_punct("(");
    std::vector<Node> items;
    std::vector<TripleSyntax> inner;
    while (!accept_punct(")")) {
      if (cur().kind == Tok::End) fail("unterminated collection");
      items.push_back(parse_graph_node(inner, paths));
    }
    if (items.empty()) fail("empty collection");
    Node nil;
    nil.term = rdf::RdfTerm::iri(rdfv("nil"));
    std::vector<Node> cells;
    // All cells are created first so that each rest triple can name the next cell.
    for (std::size_t k = 0; k < items.size(); ++k) cells.push_back(blank_node(nullptr));
    for (std::size_t k = 0; k < items.size(); ++k) {
      TripleSyntax first;
      first.s = cells[k];
      first.p.term = rdf::RdfTerm::iri(rdfv("first"));
      first.o = items[k];
      out.push_back(first);
      TripleSyntax rest;
      rest.s = cells[k];
      rest.p.term = rdf::RdfTerm::iri(rdfv("rest"));
      rest.o = k + 1 < items.size() ? cells[k + 1] : nil;
      out.push_back(rest);
    }
    out.insert(out.end(), inner.begin(), inner.end());
    return cells[0];
  }

  // ---- property paths ----------------------------------------------------------------------------------------

  Path parse_path() {
    // Precedence runs from '|' (lowest), through '/', then '^', then the ? * + modifiers. A single
    // part is returned without a wrapper. So ":a/:b|^:c*" becomes Alternative[Sequence[:a, :b],
    // Inverse[ZeroOrMore[:c]]].
    Nesting guard(*this);
    Path first = parse_path_sequence();
    if (!is_punct("|")) return first;
    Path alt;
    alt.kind = Path::Kind::Alternative;
    alt.parts.push_back(std::move(first));
    while (accept_punct("|")) alt.parts.push_back(parse_path_sequence());
    return alt;
  }

  Path parse_path_sequence() {
    Path first = parse_path_elt_or_inverse();
    if (!is_punct("/")) return first;
    Path seq;
    seq.kind = Path::Kind::Sequence;
    seq.parts.push_back(std::move(first));
    while (accept_punct("/")) seq.parts.push_back(parse_path_elt_or_inverse());
    return seq;
  }

  Path parse_path_elt_or_inverse() {
    Nesting guard(*this);
    if (accept_punct("^")) {
      Path inv;
      inv.kind = Path::Kind::Inverse;
      inv.parts.push_back(parse_path_elt());
      return inv;
    }
    return parse_path_elt();
  }

  // At most one modifier is taken after a primary; the primary is wrapped in a node of that
  // modifier's kind.
  Path parse_path_elt() {
    Path primary = parse_path_primary();
    Path::Kind mod;
    if (is_punct("?")) mod = Path::Kind::ZeroOrOne;
    else if (is_punct("*")) mod = Path::Kind::ZeroOrMore;
    else if (is_punct("+")) mod = Path::Kind::OneOrMore;
    else return primary;
    ++i_;
    Path p;
    p.kind = mod;
    p.parts.push_back(std::move(primary));
    return p;
  }

  // A plain IRI or 'a' sets only iri, leaving the kind at its default. The negated form takes one
  // element, as in !:p, or a bracketed list, as in !(:p|^:q); '!()' is rejected. Parentheses
  // return the inner path itself, with no wrapper.
  Path parse_path_primary() {
    Path p;
    if (accept_word("a")) {
      p.iri = rdf::RdfTerm::iri(rdfv("type"));
      return p;
    }
    if (at_iri()) {
      p.iri = rdf::RdfTerm::iri(parse_iri());
      return p;
    }
    if (accept_punct("!")) {
      p.kind = Path::Kind::Negated;
      if (cur().kind == Tok::Nil) fail("empty negated property set");
      if (accept_punct("(")) {
        p.negated.push_back(parse_path_one_in_set());
        while (accept_punct("|")) p.negated.push_back(parse_path_one_in_set());
        expect_punct(")");
      } else {
        p.negated.push_back(parse_path_one_in_set());
      }
      return p;
    }
    if (accept_punct("(")) {
      Path inner = parse_path();
      expect_punct(")");
      return inner;
    }
    fail("expected a property path");
  }

  // The bool is true when the element is written with '^', meaning the inverse direction.
  std::pair<bool, rdf::RdfTerm> parse_path_one_in_set() {
    bool inverse = accept_punct("^");
    if (accept_word("a")) return {inverse, rdf::RdfTerm::iri(rdfv("type"))};
    return {inverse, rdf::RdfTerm::iri(parse_iri())};
  }

  // ---- expressions -------------------------------------------------------------------------------------------

  ExprSyntaxPtr parse_constraint() {
    // Only a bracketed expression or a call is a constraint, so "FILTER ?x" fails with "expected a
    // constraint".
    if (is_punct("(")) return parse_bracketted();
    if (at_call()) return parse_call();
    fail("expected a constraint");
  }

  ExprSyntaxPtr parse_bracketted() {
    expect_punct("(");
    ExprSyntaxPtr e = parse_expression();
    expect_punct(")");
    return e;
  }

  // Operator chains build left-deep trees that evaluation walks recursively, so their length is bounded too.
  static constexpr int max_chain = 1000;
  // Each operator loop keeps its own counter. For example, the 1001st '||' in one chain fails with
  // "expression too long".
  void count_link(int& n) {
    if (++n > max_chain) fail("expression too long");
  }

  // The precedence ladder, loosest first: ||, &&, comparison, + -, * /, unary, primary.
  ExprSyntaxPtr parse_expression() {
    Nesting guard(*this);
    ExprSyntaxPtr e = parse_and();
    int n = 0;
    while (accept_punct("||")) {
      count_link(n);
      e = binary(ExprKind::Or, e, parse_and());
    }
    return e;
  }
  ExprSyntaxPtr parse_and() {
    ExprSyntaxPtr e = parse_relational();
    int n = 0;
    while (accept_punct("&&")) {
      count_link(n);
      e = binary(ExprKind::And, e, parse_relational());
    }
    return e;
  }
  ExprSyntaxPtr parse_relational() {
    ExprSyntaxPtr e = parse_additive();
    static const std::pair<std::string_view, ExprKind> ops[] = {{"=", ExprKind::Eq}, {"!=", ExprKind::Ne},
                                                                {"<", ExprKind::Lt}, {">", ExprKind::Gt},
                                                                {"<=", ExprKind::Le}, {">=", ExprKind::Ge}};
    // At most one comparison is consumed, so comparisons do not chain. Each operator's text is one
    // whole token, so testing "<" before "<=" cannot split one.
    for (auto [p, k] : ops)
      if (accept_punct(p)) return binary(k, e, parse_additive());
    bool negated = false;
    // NOT IN needs the two words in a row; a NOT not followed by IN leaves the expression as it
    // is.
    if (is_word("NOT") && ahead(1).kind == Tok::Word && ahead(1).text == "IN") {
      i_ += 2;
      negated = true;
    } else if (accept_word("IN")) {
    } else {
      return e;
    }
    // args[0] is the tested expression and the rest are the list, so "?x IN ()" has just one
    // argument.
    auto in = make_expr(negated ? ExprKind::NotIn : ExprKind::In);
    in->args.push_back(e);
    auto list = parse_expression_list();
    in->args.insert(in->args.end(), list.begin(), list.end());
    return in;
  }
  std::vector<ExprSyntaxPtr> parse_expression_list() {
    std::vector<ExprSyntaxPtr> list;
    // The '()' token stands for an empty list. Otherwise at least one expression is required
    // inside the brackets.
    if (cur().kind == Tok::Nil) {
      ++i_;
      return list;
    }
    expect_punct("(");
    list.push_back(parse_expression());
    while (accept_punct(",")) list.push_back(parse_expression());
    expect_punct(")");
    return list;
  }
  ExprSyntaxPtr parse_additive() {
    // Signs are separate punctuation tokens, so "?x -1" parses as Sub(?x, 1).
    ExprSyntaxPtr e = parse_multiplicative();
    int n = 0;
    for (;;) {
      if (is_punct("+") || is_punct("-")) {
        count_link(n);
        ExprKind k = cur().text == "+" ? ExprKind::Add : ExprKind::Sub;
        ++i_;
        e = binary(k, e, parse_multiplicative());
      } else {
        return e;
      }
    }
  }
  ExprSyntaxPtr parse_multiplicative() {
    ExprSyntaxPtr e = parse_unary();
    int n = 0;
    for (;;) {
      // The length check comes before the operator is consumed, so the limit counts operators, not
      // operands.
      if (is_punct("*") || is_punct("/")) count_link(n);
      if (accept_punct("*")) e = binary(ExprKind::Mul, e, parse_unary());
      else if (accept_punct("/")) e = binary(ExprKind::Div, e, parse_unary());
      else return e;
    }
  }
  ExprSyntaxPtr parse_unary() {
    // Every unary operator passes through the guard again, so "!!!!?x" counts toward max_depth
    // level by level.
    Nesting guard(*this);
    if (accept_punct("!")) {
      auto e = make_expr(ExprKind::Not);
      e->args.push_back(parse_unary());
      return e;
    }
    if (accept_punct("+")) {
      auto e = make_expr(ExprKind::Plus);
      e->args.push_back(parse_unary());
      return e;
    }
    if (accept_punct("-")) {
      auto e = make_expr(ExprKind::Neg);
      e->args.push_back(parse_unary());
      return e;
    }
    return parse_primary();
  }
  // Signed literals are excluded because parse_unary has already taken any leading sign. The
  // remaining cases are a bracketed expression, a variable, a call, an IRI constant and an
  // unsigned literal.
  ExprSyntaxPtr parse_primary() {
    if (is_punct("(")) return parse_bracketted();
    if (cur().kind == Tok::Var) {
      auto e = make_expr(ExprKind::Var);
      e->var = var_id(cur().text);
      ++i_;
      return e;
    }
    if (at_call()) return parse_call();
    if (at_iri()) {
      auto e = make_expr(ExprKind::Const);
      e->value = rdf::RdfTerm::iri(parse_iri());
      if (cur().kind == Tok::Nil || is_punct("(")) {
        auto f = make_expr(ExprKind::Function);
        f->iri = e->value.value;
        f->args = parse_arg_list();
        return f;
      }
      return e;
    }
    if (at_literal() && !is_punct("+") && !is_punct("-")) {
      auto e = make_expr(ExprKind::Const);
      e->value = parse_literal();
      return e;
    }
    fail("expected an expression");
  }

  // The grammar allows DISTINCT before any call's arguments; it means something only to aggregates.
  std::vector<ExprSyntaxPtr> parse_arg_list() {
    // DISTINCT is accepted and dropped, as the comment above says; the arguments are parsed as for
    // any call.
    std::vector<ExprSyntaxPtr> args;
    if (cur().kind == Tok::Nil) {
      ++i_;
      return args;
    }
    expect_punct("(");
    accept_word("DISTINCT");
    args.push_back(parse_expression());
    while (accept_punct(",")) args.push_back(parse_expression());
    expect_punct(")");
    return args;
  }

  // Words in the built-in or aggregate tables start a call, as do EXISTS and NOT EXISTS. An IRI
  // starts one only when '(' or '()' follows it; otherwise it is a constant.
  bool at_call() const {
    if (cur().kind == Tok::Word) {
      const std::string& w = cur().text;
      if (builtins().count(w) || aggregate_names().count(w) || w == "EXISTS") return true;
      if (w == "NOT" && ahead(1).kind == Tok::Word && ahead(1).text == "EXISTS") return true;
      return false;
    }
    return at_iri() && (ahead(1).kind == Tok::Nil || (ahead(1).kind == Tok::Punct && ahead(1).text == "("));
  }

  // Callers reach this only after at_call, so a word here is always EXISTS, NOT, an aggregate or a
  // built-in.
  ExprSyntaxPtr parse_call() {
    if (at_iri()) {
      auto f = make_expr(ExprKind::Function);
      f->iri = parse_iri();
      f->args = parse_arg_list();
      return f;
    }
    std::string w = cur().text;
    ++i_;
    if (w == "EXISTS" || w == "NOT") {
      if (w == "NOT") expect_word("EXISTS");
      auto e = make_expr(w == "EXISTS" ? ExprKind::Exists : ExprKind::NotExists);
      // Aggregates are switched off inside an EXISTS pattern and the caller's setting is restored
      // afterwards.
      bool saved = allow_aggregates_;
      allow_aggregates_ = false;
      e->group = parse_group_graph_pattern();
      allow_aggregates_ = saved;
      return e;
    }
    if (auto a = aggregate_names().find(w); a != aggregate_names().end()) {
      // Inside an aggregate's argument, allow_aggregates_ is false, so nested aggregates fail.
      // COUNT(*) leaves arg empty. Setting the flag back to true at the end is correct because
      // this branch runs only when it was true.
      if (!allow_aggregates_) fail(fmt::format("aggregate {} is not allowed here", w));
      auto e = std::make_shared<ExprSyntax>();
      AggregateSyntax& agg = e->aggregate.emplace();
      agg.kind = a->second;
      expect_punct("(");
      allow_aggregates_ = false;
      agg.distinct = accept_word("DISTINCT");
      if (agg.kind != AggKind::Count || !accept_punct("*")) agg.arg = parse_expression();
      if (agg.kind == AggKind::GroupConcat && accept_punct(";")) {
        expect_word("SEPARATOR");
        expect_punct("=");
        if (cur().kind != Tok::String) fail("expected a string after SEPARATOR =");
        agg.separator = cur().text;
        ++i_;
      }
      expect_punct(")");
      allow_aggregates_ = true;
      return e;
    }
    // .at cannot miss here, because at_call has already matched the word against one of the two
    // tables and it was not an aggregate.
    const BuiltinInfo& info = builtins().at(w);
    auto e = make_expr(ExprKind::Call);
    e->fn = info.fn;
    // BOUND accepts only a single variable, never an expression.
    if (info.fn == Fn::Bound) {
      expect_punct("(");
      if (cur().kind != Tok::Var) fail("BOUND takes a variable");
      auto v = make_expr(ExprKind::Var);
      v->var = var_id(cur().text);
      ++i_;
      e->args.push_back(v);
      expect_punct(")");
      return e;
    }
    // Calls taking no arguments must be written with the '()' token. BNODE written with '()' also
    // takes none; otherwise it falls through to the list parser.
    if (info.max_args == 0 || (info.fn == Fn::Bnode && cur().kind == Tok::Nil)) {
      if (cur().kind != Tok::Nil) fail(fmt::format("{} takes no arguments", w));
      ++i_;
      return e;
    }
    e->args = parse_expression_list();
    // The arity check runs after parsing. SUBSTR(?s) gives 1 argument against a minimum of 2 and
    // fails, while CONCAT() gives 0 and passes, since its maximum is unbounded.
    int n = static_cast<int>(e->args.size());
    if (n < info.min_args || (info.max_args >= 0 && n > info.max_args))
      fail(fmt::format("wrong number of arguments to {}", w));
    return e;
  }

  std::vector<Token> t_;
  // Index of the current token in t_.
  std::size_t i_ = 0;
  std::string base_;
  // Prefix name to its resolved IRI, filled only by the prologue.
  std::map<std::string, std::string> prefixes_;
  // Variable name to id; var_names_ holds the reverse, indexed by id.
  std::unordered_map<std::string, VarId> vars_;
  std::vector<std::string> var_names_;
  // Blank label to the scope number where it was first used in a pattern.
  std::unordered_map<std::string, int> bnode_scope_;
  int bgp_scope_ = 0;
  int bgp_scope_counter_ = 0;
  // Counter for generated variable and template blank-node names.
  int fresh_ = 0;
  int depth_ = 0;
  bool in_template_ = false;
  bool allow_aggregates_ = false;
  QuerySyntax q_;
};

}  // namespace

std::expected<QuerySyntax, Error> parse_query_syntax(std::string_view text, const ParseOptions& options) {
  auto unescaped = unescape_codepoints(text);
  if (!unescaped) return std::unexpected(unescaped.error());
  auto tokens = tokenize(*unescaped);
  if (!tokens) return std::unexpected(tokens.error());
  return Parser(std::move(*tokens), options).run();
}

}  // namespace sparql::detail
