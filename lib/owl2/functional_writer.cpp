// Writing functional-syntax documents and rendering single components on one line.
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>

#include "owl2/functional.hpp"
#include "owl2/functional_lexer.hpp"
#include "owl2/names.hpp"

namespace owl2 {

namespace {

// The rest of an abbreviated IRI must read back as one prefixed name.
bool readable_rest(std::string_view rest) {
  // Rejects the whole rest as soon as any one character is one the lexer treats as ending a name,
  // so a rest such as "a b" could never be abbreviated to name:a b.
  for (char c : rest)
    if (functional::ends_name(static_cast<unsigned char>(c))) return false;
  return true;
}
// A full IRI is written as "<text>", so whitespace, either angle bracket or a double quote inside
// it would end or split the token when read back.
bool readable_full_iri(std::string_view text) {
  for (char c : text)
    if (functional::is_space(static_cast<unsigned char>(c)) || c == '<' || c == '>' || c == '"') return false;
  return true;
}
bool readable_blank_node(std::string_view id) {
  // Needs at least one character after "_:", so "_:b1" passes while "_:" alone fails the size
  // check (2 is not greater than 2), and that rest must also pass readable_rest.
  return id.size() > 2 && id.starts_with("_:") && readable_rest(id.substr(2));
}
bool readable_language_tag(std::string_view tag) { return is_language_tag(tag); }

// Appends functional-syntax text for model values to one string.
class Renderer {
 public:
  // With `remember`, the form chosen for each IRI is kept for the renderer's life, for a document that names the
  // same IRIs many times; the IRIs must then stay alive as long as the renderer.
  Renderer(std::string& out, const PrefixMapping& prefixes, bool remember = false)
      : out_(out), prefixes_(prefixes), remember_(remember) {
    // Only prefixes whose name is empty or a valid prefix name go into usable_; the others can
    // still get a Prefix line but are never used to abbreviate an IRI.
    for (std::size_t i = 0; i < prefixes.named.size(); ++i) {
      const std::string& name = prefixes.named[i].first;
      if (name.empty() || is_prefix_name(name)) usable_.push_back(static_cast<std::int32_t>(i));
    }
  }

  // An IRI: "name:rest" with the first prefix in mapping order that starts it and leaves a rest of the PN_LOCAL
  // form, its name being a PN_PREFIX (or empty), so that any reader takes it as one prefixed name; otherwise "<iri>".
  void iri(const Iri& value) {
    const std::string_view text = value.str();
    std::int32_t form;
    // Without remember every call scans the prefixes again; with it the form is looked up by the
    // address of the IRI's characters, so two equal IRIs held in different storage are cached
    // separately.
    if (!remember_) {
      form = form_of(text);
    } else if (auto it = forms_.find(text.data()); it != forms_.end()) {
      form = it->second;
    } else {
      form = form_of(text);
      forms_.emplace(text.data(), form);
    }
    if (form != full_form) {
      // The stored index points back into the mapping, so the mapping must not change while the
      // renderer lives; the rest is the text after the base, e.g. a base of 10 characters and text
      // base+"Cat" gives name:Cat.
      const auto& [name, base] = prefixes_.named[static_cast<std::size_t>(form)];
      out_.append(name);
      out_.push_back(':');
      out_.append(text.substr(base.size()));
      return;
    }
    // Only the first problem is recorded, and the IRI is still written so rendering carries on;
    // the caller decides from unwritable() whether to keep the text.
    if (unwritable_.empty() && !readable_full_iri(text)) unwritable_ = "the IRI <" + std::string(text) + ">";
    out_.push_back('<');
    out_.append(text);
    out_.push_back('>');
  }

  // What the renderer wrote that would not read back (an IRI with a space or a bracket in it, a malformed language
  // tag or blank node), or empty.
  const std::string& unwritable() const { return unwritable_; }

  void text(std::string_view s) { out_.append(s); }
  void space() { out_.push_back(' '); }
  void close() { out_.push_back(')'); }
  void open(std::string_view keyword) {
    out_.append(keyword);
    out_.push_back('(');
  }

  void number(std::uint32_t n) {
    char buf[16];
    // A 32-bit value has at most 10 decimal digits, so 16 bytes always hold it.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
    out_.append(buf, end);
  }

