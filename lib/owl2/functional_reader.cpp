// Reading functional-syntax documents: a recursive-descent parser over the tokens of functional_lexer.hpp.
//
// Nesting (class expressions, data ranges, annotations on annotations) is bounded by max_nesting, so a hostile
// document ends in a parse error rather than a stack overflow. Errors travel inside the reader as a private
// exception and leave it as an OwlLibraryError value.
#include <algorithm>
#include <sys/mman.h>

#include <charconv>
#include <cstring>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "owl2/functional.hpp"
#include "owl2/names.hpp"
#include "owl2/functional_keywords.hpp"
#include "owl2/functional_lexer.hpp"

namespace owl2 {

namespace {

using functional::Keyword;
using functional::Lexer;
using functional::Token;
using functional::TokenKind;

// Deep enough for any real ontology, shallow enough that parsing, hashing, comparing and destroying such a value
// stays well inside the default 8 MB stack, sanitizers included: under AddressSanitizer one level costs the reader
// at most about 1.4 KB of stack (a few hundred bytes in an optimised build).
constexpr int max_nesting = 2000;

// This is what a failing reader throws. `at` points into the text at the offending token or
// character. It becomes a line and column only when the failure reaches read_with, so parsing that
// succeeds never counts lines.
struct ParseFailure {
  const char* at;
  std::string message;
};

// Gives the "but found" half of a message. IRI and word text is cut to its first 80 bytes, so a
// very long token cannot swell the message. For a Bad token, the lexer's own phrase is used as it
// stands.
std::string describe(const Token& t) {
  switch (t.kind) {
    case TokenKind::End: return "the end of the text";
    case TokenKind::Open: return "'('";
    case TokenKind::Close: return "')'";
    case TokenKind::FullIri: return "the IRI <" + std::string(t.text.substr(0, 80)) + ">";
    case TokenKind::String: return "a quoted string";
    case TokenKind::Bad: return std::string(t.text);
    default: return "'" + std::string(t.text.substr(0, 80)) + "'";
  }
}

// A place in the text with its 1-based line and column (in characters), from which later places are counted.
struct TextPlace {
  // The byte at which `line` and `column` hold.
  const char* at;
  std::size_t line = 1;
  std::size_t column = 1;
};

// `from` moved forward to `to`, counting the lines and characters on the way.
TextPlace advance(TextPlace from, const char* to) {
  // Only '\n' starts a new line. A '\r' before it moves the column by one, and the '\n' then
  // resets the column to 1.
  for (const char* p = from.at; p < to; ++p) {
    if (*p == '\n') {
      ++from.line;
      from.column = 1;
    } else if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) {
      ++from.column;
    }
  }
  // A target before `from.at` counts nothing and leaves the place where it was, rather than moving
  // it back.
  if (to > from.at) from.at = to;
  return from;
}

// Two tokens may stand where an IRI is expected: a full IRI in angle brackets or a prefixed name.
// Blank nodes, words and strings may not.
bool is_iri_token(const Token& t) { return t.kind == TokenKind::FullIri || t.kind == TokenKind::Name; }

// Reads one document, from the start of the text to its end, through one call of read(). After a
// ParseFailure, call where() to turn the failure's pointer into a position. The reader's state is
// the lexer cursor, the prefixes declared so far, the lists being read, the nesting depth, and the
// last place whose line is known.
class Reader {
 public:
  // With `release`, the reader owns the pages of `text` and gives those it has read back to the system as it goes.
  Reader(std::string_view text, IriCache& cache, bool release = false)
      : lex_(text), cache_(cache), counted_{text.data()}, release_(release) {}

  // The steps must run in this order. Prefix declarations must all precede "Ontology(". prefixes_
  // is moved out only after the last name has been expanded, because iri_of looks names up in it.
  FunctionalDocument read() {
    FunctionalDocument doc;
    read_prefixes();
    read_ontology(doc.components);
    Token t = lex_.next();
    // Only white space and comments may follow the ontology's closing ')'.
    if (t.kind != TokenKind::End) fail(t, "the end of the text after the closing ')' of Ontology(");
    doc.prefixes = std::move(prefixes_);
    return doc;
  }

  // Counts forward from `counted_`, the last place whose line and column are known. With release
  // on, that place lies past the text already given back, so the zeroed pages are never read. A
  // pointer before `counted_` gives `counted_`'s own line and column.
  std::pair<std::size_t, std::size_t> where(const char* at) const {
    TextPlace place = advance(counted_, at);
    return {place.line, place.column};
  }

 private:
  // ---- tokens -------------------------------------------------------------------------------------------------

  [[noreturn]] void fail(const Token& found, std::string_view expected) {
    // Builds the message "expected X but found Y". read_with adds the line and column later.
    throw ParseFailure{found.at, "expected " + std::string(expected) + " but found " + describe(found)};
  }
  // Used for messages that do not fit the expected/found form, such as an undeclared prefix or the
  // nesting limit.
  [[noreturn]] void fail_at(const char* at, std::string message) { throw ParseFailure{at, std::move(message)}; }

  // Only Word tokens can be keywords. A prefixed name never is, even when its local part spells
  // one.
  Keyword keyword_of(const Token& t) {
    return t.kind == TokenKind::Word ? functional::find_keyword(t.text) : Keyword::None;
  }

