/*
 * Turns a small functional-style text into OWL components for the tests, and renders reasoner
 * terms back as short strings. Reader holds a view of the text still unread; each of its methods
 * skips whitespace and then consumes a prefix, so the methods call each other in the order the
 * syntax nests. Names become IRIs through full_iri: owl:Thing and owl:Nothing map to their
 * standard IRIs, and every other name gets test_ns in front. Any syntax error prints a message and
 * aborts the process. show_term walks a term recursively and undoes full_iri's prefixing with
 * short_name.
 */
#include "mini_syntax.hpp"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace quorvel::testing {
namespace {

// Shows at most 40 characters of the unread text, then aborts, so a malformed test input stops the
// whole test binary instead of returning a partial result.
[[noreturn]] void fail(std::string_view what, std::string_view rest) {
  std::fprintf(stderr, "mini syntax: %.*s at '%.*s'\n", int(what.size()), what.data(),
               int(std::min<std::size_t>(rest.size(), 40)), rest.data());
  std::abort();
}

class Reader {
 public:
  Reader(std::string_view text, owl2::IriCache& cache) : s_(text), cache_(cache) {}

  bool at_end() {
    skip();
    return s_.empty();
  }

  // Takes the longest run of letters, digits, '_' and ':'. For example, "owl:Thing)" yields
  // "owl:Thing" and leaves ")". An empty run is an error.
  std::string word() {
    skip();
    std::size_t n = 0;
    while (n < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[n])) || s_[n] == '_' || s_[n] == ':')) ++n;
    if (n == 0) fail("expected a name", s_);
    std::string w(s_.substr(0, n));
    s_.remove_prefix(n);
    return w;
  }
  // Skips whitespace first, which lets callers end a list by testing for ')'.
  bool peek(char c) {
    skip();
    return !s_.empty() && s_.front() == c;
  }
  void expect(char c) {
    if (!peek(c)) fail(std::string("expected ") + c, s_);
    s_.remove_prefix(1);
  }

  owl2::Iri iri(const std::string& name) { return owl2::make_iri(cache_, full_iri(name)); }

  // A property is either a plain name or ObjectInverseOf around a plain name; an inverse of an
  // inverse is not read.
  owl2::ObjectPropertyExpression property() {
    std::string w = word();
    if (w == "ObjectInverseOf") {
      expect('(');
      owl2::ObjectInverseOf inv{owl2::ObjectProperty{iri(word())}};
      expect(')');
      return inv;
    }
    return owl2::ObjectProperty{iri(w)};
  }
  owl2::Individual individual() { return owl2::NamedIndividual{iri(word())}; }

  std::vector<owl2::ClassExpression> classes() {
    std::vector<owl2::ClassExpression> out;
    while (!peek(')')) out.push_back(cls());
    return out;
  }

  // A name with no '(' after it is a named class; otherwise the name picks the constructor. For
  // example, "ObjectSomeValuesFrom(r C)" reads the word, '(', the property r, the class C and then
  // ')'.
  owl2::ClassExpression cls() {
    std::string w = word();
    if (!peek('(')) return owl2::ClassExpression{owl2::Class{iri(w)}};
    expect('(');
    owl2::ClassExpression out;
    if (w == "ObjectIntersectionOf") {
      out.v = owl2::ObjectIntersectionOf{classes()};
    } else if (w == "ObjectUnionOf") {
      out.v = owl2::ObjectUnionOf{classes()};
    } else if (w == "ObjectComplementOf") {
      out.v = owl2::ObjectComplementOf{cls()};
    } else if (w == "ObjectSomeValuesFrom") {
      // The property comes first in the text, so it is read before the filler.
      auto p = property();
      out.v = owl2::ObjectSomeValuesFrom{p, cls()};
    } else if (w == "ObjectAllValuesFrom") {
      auto p = property();
      out.v = owl2::ObjectAllValuesFrom{p, cls()};
    } else if (w == "ObjectHasValue") {
      auto p = property();
      out.v = owl2::ObjectHasValue{p, individual()};
    } else if (w == "ObjectOneOf") {
      // Individuals are read until ')', so an empty ObjectOneOf() is accepted.
      std::vector<owl2::Individual> inds;
      while (!peek(')')) inds.push_back(individual());
      out.v = owl2::ObjectOneOf{inds};
    } else if (w == "ObjectHasSelf") {
      out.v = owl2::ObjectHasSelf{property()};
    } else {
      fail("unknown class expression", w);
    }
    expect(')');
    return out;
  }

  // Every component has the form Name( ... ); the closing ')' is checked once, after whichever
  // branch ran.
  owl2::Component component() {
    std::string w = word();
    expect('(');
    owl2::Component out;
    if (w == "Declaration") {
      // Declaration(Kind(name)) accepts only Class, NamedIndividual and ObjectProperty as the
      // kind.
      std::string kind = word();
      expect('(');
      std::string name = word();
      expect(')');
      if (kind == "Class") {
        out = owl2::DeclareClass{owl2::Class{iri(name)}};
      } else if (kind == "NamedIndividual") {
        out = owl2::DeclareNamedIndividual{owl2::NamedIndividual{iri(name)}};
      } else if (kind == "ObjectProperty") {
        out = owl2::DeclareObjectProperty{owl2::ObjectProperty{iri(name)}};
      } else {
        fail("unknown declaration", kind);
      }
    } else if (w == "SubClassOf") {
      auto sub = cls();
      out = owl2::SubClassOf{sub, cls()};
    } else if (w == "EquivalentClasses") {
      out = owl2::EquivalentClasses{classes()};
    } else if (w == "DisjointClasses") {
      out = owl2::DisjointClasses{classes()};
    } else if (w == "DisjointUnion") {
      owl2::Class c{iri(word())};
      out = owl2::DisjointUnion{c, classes()};
    } else if (w == "SubObjectPropertyOf") {
      owl2::SubObjectPropertyExpression sub;
      // starts_with looks at the raw view, so whitespace must be skipped here or a leading space
      // would hide the chain keyword.
      skip();
      if (s_.starts_with("ObjectPropertyChain")) {
        // Consumes the ObjectPropertyChain keyword itself; its value is not needed.
        word();
        expect('(');
        owl2::ObjectPropertyChain chain;
        while (!peek(')')) chain.properties.push_back(property());
        expect(')');
        sub = chain;
      } else {
        sub = property();
      }
      out = owl2::SubObjectPropertyOf{sub, property()};
    } else if (w == "EquivalentObjectProperties") {
      owl2::EquivalentObjectProperties e;
      while (!peek(')')) e.properties.push_back(property());
      out = e;
    } else if (w == "ObjectPropertyDomain") {
      auto p = property();
      out = owl2::ObjectPropertyDomain{p, cls()};
    } else if (w == "ObjectPropertyRange") {
      auto p = property();
      out = owl2::ObjectPropertyRange{p, cls()};
    } else if (w == "TransitiveObjectProperty") {
      out = owl2::TransitiveObjectProperty{property()};
    } else if (w == "InverseObjectProperties") {
      auto p = property();
      out = owl2::InverseObjectProperties{p, property()};
    } else if (w == "ClassAssertion") {
      auto c = cls();
      out = owl2::ClassAssertion{c, individual()};
    } else if (w == "ObjectPropertyAssertion") {
      auto p = property();
      auto a = individual();
      out = owl2::ObjectPropertyAssertion{p, a, individual()};
    } else {
      fail("unknown component", w);
    }
    expect(')');
    return out;
  }

 private:
  void skip() {
    while (!s_.empty() && std::isspace(static_cast<unsigned char>(s_.front()))) s_.remove_prefix(1);
  }
  std::string_view s_;
  owl2::IriCache& cache_;
};

}  // namespace