  // ---- entities, literals, individuals ---------------------------------------------------------------------

  void put(const Class& c) { iri(c.iri); }
  void put(const Datatype& d) { iri(d.iri); }
  void put(const ObjectProperty& p) { iri(p.iri); }
  void put(const DataProperty& p) { iri(p.iri); }
  void put(const AnnotationProperty& p) { iri(p.iri); }
  void put(const NamedIndividual& i) { iri(i.iri); }
  void put(const AnonymousIndividual& a) {
    if (unwritable_.empty() && !readable_blank_node(a.id)) unwritable_ = "the blank node '" + a.id + "'";
    out_.append(a.id);
  }
  void put(const Iri& i) { iri(i); }
  void put(const Variable& v) {
    open("Variable");
    iri(v.iri);
    close();
  }

  void put(const Literal& lit) {
    out_.push_back('"');
    // Only the double quote and the backslash get a backslash in front; e.g. text a"b\c is written
    // as "a\"b\\c".
    for (char c : lit.text) {
      if (c == '"' || c == '\\') out_.push_back('\\');
      out_.push_back(c);
    }
    out_.push_back('"');
    // A non-empty language tag wins: a literal with both a tag and a datatype is written with only
    // the @tag.
    if (!lit.lang.empty()) {
      if (unwritable_.empty() && !readable_language_tag(lit.lang)) unwritable_ = "the language tag '" + lit.lang + "'";
      out_.push_back('@');
      out_.append(lit.lang);
    } else if (lit.datatype) {
      out_.append("^^");
      iri(lit.datatype->iri);
    }
  }

  template <class... Ts>
  void put(const std::variant<Ts...>& v) {
    // Dispatches to whichever put overload matches the alternative currently held, so new
    // alternatives only need their own put.
    std::visit([this](const auto& x) { put(x); }, v);
  }
  template <class T>
  void put(const Box<T>& b) {
    // Unwraps the box and renders the held value with its own overload.
    put(*b);
  }

  // Items separated by single spaces.
  template <class T>
  void list(const std::vector<T>& items) {
    // An empty vector writes nothing at all, not even a space.
    bool first = true;
    for (const auto& x : items) {
      if (!first) space();
      first = false;
      put(x);
    }
  }

  // ---- expressions ----------------------------------------------------------------------------------------------

  void put(const ObjectInverseOf& i) {
    open("ObjectInverseOf");
    put(i.property);
    close();
  }

  void put(const DataRange& r) { put(r.v); }
  void put(const DataIntersectionOf& d) { nary("DataIntersectionOf", d.operands); }
  void put(const DataUnionOf& d) { nary("DataUnionOf", d.operands); }
  void put(const DataComplementOf& d) {
    open("DataComplementOf");
    put(d.operand);
    close();
  }
  void put(const DataOneOf& d) { nary("DataOneOf", d.literals); }
  void put(const DatatypeRestriction& d) {
    open("DatatypeRestriction");
    put(d.datatype);
    // Each facet restriction adds " facet value" after the datatype, so two facets give
    // DatatypeRestriction(d f1 v1 f2 v2).
    for (const auto& f : d.restrictions) {
      space();
      iri(f.facet);
      space();
      put(f.value);
    }
    close();
  }

  void put(const ClassExpression& c) { put(c.v); }
  void put(const ObjectIntersectionOf& c) { nary("ObjectIntersectionOf", c.operands); }
  void put(const ObjectUnionOf& c) { nary("ObjectUnionOf", c.operands); }
  void put(const ObjectComplementOf& c) {
    open("ObjectComplementOf");
    put(c.operand);
    close();
  }
  void put(const ObjectOneOf& c) { nary("ObjectOneOf", c.individuals); }
  void put(const ObjectSomeValuesFrom& c) { fields("ObjectSomeValuesFrom", c.property, c.filler); }
  void put(const ObjectAllValuesFrom& c) { fields("ObjectAllValuesFrom", c.property, c.filler); }
  void put(const ObjectHasValue& c) { fields("ObjectHasValue", c.property, c.individual); }
  void put(const ObjectHasSelf& c) { fields("ObjectHasSelf", c.property); }
  void put(const ObjectMinCardinality& c) { cardinality("ObjectMinCardinality", c.n, c.property, c.filler); }
  void put(const ObjectMaxCardinality& c) { cardinality("ObjectMaxCardinality", c.n, c.property, c.filler); }
  void put(const ObjectExactCardinality& c) { cardinality("ObjectExactCardinality", c.n, c.property, c.filler); }
  void put(const DataSomeValuesFrom& c) { data_quantifier("DataSomeValuesFrom", c.properties, c.range); }
  void put(const DataAllValuesFrom& c) { data_quantifier("DataAllValuesFrom", c.properties, c.range); }
  void put(const DataHasValue& c) { fields("DataHasValue", c.property, c.value); }
  void put(const DataMinCardinality& c) { cardinality("DataMinCardinality", c.n, c.property, c.range); }
  void put(const DataMaxCardinality& c) { cardinality("DataMaxCardinality", c.n, c.property, c.range); }
  void put(const DataExactCardinality& c) { cardinality("DataExactCardinality", c.n, c.property, c.range); }