  // open() and close() each take exactly one token and fail unless it is the bracket wanted. White
  // space and comments before it are skipped by the lexer.
  void open() {
    Token t = lex_.next();
    if (t.kind != TokenKind::Open) fail(t, "'('");
  }
  void close() {
    Token t = lex_.next();
    if (t.kind != TokenKind::Close) fail(t, "')'");
  }
  // Counts one level of nesting for as long as it lives. The check comes before the increment, so
  // depth_ never exceeds max_nesting. When the constructor throws, the destructor does not run and
  // depth_ is left untouched. When a failure unwinds through a live guard, its destructor runs, so
  // depth_ stays balanced.
  struct Nesting {
    explicit Nesting(Reader& r, const char* at) : r_(r) {
      if (r_.depth_ == max_nesting)
        r_.fail_at(at, "expected less deeply nested expressions (at most " + std::to_string(max_nesting) + " levels)");
      ++r_.depth_;
    }
    ~Nesting() { --r_.depth_; }
    Reader& r_;
  };

  // ---- IRIs ---------------------------------------------------------------------------------------------------

  Iri iri_of(const Token& t) {
    // A full IRI is passed on exactly as written between the brackets.
    if (t.kind == TokenKind::FullIri) return make_iri(cache_, t.text);
    if (t.kind != TokenKind::Name) fail(t, "an IRI");
    // The prefix is everything before the first colon, and the local part is everything after it,
    // later colons included. For example, "a:b:c" has prefix "a" and local part "b:c". "a:" has an
    // empty local part and expands to the prefix's IRI alone.
    std::string_view name = t.text.substr(0, t.colon);
    const std::string* base = find_prefix(name);
    if (base == nullptr)
      fail_at(t.at, "expected a declared prefix but found the undeclared prefix '" + std::string(name) + ":' in '" +
                        std::string(t.text) + "'");
    // buffer_ is reused for every expansion. Once it has grown large enough, joining the prefix's
    // IRI and the local part no longer allocates a fresh string for each name.
    buffer_.assign(*base);
    buffer_.append(t.text.substr(t.colon + 1));
    return make_iri(cache_, buffer_);
  }

  const std::string* find_prefix(std::string_view name) {
    // A one-entry memo of the last prefix found. A run of names sharing one prefix skips the scan
    // after the first of them.
    if (last_prefix_ != nullptr && last_prefix_->first == name) return &last_prefix_->second;
    // The declared prefixes are scanned in order, and the first entry with this name wins.
    for (const auto& entry : prefixes_.named) {
      if (entry.first == name) {
        last_prefix_ = &entry;
        return &entry.second;
      }
    }
    // Declared prefixes are tried first. A document that declares owl, rdf, rdfs or xsd itself
    // keeps its own IRI for that name.
    return standard_prefix(name);
  }

  // The four prefix names of the OWL 2 vocabulary stand for their usual namespaces when a document uses them
  // without declaring them (some published test documents do). They do not enter the document's mapping.
  static const std::string* standard_prefix(std::string_view name) {
    // A function-local static, built on first use. Its strings stay put, so the returned pointer
    // stays valid for the whole run.
    static const std::pair<std::string_view, std::string> standard[] = {
        {"owl", "http://www.w3.org/2002/07/owl#"},
        {"rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"},
        {"rdfs", "http://www.w3.org/2000/01/rdf-schema#"},
        {"xsd", "http://www.w3.org/2001/XMLSchema#"},
    };
    for (const auto& [n, iri] : standard)
      if (n == name) return &iri;
    // A null result makes iri_of report an undeclared prefix.
    return nullptr;
  }

  // Reads the next token and expands it. Any token that is not an IRI fails with "expected an
  // IRI".
  Iri iri() { return iri_of(lex_.next()); }

  // ---- header -------------------------------------------------------------------------------------------------

  void read_prefixes() {
    // Declarations are read up to the first token that is not the Prefix keyword. The cursor is
    // then put back before that token, so that read_ontology reads it again.
    for (;;) {
      const char* save = lex_.position();
      Token t = lex_.next();
      if (keyword_of(t) != Keyword::Prefix) {
        lex_.reset(save);
        return;
      }
      open();
      std::string_view name;
      // An empty name is accepted. "Prefix(:=<…>)" declares the prefix used by names such as ":x".
      if (!lex_.prefix_name(name)) fail(lex_.next(), "a prefix name ending in ':'");
      if (name == "_") fail_at(t.at, "expected a prefix name other than '_', which stands for blank nodes");
      // eat() skips white space first, so both "a: = <…>" and "a:=<…>" are accepted.
      if (!lex_.eat('=')) fail(lex_.next(), "'=' after the prefix name");
      Token value = lex_.next();
      if (value.kind != TokenKind::FullIri) fail(value, "a full IRI in angle brackets");
      close();
      // last_prefix_ points into prefixes_.named, and adding an entry may move or replace entries
      // there. The memo is cleared first so that it can never refer to a stale entry.
      last_prefix_ = nullptr;
      (void)add_named_prefix(prefixes_, name, value.text);
    }
  }