// The inverse of short_name for test names: "A" becomes test_ns followed by "A".
std::string full_iri(std::string_view name) {
  if (name == "owl:Thing") return std::string(owl_thing_iri);
  if (name == "owl:Nothing") return std::string(owl_nothing_iri);
  return std::string(test_ns) + std::string(name);
}

// Reads components until only whitespace is left and inserts each one with an empty annotation
// list.
owl2::ComponentSet parse_mini(std::string_view text, owl2::IriCache& cache) {
  Reader r(text, cache);
  owl2::ComponentSet set;
  while (!r.at_end()) owl2::insert_component(set, owl2::AnnotatedComponent{r.component(), {}});
  return set;
}

// Reads exactly one class expression; any text after it is left unread and not checked.
owl2::ClassExpression parse_mini_class(std::string_view text, owl2::IriCache& cache) {
  Reader r(text, cache);
  return r.cls();
}

namespace {
// Strips test_ns from the front when present, so foreign IRIs come back unchanged.
std::string short_name(std::string_view iri) {
  if (iri == owl_thing_iri) return "owl:Thing";
  if (iri == owl_nothing_iri) return "owl:Nothing";
  if (iri.starts_with(test_ns)) iri.remove_prefix(test_ns.size());
  return std::string(iri);
}
}  // namespace

// Renders a term recursively from its parts; for example, an existential over an intersection
// prints as some(r,and(A,B)).
std::string show_term(const SymbolTable& table, std::uint32_t id) {
  const ConceptTerm& t = term_by_id(table, id);
  if (const auto* n = std::get_if<NamedClass>(&t)) return short_name(n->text);
  if (const auto* s = std::get_if<SomeValues>(&t)) {
    return "some(" + short_name(role_by_id(table, s->role)) + "," + show_term(table, s->filler) + ")";
  }
  if (const auto* i = std::get_if<Intersection>(&t)) {
    return "and(" + show_term(table, i->left) + "," + show_term(table, i->right) + ")";
  }
  if (const auto* n = std::get_if<Negation>(&t)) return "not(" + show_term(table, n->operand) + ")";
  if (const auto* s = std::get_if<Singleton>(&t)) return "{" + short_name(individual_by_id(table, s->individual)) + "}";
  if (const auto* h = std::get_if<HasSelf>(&t)) return "self(" + short_name(role_by_id(table, h->role)) + ")";
  // The one case left is taken to be a UnionSet. Its members' strings are sorted, so the output
  // does not depend on the order the members are stored in.
  const auto& u = std::get<UnionSet>(t);
  std::vector<std::string> parts;
  for (std::uint32_t m : u.members) parts.push_back(show_term(table, m));
  std::sort(parts.begin(), parts.end());
  std::string out = "or(";
  // Puts a comma before every part except the first, giving or(A,B).
  for (std::size_t k = 0; k < parts.size(); ++k) out += (k ? "," : "") + parts[k];
  return out + ")";
}

}  // namespace quorvel::testing