  // ---- annotations and rules ----------------------------------------------------------------------------------

  void put(const Annotation& a) {
    open("Annotation");
    // An annotation's own annotations come first inside its parentheses, each followed by a space,
    // ahead of the property and the value.
    annotations(a.annotations);
    put(a.property);
    space();
    put(a.value);
    close();
  }
  // Each annotation followed by a space, ahead of the arguments it annotates.
  void annotations(const std::vector<Annotation>& list) {
    for (const auto& a : list) {
      put(a);
      space();
    }
  }

  void put(const ClassAtom& a) { fields("ClassAtom", a.cls, a.arg); }
  void put(const DataRangeAtom& a) { fields("DataRangeAtom", a.range, a.arg); }
  void put(const ObjectPropertyAtom& a) { fields("ObjectPropertyAtom", a.property, a.first, a.second); }
  void put(const DataPropertyAtom& a) { fields("DataPropertyAtom", a.property, a.first, a.second); }
  void put(const BuiltInAtom& a) {
    open("BuiltInAtom");
    iri(a.predicate);
    for (const auto& arg : a.args) {
      space();
      put(arg);
    }
    close();
  }
  void put(const SameIndividualAtom& a) { fields("SameIndividualAtom", a.first, a.second); }
  void put(const DifferentIndividualsAtom& a) { fields("DifferentIndividualsAtom", a.first, a.second); }

  // ---- components ---------------------------------------------------------------------------------------------

  void component(const AnnotatedComponent& c) {
    // The component's annotations travel alongside the visited value, so each axiom overload
    // chooses where to place them.
    std::visit([&](const auto& x) { axiom(x, c.annotations); }, c.component);
  }

  void axiom(const OntologyID& id, const std::vector<Annotation>& anns) {
    // Only reached through render_component: the header form, which a document writes on its first line.
    open("Ontology");
    annotations(anns);
    // With no ontology IRI the header is just Ontology() plus any annotations, and a version IRI
    // is then not written even if present.
    if (id.iri) {
      iri(*id.iri);
      if (id.version_iri) {
        space();
        iri(*id.version_iri);
      }
    }
    close();
  }
  void axiom(const DocIRI& d, const std::vector<Annotation>&) {
    // Written in brackets directly, with no readability check, and any annotations passed in are
    // ignored.
    out_.push_back('<');
    out_.append(d.iri.str());
    out_.push_back('>');
  }
  void axiom(const OntologyAnnotation& a, const std::vector<Annotation>& anns) {
    // An ontology annotation with no annotations of its own is written as a bare Annotation(...)
    // form, with no wrapping keyword.
    if (anns.empty()) {
      put(a.annotation);
      return;
    }
    // Annotations of the component itself join those of the annotation.
    Annotation merged = a.annotation;
    // The component's annotations are appended after those already on the annotation, and the
    // combined list goes through normalize_annotations on a copy, so the component itself is left
    // unchanged.
    merged.annotations.insert(merged.annotations.end(), anns.begin(), anns.end());
    normalize_annotations(merged.annotations);
    put(merged);
  }
  void axiom(const Import& i, const std::vector<Annotation>& anns) { wrap("Import", anns, i.iri); }