  // Reads "Ontology(", the optional ontology IRI and version IRI, then the header imports and
  // annotations, then the axioms up to the closing ')'. The reservation is sized from the whole
  // text: a 128 MiB document reserves room for 1,048,576 components.
  void read_ontology(ComponentSet& set) {
    Token t = lex_.next();
    if (keyword_of(t) != Keyword::Ontology) fail(t, "'Prefix(' or 'Ontology('");
    open();
    // About one component per 128 bytes in real documents; reserving spares most of the rehashing while the set grows.
    // (The final table, and so the set's order, depends on this figure: changing it reorders every listing.)
    set.reserve(static_cast<std::size_t>(lex_.end() - lex_.begin()) / 128);

    OntologyID id;
    const char* save = lex_.position();
    Token first = lex_.next();
    // A version IRI is looked for only after an ontology IRI. With no IRI, both stay empty, which
    // marks an anonymous ontology. The OntologyID is inserted before any other component.
    if (is_iri_token(first)) {
      id.iri = iri_of(first);
      save = lex_.position();
      Token second = lex_.next();
      if (is_iri_token(second))
        id.version_iri = iri_of(second);
      else
        lex_.reset(save);
    } else {
      lex_.reset(save);
    }
    insert_component(set, AnnotatedComponent{Component{std::move(id)}, {}});

    // Imports and ontology annotations are accepted only before the first axiom. After it, an
    // Import or Annotation keyword reaches axiom() and fails there with "an axiom".
    bool in_header = true;
    for (;;) {
      // Called once per top-level component, so text is given back only between components, never
      // while one is half-read.
      release_read_text();
      Token k = lex_.next();
      // A ')' ends the ontology, and read() then checks that nothing follows it.
      if (k.kind == TokenKind::Close) return;
      Keyword kw = keyword_of(k);
      if (kw == Keyword::None) fail(k, "an axiom or ')'");
      if (in_header && kw == Keyword::Import) {
        open();
        Iri imported = iri();
        close();
        insert_component(set, AnnotatedComponent{Component{Import{std::move(imported)}}, {}});
        continue;
      }
      if (in_header && kw == Keyword::Annotation) {
        open();
        // Passes the keyword's position, so that a nesting failure points at this annotation.
        insert_component(set, AnnotatedComponent{Component{OntologyAnnotation{annotation_body(k.at)}}, {}});
        continue;
      }
      in_header = false;
      open();
      AnnotatedComponent c;
      // An axiom's own annotations come first inside its parentheses, ahead of the operands that
      // axiom() reads.
      c.annotations = axiom_annotations();
      // axiom() reads up to the axiom's ')' but never consumes it; close() takes it here.
      c.component = axiom(kw, k);
      close();
      insert_component(set, std::move(c));
    }
  }

  // ---- annotations --------------------------------------------------------------------------------------------

  std::vector<Annotation> axiom_annotations() {
    // Annotations on annotations nest, so each list records where its own items begin in the
    // shared vector. Example: the outer list has pushed 2 items. While it reads the body of its
    // third, an inner list starts at base 2, pushes 1 item and takes back [2, 3). The size is 2
    // again, and the outer list then pushes its third item.
    auto& items = pending<Annotation>();
    const std::size_t base = items.size();
    for (;;) {
      const char* save = lex_.position();
      Token t = lex_.next();
      // Stops at the first token that is not the Annotation keyword and puts that token back. An
      // empty list is the common case.
      if (keyword_of(t) != Keyword::Annotation) {
        lex_.reset(save);
        return take_pending<Annotation>(base);
      }
      open();
      items.push_back(annotation_body(t.at));
    }
  }

  // After "Annotation(": annotations, property, value, ')'.
  Annotation annotation_body(const char* at) {
    // Each level of annotation on an annotation counts toward max_nesting.
    Nesting guard(*this, at);
    Annotation a;
    a.annotations = axiom_annotations();
    // The property follows the nested annotations, and the value follows the property. This
    // function also consumes the annotation's ')'.
    a.property = AnnotationProperty{iri()};
    a.value = annotation_value();
    close();
    return a;
  }

  AnnotationValue annotation_value() {
    Token t = lex_.next();
    switch (t.kind) {
      case TokenKind::FullIri:
      case TokenKind::Name: return iri_of(t);
      // A blank node keeps its label as written, "_:" included.
      case TokenKind::Blank: return AnonymousIndividual{std::string(t.text)};
      case TokenKind::String: return literal_of(t);
      default: fail(t, "an IRI, a blank node or a literal");
    }
  }

  // ---- literals, individuals, numbers ---------------------------------------------------------------------------

  Literal literal_of(const Token& t) {
    if (t.kind != TokenKind::String) fail(t, "a quoted literal");
    Literal lit;
    // Unescaping runs only when the lexer saw a backslash; otherwise the raw text is copied
    // unchanged.
    lit.text = t.escaped ? functional::unescape_string(t.text) : std::string(t.text);
    // '@' and '^' must follow the closing quote directly. After a space they are not read as part
    // of this literal.
    if (lex_.eat_here('@')) {
      std::string_view tag = lex_.language_tag();
      // An '@' followed by no tag characters is an error, reported at the token that follows.
      if (tag.empty()) fail(lex_.next(), "a language tag after '@'");
      if (!is_language_tag(tag)) fail_at(tag.data(), "expected a language tag of the BCP 47 form after '@' but found '" + std::string(tag) + "'");
      lit.lang = std::string(tag);
    } else if (lex_.eat_here('^')) {
      // A single '^' is an error. After "^^", the datatype may be a full IRI or a prefixed name.
      if (!lex_.eat_here('^')) fail(lex_.next(), "'^^' and a datatype");
      Iri datatype = iri();
      // "abc"^^xsd:string is the same literal as "abc" and is kept in that shorter form, as the RDF reader does.
      if (datatype.str() != "http://www.w3.org/2001/XMLSchema#string") lit.datatype = Datatype{std::move(datatype)};
    }
    // With neither suffix, the literal has no language tag and no datatype.
    return lit;
  }
  // literal() reads a fresh token. literal_of() takes one its caller has already read, as the list
  // loops do.
  Literal literal() { return literal_of(lex_.next()); }

  Individual individual_of(const Token& t) {
    if (t.kind == TokenKind::Blank) return AnonymousIndividual{std::string(t.text)};
    if (!is_iri_token(t)) fail(t, "an individual (an IRI or a blank node)");
    return NamedIndividual{iri_of(t)};
  }
  Individual individual() { return individual_of(lex_.next()); }

  // Examples: "3" gives 3. "12a" is one word, but from_chars stops before the 'a', so it fails as
  // "a non-negative integer". "-1" fails the same way, because from_chars takes no sign for an
  // unsigned type. "4294967296" is out of range for 32 bits and gets the cardinality message.
  std::uint32_t number() {
    Token t = lex_.next();
    std::uint32_t n = 0;
    if (t.kind == TokenKind::Word && !t.text.empty()) {
      auto [end, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), n);
      if (ec == std::errc() && end == t.text.data() + t.text.size()) return n;
      if (ec == std::errc::result_out_of_range) fail(t, "a cardinality of at most 4294967295");
    }
    fail(t, "a non-negative integer");
  }

  // ---- property expressions -------------------------------------------------------------------------------------

  ObjectPropertyExpression object_property_of(const Token& t) {
    // Accepts a named property, or ObjectInverseOf around a named property. The inverse reads only
    // an IRI, so its operand cannot itself be an ObjectInverseOf.
    if (is_iri_token(t)) return ObjectProperty{iri_of(t)};
    if (keyword_of(t) == Keyword::ObjectInverseOf) {
      open();
      ObjectInverseOf inv{ObjectProperty{iri()}};
      close();
      return inv;
    }
    fail(t, "an object property expression");
  }
  ObjectPropertyExpression object_property() { return object_property_of(lex_.next()); }

  DataProperty data_property() { return DataProperty{iri()}; }
  AnnotationProperty annotation_property() { return AnnotationProperty{iri()}; }

  // Object (data) property expressions up to and including ')'; at least `min` of them.
  std::vector<ObjectPropertyExpression> object_properties_to_close(std::size_t min) {
    auto& items = pending<ObjectPropertyExpression>();
    const std::size_t base = items.size();
    for (;;) {
      Token t = lex_.next();
      // A ')' before `min` items have been read falls through to object_property_of, which fails
      // with "expected an object property expression but found ')'". With min 0, "()" is accepted.
      if (t.kind == TokenKind::Close && items.size() - base >= min) return take_pending<ObjectPropertyExpression>(base);
      items.push_back(object_property_of(t));
    }
  }
  std::vector<DataProperty> data_properties_to_close(std::size_t min) {
    auto& items = pending<DataProperty>();
    const std::size_t base = items.size();
    for (;;) {
      Token t = lex_.next();
      if (t.kind == TokenKind::Close && items.size() - base >= min) return take_pending<DataProperty>(base);
      // Here a ')' that comes too early fails inside iri_of, as "expected an IRI".
      items.push_back(DataProperty{iri_of(t)});
    }
  }

  // ---- data ranges --------------------------------------------------------------------------------------------

  // The dispatchers below keep no locals of their own and each construct is read by a function that is not
  // inlined into them, so one level of nesting costs only a few small frames.
  DataRange data_range_of(const Token& t) {
    // A bare datatype IRI returns before the guard, so only constructed data ranges count toward
    // max_nesting.
    if (is_iri_token(t)) return DataRange{Datatype{iri_of(t)}};
    Nesting guard(*this, t.at);
    switch (keyword_of(t)) {
      // Each construct reader starts just after its keyword and consumes its own parentheses.
      case Keyword::DataIntersectionOf: return data_nary<DataIntersectionOf>();
      case Keyword::DataUnionOf: return data_nary<DataUnionOf>();
      case Keyword::DataComplementOf: return data_complement();
      case Keyword::DataOneOf: return data_one_of();
      case Keyword::DatatypeRestriction: return datatype_restriction();
      default: fail(t, "a data range");
    }
  }

  template <class T>
  [[gnu::noinline]] DataRange data_nary() {
    open();
    // data_ranges_to_close consumes the ')' and requires at least one range.
    return DataRange{T{data_ranges_to_close(1)}};
  }
  [[gnu::noinline]] DataRange data_complement() {
    open();
    DataComplementOf c{data_range()};
    close();
    return DataRange{std::move(c)};
  }
  [[gnu::noinline]] DataRange data_one_of() {
    open();
    DataOneOf o;
    for (;;) {
      Token v = lex_.next();
      // A ')' straight after '(' goes to literal_of and fails, so DataOneOf needs at least one
      // literal.
      if (v.kind == TokenKind::Close && !o.literals.empty()) break;
      o.literals.push_back(literal_of(v));
    }
    return DataRange{std::move(o)};
  }
  [[gnu::noinline]] DataRange datatype_restriction() {
    open();
    DatatypeRestriction r;
    r.datatype = Datatype{iri()};
    for (;;) {
      Token f = lex_.next();
      // Each facet IRI is followed by its literal. A ')' before the first pair fails in iri_of, so
      // at least one pair is required.
      if (f.kind == TokenKind::Close && !r.restrictions.empty()) break;
      Iri facet = iri_of(f);
      r.restrictions.push_back(FacetRestriction{std::move(facet), literal()});
    }
    return DataRange{std::move(r)};
  }
  // data_range() reads a fresh token. data_range_of() takes one already read.
  DataRange data_range() { return data_range_of(lex_.next()); }

  std::vector<DataRange> data_ranges_to_close(std::size_t min) {
    auto& items = pending<DataRange>();
    const std::size_t base = items.size();
    for (;;) {
      Token t = lex_.next();
      if (t.kind == TokenKind::Close && items.size() - base >= min) return take_pending<DataRange>(base);
      items.push_back(data_range_of(t));
    }
  }

  // ---- class expressions --------------------------------------------------------------------------------------