  void axiom(const DeclareClass& d, const std::vector<Annotation>& anns) { declaration("Class", anns, d.entity); }
  void axiom(const DeclareObjectProperty& d, const std::vector<Annotation>& anns) {
    declaration("ObjectProperty", anns, d.entity);
  }
  void axiom(const DeclareAnnotationProperty& d, const std::vector<Annotation>& anns) {
    declaration("AnnotationProperty", anns, d.entity);
  }
  void axiom(const DeclareDataProperty& d, const std::vector<Annotation>& anns) {
    declaration("DataProperty", anns, d.entity);
  }
  void axiom(const DeclareNamedIndividual& d, const std::vector<Annotation>& anns) {
    declaration("NamedIndividual", anns, d.entity);
  }
  void axiom(const DeclareDatatype& d, const std::vector<Annotation>& anns) { declaration("Datatype", anns, d.entity); }

  void axiom(const SubClassOf& a, const std::vector<Annotation>& anns) { wrap("SubClassOf", anns, a.sub, a.sup); }
  void axiom(const EquivalentClasses& a, const std::vector<Annotation>& anns) {
    wrap_list("EquivalentClasses", anns, a.classes);
  }
  void axiom(const DisjointClasses& a, const std::vector<Annotation>& anns) {
    wrap_list("DisjointClasses", anns, a.classes);
  }
  void axiom(const DisjointUnion& a, const std::vector<Annotation>& anns) {
    open("DisjointUnion");
    annotations(anns);
    put(a.cls);
    space();
    list(a.classes);
    close();
  }
  void axiom(const SubObjectPropertyOf& a, const std::vector<Annotation>& anns) {
    open("SubObjectPropertyOf");
    annotations(anns);
    // The sub side holds either a property chain or a single property expression; std::get on the
    // else branch relies on the variant having only these two alternatives.
    if (const auto* chain = std::get_if<ObjectPropertyChain>(&a.sub)) {
      nary("ObjectPropertyChain", chain->properties);
    } else {
      put(std::get<ObjectPropertyExpression>(a.sub));
    }
    space();
    put(a.sup);
    close();
  }
  void axiom(const EquivalentObjectProperties& a, const std::vector<Annotation>& anns) {
    wrap_list("EquivalentObjectProperties", anns, a.properties);
  }
  void axiom(const DisjointObjectProperties& a, const std::vector<Annotation>& anns) {
    wrap_list("DisjointObjectProperties", anns, a.properties);
  }
  void axiom(const InverseObjectProperties& a, const std::vector<Annotation>& anns) {
    wrap("InverseObjectProperties", anns, a.first, a.second);
  }
  void axiom(const ObjectPropertyDomain& a, const std::vector<Annotation>& anns) {
    wrap("ObjectPropertyDomain", anns, a.property, a.domain);
  }
  void axiom(const ObjectPropertyRange& a, const std::vector<Annotation>& anns) {
    wrap("ObjectPropertyRange", anns, a.property, a.range);
  }
  void axiom(const FunctionalObjectProperty& a, const std::vector<Annotation>& anns) {
    wrap("FunctionalObjectProperty", anns, a.property);
  }
  void axiom(const InverseFunctionalObjectProperty& a, const std::vector<Annotation>& anns) {
    wrap("InverseFunctionalObjectProperty", anns, a.property);
  }
  void axiom(const ReflexiveObjectProperty& a, const std::vector<Annotation>& anns) {
    wrap("ReflexiveObjectProperty", anns, a.property);
  }
  void axiom(const IrreflexiveObjectProperty& a, const std::vector<Annotation>& anns) {
    wrap("IrreflexiveObjectProperty", anns, a.property);
  }
  void axiom(const SymmetricObjectProperty& a, const std::vector<Annotation>& anns) {
    wrap("SymmetricObjectProperty", anns, a.property);
  }
  void axiom(const AsymmetricObjectProperty& a, const std::vector<Annotation>& anns) {
    wrap("AsymmetricObjectProperty", anns, a.property);
  }
  void axiom(const TransitiveObjectProperty& a, const std::vector<Annotation>& anns) {
    wrap("TransitiveObjectProperty", anns, a.property);
  }
  void axiom(const SubDataPropertyOf& a, const std::vector<Annotation>& anns) {
    wrap("SubDataPropertyOf", anns, a.sub, a.sup);
  }
  void axiom(const EquivalentDataProperties& a, const std::vector<Annotation>& anns) {
    wrap_list("EquivalentDataProperties", anns, a.properties);
  }
  void axiom(const DisjointDataProperties& a, const std::vector<Annotation>& anns) {
    wrap_list("DisjointDataProperties", anns, a.properties);
  }
  void axiom(const DataPropertyDomain& a, const std::vector<Annotation>& anns) {
    wrap("DataPropertyDomain", anns, a.property, a.domain);
  }
  void axiom(const DataPropertyRange& a, const std::vector<Annotation>& anns) {
    wrap("DataPropertyRange", anns, a.property, a.range);
  }
  void axiom(const FunctionalDataProperty& a, const std::vector<Annotation>& anns) {
    wrap("FunctionalDataProperty", anns, a.property);
  }
  void axiom(const DatatypeDefinition& a, const std::vector<Annotation>& anns) {
    wrap("DatatypeDefinition", anns, a.datatype, a.range);
  }
  void axiom(const HasKey& a, const std::vector<Annotation>& anns) {
    open("HasKey");
    annotations(anns);
    put(a.cls);
    // Both key groups are always written in their own parentheses, so a key with no data
    // properties still gives HasKey(C (p) ()).
    text(" (");
    list(a.object_properties);
    text(") (");
    list(a.data_properties);
    text("))");
  }
  void axiom(const SameIndividual& a, const std::vector<Annotation>& anns) {
    wrap_list("SameIndividual", anns, a.individuals);
  }
  void axiom(const DifferentIndividuals& a, const std::vector<Annotation>& anns) {
    wrap_list("DifferentIndividuals", anns, a.individuals);
  }
  void axiom(const ClassAssertion& a, const std::vector<Annotation>& anns) {
    wrap("ClassAssertion", anns, a.cls, a.individual);
  }
  void axiom(const ObjectPropertyAssertion& a, const std::vector<Annotation>& anns) {
    wrap("ObjectPropertyAssertion", anns, a.property, a.from, a.to);
  }
  void axiom(const NegativeObjectPropertyAssertion& a, const std::vector<Annotation>& anns) {
    wrap("NegativeObjectPropertyAssertion", anns, a.property, a.from, a.to);
  }
  void axiom(const DataPropertyAssertion& a, const std::vector<Annotation>& anns) {
    wrap("DataPropertyAssertion", anns, a.property, a.from, a.to);
  }
  void axiom(const NegativeDataPropertyAssertion& a, const std::vector<Annotation>& anns) {
    wrap("NegativeDataPropertyAssertion", anns, a.property, a.from, a.to);
  }
  void axiom(const AnnotationAssertion& a, const std::vector<Annotation>& anns) {
    wrap("AnnotationAssertion", anns, a.property, a.subject, a.value);
  }
  void axiom(const SubAnnotationPropertyOf& a, const std::vector<Annotation>& anns) {
    wrap("SubAnnotationPropertyOf", anns, a.sub, a.sup);
  }
  void axiom(const AnnotationPropertyDomain& a, const std::vector<Annotation>& anns) {
    wrap("AnnotationPropertyDomain", anns, a.property, a.domain);
  }
  void axiom(const AnnotationPropertyRange& a, const std::vector<Annotation>& anns) {
    wrap("AnnotationPropertyRange", anns, a.property, a.range);
  }
  void axiom(const Rule& r, const std::vector<Annotation>& anns) {
    open("DLSafeRule");
    annotations(anns);
    // Body and Head are each written as their own keyword with their atoms separated by spaces,
    // e.g. DLSafeRule(Body(a1 a2) Head(a3)).
    nary("Body", r.body);
    space();
    nary("Head", r.head);
    close();
  }