  ClassExpression class_expression_of(const Token& t) {
    // As with data ranges, a bare class IRI skips the nesting guard.
    if (is_iri_token(t)) return ClassExpression{Class{iri_of(t)}};
    Nesting guard(*this, t.at);
    switch (keyword_of(t)) {
      case Keyword::ObjectIntersectionOf: return object_nary<ObjectIntersectionOf>();
      case Keyword::ObjectUnionOf: return object_nary<ObjectUnionOf>();
      case Keyword::ObjectComplementOf: return complement();
      case Keyword::ObjectOneOf: return object_one_of();
      case Keyword::ObjectSomeValuesFrom: return object_quantifier<ObjectSomeValuesFrom>();
      case Keyword::ObjectAllValuesFrom: return object_quantifier<ObjectAllValuesFrom>();
      case Keyword::ObjectHasValue: return object_has_value();
      case Keyword::ObjectHasSelf: return object_has_self();
      case Keyword::ObjectMinCardinality: return object_cardinality<ObjectMinCardinality>();
      case Keyword::ObjectMaxCardinality: return object_cardinality<ObjectMaxCardinality>();
      case Keyword::ObjectExactCardinality: return object_cardinality<ObjectExactCardinality>();
      case Keyword::DataSomeValuesFrom: return data_some_or_all(true);
      case Keyword::DataAllValuesFrom: return data_some_or_all(false);
      case Keyword::DataHasValue: return data_has_value();
      case Keyword::DataMinCardinality: return data_cardinality<DataMinCardinality>();
      case Keyword::DataMaxCardinality: return data_cardinality<DataMaxCardinality>();
      case Keyword::DataExactCardinality: return data_cardinality<DataExactCardinality>();
      // keyword_of gives None for anything that is not a Word keyword, so a string, a blank node
      // or a ')' also ends up here.
      default: fail(t, "a class expression");
    }
  }

  template <class T>
  [[gnu::noinline]] ClassExpression object_nary() {
    open();
    return ClassExpression{T{class_expressions_to_close(1)}};
  }
  [[gnu::noinline]] ClassExpression object_one_of() {
    open();
    // The individuals may be named or blank, and there must be at least one.
    return ClassExpression{ObjectOneOf{individuals_to_close(1)}};
  }
  [[gnu::noinline]] ClassExpression object_has_value() {
    open();
    ObjectHasValue v;
    v.property = object_property();
    v.individual = individual();
    close();
    return ClassExpression{std::move(v)};
  }
  [[gnu::noinline]] ClassExpression object_has_self() {
    open();
    ObjectHasSelf s{object_property()};
    close();
    return ClassExpression{std::move(s)};
  }
  [[gnu::noinline]] ClassExpression data_has_value() {
    open();
    DataHasValue v;
    v.property = data_property();
    v.value = literal();
    close();
    return ClassExpression{std::move(v)};
  }
  ClassExpression class_expression() { return class_expression_of(lex_.next()); }

  [[gnu::noinline]] ClassExpression complement() {
    open();
    ObjectComplementOf c{class_expression()};
    close();
    return ClassExpression{std::move(c)};
  }

  // ObjectSomeValuesFrom / ObjectAllValuesFrom; the braces read the property before the filler.
  template <class T>
  [[gnu::noinline]] ClassExpression object_quantifier() {
    open();
    ClassExpression out{T{object_property(), class_expression()}};
    close();
    return out;
  }

  template <class T>
  [[gnu::noinline]] ClassExpression object_cardinality() {
    open();
    T c;
    c.n = number();
    c.property = object_property();
    // The filler is optional. A ')' right after the property gives an unqualified restriction and
    // leaves filler empty. Otherwise the token already read starts the filler, and the ')' is
    // taken after it. For example, ObjectMinCardinality(2 :p) has no filler;
    // ObjectMinCardinality(2 :p :C) has :C.
    Token t = lex_.next();
    if (t.kind != TokenKind::Close) {
      c.filler = Box<ClassExpression>(class_expression_of(t));
      close();
    }
    return ClassExpression{std::move(c)};
  }

  template <class T>
  [[gnu::noinline]] ClassExpression data_cardinality() {
    open();
    T c;
    c.n = number();
    c.property = data_property();
    Token t = lex_.next();
    // The same rule as for the object cardinality, applied to the optional data range.
    if (t.kind != TokenKind::Close) {
      c.range = data_range_of(t);
      close();
    }
    return ClassExpression{std::move(c)};
  }

  // DataSomeValuesFrom / DataAllValuesFrom: one or more data properties, then a data range. When the range is a
  // datatype it is the last of the IRIs.
  [[gnu::noinline]] ClassExpression data_some_or_all(bool some) {
    open();
    std::vector<DataProperty> properties;
    DataRange range;
    for (;;) {
      Token t = lex_.next();
      // IRIs are gathered before it is known which of them is the range.
      if (is_iri_token(t)) {
        properties.push_back(DataProperty{iri_of(t)});
        continue;
      }
      if (t.kind == TokenKind::Close) {
        if (properties.size() < 2) fail(t, "a data property and a data range");
        // Example: DataSomeValuesFrom(:p :q xsd:integer) gathers three IRIs. At the ')', the last
        // becomes the datatype, leaving properties :p and :q. A single IRI would leave no
        // property, hence the check for two.
        range = DataRange{Datatype{properties.back().iri}};
        properties.pop_back();
        break;
      }
      // A constructed data range ends the list. It needs at least one property before it and a ')'
      // right after it.
      if (properties.empty()) fail(t, "a data property");
      range = data_range_of(t);
      close();
      break;
    }
    if (some) return ClassExpression{DataSomeValuesFrom{std::move(properties), std::move(range)}};
    return ClassExpression{DataAllValuesFrom{std::move(properties), std::move(range)}};
  }

  std::vector<ClassExpression> class_expressions_to_close(std::size_t min) {
    auto& items = pending<ClassExpression>();
    const std::size_t base = items.size();
    for (;;) {
      Token t = lex_.next();
      // As in the other list readers, a ')' that comes too early fails in class_expression_of,
      // with "expected a class expression".
      if (t.kind == TokenKind::Close && items.size() - base >= min) return take_pending<ClassExpression>(base);
      items.push_back(class_expression_of(t));
    }
  }

  std::vector<Individual> individuals_to_close(std::size_t min) {
    auto& items = pending<Individual>();
    const std::size_t base = items.size();
    for (;;) {
      Token t = lex_.next();
      if (t.kind == TokenKind::Close && items.size() - base >= min) return take_pending<Individual>(base);
      items.push_back(individual_of(t));
    }
  }

  // ---- rules --------------------------------------------------------------------------------------------------

  IArgument i_argument() {
    // Accepts Variable(IRI), or an individual, named or blank.
    Token t = lex_.next();
    if (keyword_of(t) == Keyword::Variable) {
      open();
      Variable v{iri()};
      close();
      return v;
    }
    return individual_of(t);
  }

  DArgument d_argument_of(const Token& t) {
    if (keyword_of(t) == Keyword::Variable) {
      open();
      Variable v{iri()};
      close();
      return v;
    }
    // A data argument is a literal or a variable, never an IRI.
    if (t.kind != TokenKind::String) fail(t, "a literal or Variable(");
    return literal_of(t);
  }
  DArgument d_argument() { return d_argument_of(lex_.next()); }

  // Every atom consumes its own parentheses. Class expressions and data ranges inside an atom nest
  // as they do elsewhere, but the atoms themselves are not counted toward max_nesting.
  Atom atom_of(const Token& t) {
    Keyword kw = keyword_of(t);
    switch (kw) {
      case Keyword::ClassAtom: {
        open();
        ClassAtom a;
        a.cls = class_expression();
        a.arg = i_argument();
        close();
        return a;
      }
      case Keyword::DataRangeAtom: {
        open();
        DataRangeAtom a;
        a.range = data_range();
        a.arg = d_argument();
        close();
        return a;
      }
      case Keyword::ObjectPropertyAtom: {
        open();
        ObjectPropertyAtom a;
        a.property = object_property();
        a.first = i_argument();
        a.second = i_argument();
        close();
        return a;
      }
      case Keyword::DataPropertyAtom: {
        open();
        DataPropertyAtom a;
        a.property = data_property();
        a.first = i_argument();
        a.second = d_argument();
        close();
        return a;
      }
      case Keyword::BuiltInAtom: {
        open();
        BuiltInAtom a;
        a.predicate = iri();
        for (;;) {
          Token arg = lex_.next();
          // The loop stops at the first ')', so any number of arguments is accepted, zero
          // included.
          if (arg.kind == TokenKind::Close) break;
          a.args.push_back(d_argument_of(arg));
        }
        return a;
      }
      case Keyword::SameIndividualAtom: {
        open();
        SameIndividualAtom a;
        a.first = i_argument();
        a.second = i_argument();
        close();
        return a;
      }
      case Keyword::DifferentIndividualsAtom: {
        open();
        DifferentIndividualsAtom a;
        a.first = i_argument();
        a.second = i_argument();
        close();
        return a;
      }
      default: fail(t, "an atom");
    }
  }

  // Reads "Body(" or "Head(" and then atoms up to its ')'. An empty list is accepted.
  std::vector<Atom> atoms(Keyword part, std::string_view name) {
    Token t = lex_.next();
    if (keyword_of(t) != part) fail(t, name);
    open();
    std::vector<Atom> out;
    for (;;) {
      Token a = lex_.next();
      if (a.kind == TokenKind::Close) return out;
      out.push_back(atom_of(a));
    }
  }

  // ---- axioms -------------------------------------------------------------------------------------------------

  Component declaration() {
    // The kind word is checked only after "(IRI)" has been read. An unknown kind in that shape,
    // such as "Foo(:x)", is reported at the kind token together with the list of valid kinds.
    Token t = lex_.next();
    Keyword kw = keyword_of(t);
    open();
    Iri entity = iri();
    close();
    switch (kw) {
      case Keyword::Class: return DeclareClass{Class{std::move(entity)}};
      case Keyword::ObjectProperty: return DeclareObjectProperty{ObjectProperty{std::move(entity)}};
      case Keyword::AnnotationProperty: return DeclareAnnotationProperty{AnnotationProperty{std::move(entity)}};
      case Keyword::DataProperty: return DeclareDataProperty{DataProperty{std::move(entity)}};
      case Keyword::NamedIndividual: return DeclareNamedIndividual{NamedIndividual{std::move(entity)}};
      case Keyword::Datatype: return DeclareDatatype{Datatype{std::move(entity)}};
      default: fail(t, "an entity kind (Class, ObjectProperty, DataProperty, AnnotationProperty, NamedIndividual or Datatype)");
    }
  }

  // The n-ary list of an axiom, up to its ')', which is left for the caller.
  template <class F>
  auto list_before_close(std::size_t min, F one) {
    using T = decltype(one(Token{}));
    // The element type is whatever `one` returns. This list shares the pending vector of that type
    // with any enclosing list still being read.
    auto& items = pending<T>();
    const std::size_t base = items.size();
    for (;;) {
      const char* save = lex_.position();
      Token t = lex_.next();
      if (t.kind == TokenKind::Close && items.size() - base >= min) {
        // The ')' is put back so that read_ontology's close() takes it, as it does for every
        // axiom.
        lex_.reset(save);
        return take_pending<T>(base);
      }
      items.push_back(one(t));
    }
  }

  template <class T>
  Component object_characteristic() {
    return T{object_property()};
  }