 private:
  template <class T>
  void nary(std::string_view keyword, const std::vector<T>& items) {
    open(keyword);
    list(items);
    close();
  }

  template <class... Args>
  void fields(std::string_view keyword, const Args&... args) {
    open(keyword);
    bool first = true;
    ((first ? void(first = false) : space(), put(args)), ...);
    close();
  }

  template <class... Args>
  void wrap(std::string_view keyword, const std::vector<Annotation>& anns, const Args&... args) {
    open(keyword);
    annotations(anns);
    bool first = true;
    ((first ? void(first = false) : space(), put(args)), ...);
    close();
  }

  template <class T>
  void wrap_list(std::string_view keyword, const std::vector<Annotation>& anns, const std::vector<T>& items) {
    open(keyword);
    annotations(anns);
    list(items);
    close();
  }

  template <class Entity>
  void declaration(std::string_view kind, const std::vector<Annotation>& anns, const Entity& e) {
    open("Declaration");
    annotations(anns);
    // Opens a second form inside Declaration, which is why the end writes "))", e.g.
    // Declaration(Class(c)).
    open(kind);
    put(e);
    text("))");
  }

  template <class P, class F>
  void cardinality(std::string_view keyword, std::uint32_t n, const P& property, const std::optional<F>& filler) {
    open(keyword);
    number(n);
    space();
    put(property);
    // A missing filler is simply omitted, e.g. ObjectMinCardinality(2 p) instead of
    // ObjectMinCardinality(2 p C).
    if (filler) {
      space();
      put(*filler);
    }
    close();
  }