  Component axiom(Keyword kw, const Token& k) {
    // Each lambda fits an element reader to list_before_close, which hands it the token it has
    // already read.
    auto ce = [this](const Token& t) { return class_expression_of(t); };
    auto ope = [this](const Token& t) { return object_property_of(t); };
    auto dpe = [this](const Token& t) { return DataProperty{iri_of(t)}; };
    auto ind = [this](const Token& t) { return individual_of(t); };
    switch (kw) {
      case Keyword::Declaration: return declaration();
      case Keyword::SubClassOf: {
        ClassExpression sub = class_expression();
        return SubClassOf{std::move(sub), class_expression()};
      }
      // With a minimum of 1, a single class expression is accepted.
      case Keyword::EquivalentClasses: return EquivalentClasses{list_before_close(1, ce)};
      case Keyword::DisjointClasses: return DisjointClasses{list_before_close(1, ce)};
      case Keyword::DisjointUnion: {
        Class c{iri()};
        return DisjointUnion{std::move(c), list_before_close(1, ce)};
      }
      case Keyword::SubObjectPropertyOf: {
        SubObjectPropertyOf s;
        Token t = lex_.next();
        // A chain on the left-hand side needs at least two properties. Otherwise the sub-property
        // is a single expression.
        if (keyword_of(t) == Keyword::ObjectPropertyChain) {
          open();
          s.sub = ObjectPropertyChain{object_properties_to_close(2)};
        } else {
          s.sub = object_property_of(t);
        }
        s.sup = object_property();
        return s;
      }
      case Keyword::EquivalentObjectProperties: return EquivalentObjectProperties{list_before_close(1, ope)};
      case Keyword::DisjointObjectProperties: return DisjointObjectProperties{list_before_close(1, ope)};
      case Keyword::InverseObjectProperties: {
        ObjectPropertyExpression first = object_property();
        return InverseObjectProperties{std::move(first), object_property()};
      }
      case Keyword::ObjectPropertyDomain: {
        ObjectPropertyExpression p = object_property();
        return ObjectPropertyDomain{std::move(p), class_expression()};
      }
      case Keyword::ObjectPropertyRange: {
        ObjectPropertyExpression p = object_property();
        return ObjectPropertyRange{std::move(p), class_expression()};
      }
      case Keyword::FunctionalObjectProperty: return object_characteristic<FunctionalObjectProperty>();
      case Keyword::InverseFunctionalObjectProperty: return object_characteristic<InverseFunctionalObjectProperty>();
      case Keyword::ReflexiveObjectProperty: return object_characteristic<ReflexiveObjectProperty>();
      case Keyword::IrreflexiveObjectProperty: return object_characteristic<IrreflexiveObjectProperty>();
      case Keyword::SymmetricObjectProperty: return object_characteristic<SymmetricObjectProperty>();
      case Keyword::AsymmetricObjectProperty: return object_characteristic<AsymmetricObjectProperty>();
      case Keyword::TransitiveObjectProperty: return object_characteristic<TransitiveObjectProperty>();
      case Keyword::SubDataPropertyOf: {
        DataProperty sub = data_property();
        return SubDataPropertyOf{std::move(sub), data_property()};
      }
      case Keyword::EquivalentDataProperties: return EquivalentDataProperties{list_before_close(1, dpe)};
      case Keyword::DisjointDataProperties: return DisjointDataProperties{list_before_close(1, dpe)};
      case Keyword::DataPropertyDomain: {
        DataProperty p = data_property();
        return DataPropertyDomain{std::move(p), class_expression()};
      }
      case Keyword::DataPropertyRange: {
        DataProperty p = data_property();
        return DataPropertyRange{std::move(p), data_range()};
      }
      case Keyword::FunctionalDataProperty: return FunctionalDataProperty{data_property()};
      case Keyword::DatatypeDefinition: {
        Datatype d{iri()};
        return DatatypeDefinition{std::move(d), data_range()};
      }
      case Keyword::HasKey: {
        HasKey h;
        h.cls = class_expression();
        open();
        // Each of HasKey's two inner lists sits in its own parentheses and may be empty. Their ')'
        // are consumed here, and the axiom's ')' by the caller. For example, HasKey(:C () (:d))
        // has no object properties and the one data property :d.
        h.object_properties = object_properties_to_close(0);
        open();
        h.data_properties = data_properties_to_close(0);
        return h;
      }
      case Keyword::SameIndividual: return SameIndividual{list_before_close(1, ind)};
      case Keyword::DifferentIndividuals: return DifferentIndividuals{list_before_close(1, ind)};
      case Keyword::ClassAssertion: {
        ClassExpression c = class_expression();
        return ClassAssertion{std::move(c), individual()};
      }
      case Keyword::ObjectPropertyAssertion:
      case Keyword::NegativeObjectPropertyAssertion: {
        ObjectPropertyExpression p = object_property();
        Individual from = individual();
        Individual to = individual();
        // One branch reads both forms, and the keyword chooses which one is built.
        if (kw == Keyword::ObjectPropertyAssertion)
          return ObjectPropertyAssertion{std::move(p), std::move(from), std::move(to)};
        return NegativeObjectPropertyAssertion{std::move(p), std::move(from), std::move(to)};
      }
      case Keyword::DataPropertyAssertion:
      case Keyword::NegativeDataPropertyAssertion: {
        DataProperty p = data_property();
        Individual from = individual();
        Literal to = literal();
        if (kw == Keyword::DataPropertyAssertion)
          return DataPropertyAssertion{std::move(p), std::move(from), std::move(to)};
        return NegativeDataPropertyAssertion{std::move(p), std::move(from), std::move(to)};
      }
      case Keyword::AnnotationAssertion: {
        AnnotationAssertion a;
        a.property = annotation_property();
        Token s = lex_.next();
        // The subject may be a blank node or an IRI; a literal is refused.
        if (s.kind == TokenKind::Blank)
          a.subject = AnonymousIndividual{std::string(s.text)};
        else if (is_iri_token(s))
          a.subject = iri_of(s);
        else
          fail(s, "an annotation subject (an IRI or a blank node)");
        a.value = annotation_value();
        return a;
      }
      case Keyword::SubAnnotationPropertyOf: {
        AnnotationProperty sub = annotation_property();
        return SubAnnotationPropertyOf{std::move(sub), annotation_property()};
      }
      case Keyword::AnnotationPropertyDomain: {
        AnnotationProperty p = annotation_property();
        return AnnotationPropertyDomain{std::move(p), iri()};
      }
      case Keyword::AnnotationPropertyRange: {
        AnnotationProperty p = annotation_property();
        return AnnotationPropertyRange{std::move(p), iri()};
      }
      case Keyword::DLSafeRule: {
        Rule r;
        // Body must come before Head.
        r.body = atoms(Keyword::Body, "'Body('");
        r.head = atoms(Keyword::Head, "'Head('");
        return r;
      }
      // Reached by a keyword that is valid elsewhere but is not an axiom. Examples are Class,
      // Import after the header, and Annotation after the first axiom. The error points at that
      // keyword.
      default: fail(k, "an axiom");
    }
  }