  template <class P>
  void data_quantifier(std::string_view keyword, const std::vector<P>& properties, const DataRange& range) {
    open(keyword);
    // Each property is followed by a space, so the range always comes last, e.g.
    // DataSomeValuesFrom(p q r).
    for (const auto& p : properties) {
      put(p);
      space();
    }
    put(range);
    close();
  }

  // The index in the mapping of the prefix that abbreviates `text`, or full_form.
  static constexpr std::int32_t full_form = -1;
  std::int32_t form_of(std::string_view text) const {
    // The first usable prefix in mapping order whose base starts the text and leaves a valid local
    // name wins, even if a later prefix would give a shorter rest.
    for (const std::int32_t i : usable_) {
      const std::string& base = prefixes_.named[static_cast<std::size_t>(i)].second;
      if (text.starts_with(base) && is_local_name(text.substr(base.size()))) return i;
    }
    return full_form;
  }

  // The renderer only appends to the caller's string, so that string must outlive it.
  std::string& out_;
  const PrefixMapping& prefixes_;
  // The prefixes whose names can abbreviate, in mapping order.
  std::vector<std::int32_t> usable_;
  bool remember_;
  // By the address of an interned IRI text: the form chosen for it.
  boost::unordered_flat_map<const char*, std::int32_t> forms_;
  // Holds a description of the first problem only; later problems leave it unchanged.
  std::string unwritable_;
};

// A prefix name that reads back from a Prefix line and from abbreviated IRIs.
bool writable_prefix_name(std::string_view name) {
  // A name of "_" would make abbreviated IRIs read as "_:rest", the blank-node form; ':' and '='
  // are rejected because a Prefix line is written as name:=<iri>.
  if (name == "_") return false;
  for (char c : name)
    if (c == ':' || c == '=' || functional::ends_name(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

void render_component_into(std::string& out, const AnnotatedComponent& component, const PrefixMapping& prefixes) {
  // A one-off renderer without the cache, so the IRIs need only live through the call; what it
  // records in unwritable() is not read here.
  Renderer(out, prefixes).component(component);
}

void render_unannotated_component_into(std::string& out, const Component& component, const PrefixMapping& prefixes) {
  // A single empty list shared by every call, so each axiom overload sees no annotations; an
  // ontology annotation is then written exactly as stored.
  static const std::vector<Annotation> none;
  Renderer renderer(out, prefixes);
  std::visit([&](const auto& x) { renderer.axiom(x, none); }, component);
}

std::string render_component(const AnnotatedComponent& component, const PrefixMapping& prefixes) {
  std::string out;
  render_component_into(out, component, prefixes);
  return out;
}

namespace {

OwlLibraryError cannot_hold(std::string what) {
  return OwlLibraryError{OwlErrorKind::Validity, "functional syntax cannot hold " + what, "the functional-syntax writer"};
}

// Renders the document into `out`, calling `hand_over(out)` after each line so that a streaming caller can pass
// the text on and clear it; false once hand_over fails. What cannot be written is named in `unwritable`.
template <class HandOver>
bool render_document(const ComponentIndex& index, const PrefixMapping& prefixes, std::string& out,
                     std::string& unwritable, HandOver&& hand_over) {
  // Each prefix is checked just before its line is appended; the first bad one stops rendering
  // with true, since that is not a hand-over failure, and the problem is reported through
  // unwritable.
  for (const auto& [name, iri] : prefixes.named) {
    if (!writable_prefix_name(name)) {
      unwritable = "the prefix name '" + name + "'";
      return true;
    }
    if (!readable_full_iri(iri)) {
      unwritable = "the prefix IRI <" + iri + ">";
      return true;
    }
    out.append("Prefix(");
    out.append(name);
    out.append(":=<");
    out.append(iri);
    out.append(">)\n");
  }

  // Remembering forms is safe here because the index and the prefixes stay alive for the whole
  // call.
  Renderer r(out, prefixes, true);
  out.append("Ontology(");
  // One ID is expected; should a set hold several, the first with an IRI names the ontology.
  for (const auto& c : index.of(ComponentKind::OntologyID)) {
    const auto& id = std::get<OntologyID>(c.component);
    if (id.iri) {
      r.iri(*id.iri);
      if (id.version_iri) {
        out.push_back(' ');
        r.iri(*id.version_iri);
      }
      out.push_back('\n');
      break;
    }
  }
  // The prefix lines and the header are handed over together as the first piece.
  if (!hand_over(out)) return false;

  // The sections after the ontology ID and the document IRIs, which are not written as lines.
  for (std::size_t k = static_cast<std::size_t>(ComponentKind::OntologyAnnotation); k < component_kind_count; ++k) {
    for (const auto& c : index.by_kind[k]) {
      out.append("    ");
      r.component(c);
      out.push_back('\n');
      if (!hand_over(out)) return false;
    }
  }
  // The closing line is not handed over here; the caller flushes whatever is still in out.
  out.append(")\n");
  // Read only once every line has been rendered, so a problem found in any component is still
  // reported.
  unwritable = r.unwritable();
  return true;
}

}  // namespace

std::expected<void, OwlLibraryError> write_functional_syntax(const ComponentIndex& index, const PrefixMapping& prefixes,
                                                             std::string& out) {
  std::size_t count = 0;
  for (const auto& group : index.by_kind) count += group.size();
  // A rough size guess of 64 bytes per prefix line plus one for the header and 112 per component;
  // e.g. 3 prefixes and 10 components reserve 64*4 + 112*10 = 1376 more bytes.
  out.reserve(out.size() + 64 * (prefixes.named.size() + 1) + 112 * count);

  const std::size_t start = out.size();
  std::string unwritable;
  // Hand-over always succeeds here, so render_document returns false only through a failed
  // hand-over, which cannot happen with this callback; its result is therefore not checked.
  render_document(index, prefixes, out, unwritable, [](const std::string&) { return true; });
  if (!unwritable.empty()) {
    // Cutting back to start removes only the text this call added and keeps whatever out held
    // before it.
    out.resize(start);
    return std::unexpected(cannot_hold(std::move(unwritable)));
  }
  return {};
}

std::expected<void, OwlLibraryError> write_functional_syntax(const ComponentIndex& index, const PrefixMapping& prefixes,
                                                             ByteSink& sink) {
  // The text passes through one buffer of a fixed size, handed over whenever it fills.
  constexpr std::size_t chunk = std::size_t{1} << 16;
  std::string buffer;
  buffer.reserve(chunk + 4096);
  std::string unwritable;
  const auto hand_over = [&](std::string& text) {
    // Text is only passed on once at least 64 KiB has built up; the check comes after a whole
    // line, so the buffer can run past chunk by one line, which is why 4096 bytes of headroom are
    // reserved.
    if (text.size() < chunk) return true;
    const bool taken = sink.write(text);
    // The buffer is cleared even when the sink refuses the text, and the refusal then stops
    // rendering through the false result.
    text.clear();
    return taken;
  };
  const auto could_not_write = [] { return OwlLibraryError::io("could not write the functional-syntax document"); };
  // A false result means the sink refused a full buffer partway through the document.
  if (!render_document(index, prefixes, buffer, unwritable, hand_over)) return std::unexpected(could_not_write());
  // Checked before the final flush, so text still held in the buffer is not written when something
  // could not be expressed.
  if (!unwritable.empty()) return std::unexpected(cannot_hold(std::move(unwritable)));
  // Sends the remainder, which always includes the closing ")\n" appended at the end of
  // render_document.
  if (!buffer.empty() && !sink.write(buffer)) return std::unexpected(could_not_write());
  return {};
}

}  // namespace owl2