  // ---- the text already read ------------------------------------------------------------------------------------

  // Once the cursor has passed release_step bytes since the last time, the whole pages before it are given back, so
  // that a large document's text and its components are never held at once. Nothing before the cursor is read
  // again: errors name places at or after it, and their lines are counted from `counted_`, which is moved up first.
  // A large text may lie in huge pages up to its last few MiB; they are given back whole, the rest in small pages.
  static constexpr std::size_t release_step = std::size_t{256} << 10;
  static constexpr std::uintptr_t small_page = 4096;
  static constexpr std::uintptr_t huge_page = std::uintptr_t{2} << 20;

  void release_read_text() {
    // With release off, this returns at once. Otherwise nothing happens until 256 KiB have been
    // read past `counted_`.
    if (!release_ || static_cast<std::size_t>(lex_.position() - counted_.at) < release_step) return;
    const auto at = reinterpret_cast<std::uintptr_t>(lex_.position());
    // Within the last 4 MiB of the text, 4 KiB pages are used; elsewhere, 2 MiB pages are used.
    const std::uintptr_t page =
        static_cast<std::size_t>(lex_.end() - lex_.position()) < 2 * huge_page ? small_page : huge_page;
    // The start is rounded up to a 4 KiB boundary. This keeps the range inside the text and
    // page-aligned, as madvise requires.
    const auto first = (reinterpret_cast<std::uintptr_t>(counted_.at) + small_page - 1) & ~(small_page - 1);
    // The cursor is rounded down, so the page under it and everything after it stay. Example:
    // counted_.at = 0x10000100 gives first = 0x10001000. With the cursor at 0x10040200 and 2 MiB
    // pages, last = 0x10000000, which is not past first. Nothing is given back and counted_ stays,
    // so the next call tries again from the same place. With 4 KiB pages, last = 0x10040000, and
    // 0x3F000 bytes go.
    const auto last = at & ~(page - 1);
    if (last <= first) return;
    // counted_ is moved before the bytes are given back, because where() counts lines from it and
    // the released bytes read as zeros afterwards.
    counted_ = advance(counted_, reinterpret_cast<const char*>(last));
    // Advice only: where the system declines, the pages simply stay.
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
  }

  // ---- lists --------------------------------------------------------------------------------------------------

  // The elements of the lists being read, innermost list last: a list collects its elements here and leaves as a
  // vector of exactly its length. Growing a vector element by element would cost a reallocation per doubling and
  // leave up to half of it unused, for each of hundreds of thousands of lists.
  template <class T>
  std::vector<T>& pending() {
    // Selecting by type works because each vector type occurs exactly once in pending_.
    return std::get<std::vector<T>>(pending_);
  }
  template <class T>
  std::vector<T> take_pending(std::size_t base) {
    auto& items = pending<T>();
    // Moves this list's items into a vector of exactly their count and erases them. The shared
    // vector returns to `base`, ready for the enclosing list.
    std::vector<T> out(std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(base)),
                       std::make_move_iterator(items.end()));
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(base), items.end());
    return out;
  }

  Lexer lex_;
  // A reference: the cache must outlive the reader.
  IriCache& cache_;
  std::tuple<std::vector<Annotation>, std::vector<ClassExpression>, std::vector<ObjectPropertyExpression>,
             std::vector<DataProperty>, std::vector<DataRange>, std::vector<Individual>>
      pending_;
  PrefixMapping prefixes_;
  // The memo for find_prefix. It is cleared whenever an entry is added to prefixes_.
  const std::pair<std::string, std::string>* last_prefix_ = nullptr;
  std::string buffer_;
  // The current nesting depth, from 0 to max_nesting. It changes only through Nesting.
  int depth_ = 0;
  TextPlace counted_;
  bool release_;
};

// The position goes into the message text, as "at line L, column C". The error is built with
// parsing(), so its own line and column fields stay 0.
std::expected<FunctionalDocument, OwlLibraryError> read_with(Reader& reader) {
  try {
    return reader.read();
  } catch (const ParseFailure& failure) {
    // where() runs only after a failure, so lines are counted only when there is an error to
    // report.
    auto [line, column] = reader.where(failure.at);
    return std::unexpected(OwlLibraryError::parsing(failure.message + " at line " + std::to_string(line) +
                                                    ", column " + std::to_string(column)));
  }
}

}  // namespace

// Tokens are views into `text`, so it must stay alive and unchanged for the whole call.
std::expected<FunctionalDocument, OwlLibraryError> read_functional_syntax(std::string_view text, IriCache& cache) {
  Reader reader(text, cache);
  return read_with(reader);
}

std::expected<FunctionalDocument, OwlLibraryError> read_functional_syntax_consuming(std::string&& text,
                                                                                   IriCache& cache) {
  // The text is the reader's from here on: the pages it gives back read as zeros afterwards.
  std::string owned = std::move(text);
  // A moved-from string is valid, but its content is unspecified. Clearing it guarantees the
  // caller gets the empty string the declaration promises.
  text.clear();
  // Release is on, so pages already read are given back as reading goes on.
  Reader reader(owned, cache, true);
  return read_with(reader);
}

}  // namespace owl2
