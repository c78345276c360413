#include "owl2/owl_to_rdf.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include "owl2/rdf_vocabulary.hpp"

namespace owl2 {

using namespace rdfvocab;

namespace {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return hash_iri_text(s); }
};

// The entities whose kind the reverse mapping reads from their typing: properties, datatypes, and the classes of
// equivalence axioms (two untyped IRIs said equivalent could as well be datatypes). Other classes and individuals
// read back as what they are from where they stand.
struct TypedSignature {
  boost::unordered_flat_set<std::string_view, TextHash, std::equal_to<>> object, data, annotation, datatype,
      equivalent_class;
};

template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsVariant : std::false_type {};
template <class... T> struct IsVariant<std::variant<T...>> : std::true_type {};
template <class T> struct IsBox : std::false_type {};
template <class T> struct IsBox<Box<T>> : std::true_type {};

// Collects the properties and datatypes that `x` uses. A literal's datatype is written with the literal and needs
// no typing.
template <class T>
void collect_signature(const T& x, TypedSignature& sig) {
  if constexpr (std::is_same_v<T, ObjectProperty>) {
    sig.object.insert(x.iri.str());
  } else if constexpr (std::is_same_v<T, DataProperty>) {
    sig.data.insert(x.iri.str());
  } else if constexpr (std::is_same_v<T, AnnotationProperty>) {
    sig.annotation.insert(x.iri.str());
  } else if constexpr (std::is_same_v<T, Datatype>) {
    sig.datatype.insert(x.iri.str());
  } else if constexpr (std::is_same_v<T, Literal>) {
  } else if constexpr (IsVector<T>::value) {
    for (const auto& e : x) collect_signature(e, sig);
  } else if constexpr (IsOptional<T>::value) {
    if (x) collect_signature(*x, sig);
  } else if constexpr (IsVariant<T>::value) {
    std::visit([&](const auto& alt) { collect_signature(alt, sig); }, x);
  } else if constexpr (IsBox<T>::value) {
    collect_signature(*x, sig);
  } else if constexpr (requires { x.tie(); }) {
    std::apply([&](const auto&... m) { (collect_signature(m, sig), ...); }, x.tie());
  }
}

// The built-in datatypes, which the reverse mapping knows without typing.
bool builtin_datatype(std::string_view iri) {
  return iri.starts_with(xsd_ns) || iri == OWL2_NS_RDFS "Literal" || iri == OWL2_NS_RDF "PlainLiteral" ||
         iri == OWL2_NS_RDF "XMLLiteral" || iri == OWL2_NS_RDF "langString" || iri == OWL2_NS_OWL "real" ||
         iri == OWL2_NS_OWL "rational";
}

class Builder {
 public:
  explicit Builder(RdfOutGraph& graph) : graph_(graph) {
    graph_.iris.reserve(4096);
    for (auto text : vocabulary_iris) iri(text);
  }

  // Types every property and datatype that the ontology uses but does not declare, so that each component reads
  // back as the kind it is: an undeclared object property's assertions would read as annotation assertions.
  void implied_declarations(const ComponentIndex& index) {
    TypedSignature used, declared;
    for (std::size_t k = static_cast<std::size_t>(ComponentKind::OntologyAnnotation); k < component_kind_count; ++k)
      for (const auto& c : index.by_kind[k]) collect_signature(c, used);
    for (const auto& c : index.of(ComponentKind::EquivalentClasses))
      for (const auto& operand : std::get<EquivalentClasses>(c.component).classes)
        if (const auto* named = std::get_if<Class>(&operand.v)) used.equivalent_class.insert(named->iri.str());
    auto declared_in = [&](ComponentKind kind, auto& set) {
      for (const auto& c : index.of(kind))
        std::visit([&](const auto& d) {
          if constexpr (requires { d.entity.iri; }) set.insert(d.entity.iri.str());
        }, c.component);
    };
    declared_in(ComponentKind::DeclareObjectProperty, declared.object);
    declared_in(ComponentKind::DeclareDataProperty, declared.data);
    declared_in(ComponentKind::DeclareAnnotationProperty, declared.annotation);
    declared_in(ComponentKind::DeclareDatatype, declared.datatype);
    declared_in(ComponentKind::DeclareClass, declared.equivalent_class);
    // A property used as two kinds at once (which OWL 2 DL forbids) reads back as one of them whatever is
    // declared; it is left as it stands.
    auto punned = [&](std::string_view text) {
      return int(used.object.contains(text)) + int(used.data.contains(text)) + int(used.annotation.contains(text)) > 1;
    };
    auto type_each = [&](const auto& uses, const auto& decls, V type, bool (*skip)(std::string_view)) {
      std::vector<std::string_view> missing;
      for (auto text : uses)
        if (!decls.contains(text) && !skip(text) && !punned(text)) missing.push_back(text);
      std::sort(missing.begin(), missing.end());  // a stable document for one ontology
      for (auto text : missing) add(iri(text), vocabulary(V::rdf_type), vocabulary(type));
    };
    type_each(used.object, declared.object, V::owl_ObjectProperty, is_reserved_iri);
    type_each(used.data, declared.data, V::owl_DatatypeProperty, is_reserved_iri);
    type_each(used.annotation, declared.annotation, V::owl_AnnotationProperty, is_reserved_iri);
    type_each(used.datatype, declared.datatype, V::rdfs_Datatype,
              [](std::string_view text) { return builtin_datatype(text) || is_reserved_iri(text); });
    type_each(used.equivalent_class, declared.equivalent_class, V::owl_Class, [](std::string_view text) {
      return text == OWL2_NS_OWL "Thing" || text == OWL2_NS_OWL "Nothing";
    });
  }

  void component(const AnnotatedComponent& ac) {
    annotations_ = &ac.annotations;
    std::visit([&](const auto& c) { axiom(c); }, ac.component);
  }

  void header(const ComponentIndex& index) {
    const auto& ids = index.of(ComponentKind::OntologyID);
    const auto& annotations = index.of(ComponentKind::OntologyAnnotation);
    const auto& imports = index.of(ComponentKind::Import);
    if (ids.empty() && annotations.empty() && imports.empty()) return;
    const OntologyID* oid = ids.empty() ? nullptr : &std::get<OntologyID>(ids.front().component);
    std::uint32_t o = oid && oid->iri ? iri(*oid->iri) : blank();
    add(o, vocabulary(V::rdf_type), vocabulary(V::owl_Ontology));
    if (oid && oid->iri && oid->version_iri) add(o, vocabulary(V::owl_versionIRI), iri(*oid->version_iri));
    for (const auto& c : imports) add(o, vocabulary(V::owl_imports), iri(std::get<Import>(c.component).iri));
    for (const auto& c : annotations) {
      const Annotation& a = std::get<OntologyAnnotation>(c.component).annotation;
      annotation(o, a);
    }
  }

 private:
  RdfOutGraph& graph_;
  const std::vector<Annotation>* annotations_ = nullptr;
  boost::unordered_flat_map<std::string_view, std::uint32_t, TextHash, std::equal_to<>> iri_ids_;
  boost::unordered_flat_map<std::string_view, std::uint32_t, TextHash, std::equal_to<>> anonymous_ids_;
  boost::unordered_flat_set<std::uint32_t> variables_;

  // ---- terms ----------------------------------------------------------------------------------------------------

  std::uint32_t iri(std::string_view text) {
    auto [it, fresh] = iri_ids_.try_emplace(text, 0);
    if (fresh) {
      it->second = static_cast<std::uint32_t>(graph_.iris.size());
      graph_.iris.push_back(text);
    }
    return RdfOutGraph::kIri | it->second;
  }
  std::uint32_t iri(const Iri& i) { return iri(i.str()); }
  static std::uint32_t vocabulary(V x) { return RdfOutGraph::kIri | id(x); }
  std::uint32_t blank() { return RdfOutGraph::kBlank | graph_.blank_count++; }
  std::uint32_t literal(const Literal& l) {
    RdfOutGraph::Lit out{l.text, l.lang, {}};
    if (l.lang.empty() && l.datatype) out.datatype = l.datatype->iri.str();
    graph_.literals.push_back(out);
    return RdfOutGraph::kLiteral | static_cast<std::uint32_t>(graph_.literals.size() - 1);
  }
  std::uint32_t typed(std::string text, V datatype) {
    graph_.owned.push_back(std::move(text));
    graph_.literals.push_back(RdfOutGraph::Lit{graph_.owned.back(), {}, vocabulary_iris[id(datatype)]});
    return RdfOutGraph::kLiteral | static_cast<std::uint32_t>(graph_.literals.size() - 1);
  }
  std::uint32_t count(std::uint32_t n) {
    graph_.literals.push_back(RdfOutGraph::Lit{{}, {}, text(V::xsd_nonNegativeInteger)});
    graph_.owned.push_back(std::to_string(n));
    graph_.literals.back().text = graph_.owned.back();
    return RdfOutGraph::kLiteral | static_cast<std::uint32_t>(graph_.literals.size() - 1);
  }

  void add(std::uint32_t s, std::uint32_t p, std::uint32_t o) {
    graph_.triples.push_back(RdfOutGraph::Triple{s, p, o});
  }

  template <class It, class F>
  std::uint32_t list(It begin, It end, F&& f) {
    if (begin == end) return vocabulary(V::rdf_nil);
    std::uint32_t head = blank();
    std::uint32_t cell = head;
    for (It it = begin; it != end;) {
      add(cell, vocabulary(V::rdf_first), f(*it));
      ++it;
      std::uint32_t next = it == end ? vocabulary(V::rdf_nil) : blank();
      add(cell, vocabulary(V::rdf_rest), next);
      cell = next;
    }
    return head;
  }
  template <class C, class F>
  std::uint32_t list(const C& items, F&& f) {
    return list(items.begin(), items.end(), std::forward<F>(f));
  }

  std::uint32_t anonymous(const AnonymousIndividual& a) {
    auto [it, fresh] = anonymous_ids_.try_emplace(a.id, 0);
    if (fresh) it->second = blank();
    return it->second;
  }
  std::uint32_t individual(const Individual& i) {
    if (const auto* n = std::get_if<NamedIndividual>(&i)) return iri(n->iri);
    return anonymous(std::get<AnonymousIndividual>(i));
  }
  std::uint32_t object_property_expression(const ObjectPropertyExpression& p) {
    if (const auto* n = std::get_if<ObjectProperty>(&p)) return iri(n->iri);
    std::uint32_t b = blank();
    add(b, vocabulary(V::owl_inverseOf), iri(std::get<ObjectInverseOf>(p).property.iri));
    return b;
  }
  std::uint32_t annotation_value(const AnnotationValue& val) {
    if (const auto* i = std::get_if<Iri>(&val)) return iri(*i);
    if (const auto* l = std::get_if<Literal>(&val)) return literal(*l);
    return anonymous(std::get<AnonymousIndividual>(val));
  }

  // ---- data ranges ----------------------------------------------------------------------------------------------

  std::uint32_t data_range(const DataRange& r) {
    return std::visit([&](const auto& x) { return data_range_of(x); }, r.v);
  }
  std::uint32_t data_range_of(const Datatype& d) { return iri(d.iri); }
  std::uint32_t datatype_node() {
    std::uint32_t b = blank();
    add(b, vocabulary(V::rdf_type), vocabulary(V::rdfs_Datatype));
    return b;
  }
  std::uint32_t data_range_of(const DataIntersectionOf& x) {
    std::uint32_t b = datatype_node();
    add(b, vocabulary(V::owl_intersectionOf), list(x.operands, [&](const DataRange& r) { return data_range(r); }));
    return b;
  }
  std::uint32_t data_range_of(const DataUnionOf& x) {
    std::uint32_t b = datatype_node();
    add(b, vocabulary(V::owl_unionOf), list(x.operands, [&](const DataRange& r) { return data_range(r); }));
    return b;
  }
  std::uint32_t data_range_of(const DataComplementOf& x) {
    std::uint32_t b = datatype_node();
    add(b, vocabulary(V::owl_datatypeComplementOf), data_range(*x.operand));
    return b;
  }
  std::uint32_t data_range_of(const DataOneOf& x) {
    std::uint32_t b = datatype_node();
    add(b, vocabulary(V::owl_oneOf), list(x.literals, [&](const Literal& l) { return literal(l); }));
    return b;
  }
  std::uint32_t data_range_of(const DatatypeRestriction& x) {
    std::uint32_t b = datatype_node();
    add(b, vocabulary(V::owl_onDatatype), iri(x.datatype.iri));
    add(b, vocabulary(V::owl_withRestrictions), list(x.restrictions, [&](const FacetRestriction& f) {
          std::uint32_t n = blank();
          add(n, iri(f.facet), literal(f.value));
          return n;
        }));
    return b;
  }

  // ---- class expressions ----------------------------------------------------------------------------------------

  std::uint32_t class_expression(const ClassExpression& c) {
    return std::visit([&](const auto& x) { return class_expression_of(x); }, c.v);
  }
  std::uint32_t class_expression_list(const std::vector<ClassExpression>& items) {
    return list(items, [&](const ClassExpression& c) { return class_expression(c); });
  }
  std::uint32_t class_node() {
    std::uint32_t b = blank();
    add(b, vocabulary(V::rdf_type), vocabulary(V::owl_Class));
    return b;
  }
  std::uint32_t restriction(std::uint32_t property) {
    std::uint32_t b = blank();
    add(b, vocabulary(V::rdf_type), vocabulary(V::owl_Restriction));
    add(b, vocabulary(V::owl_onProperty), property);
    return b;
  }
  std::uint32_t data_restriction(const std::vector<DataProperty>& props) {
    if (props.size() == 1) return restriction(iri(props.front().iri));
    std::uint32_t b = blank();
    add(b, vocabulary(V::rdf_type), vocabulary(V::owl_Restriction));
    add(b, vocabulary(V::owl_onProperties), list(props, [&](const DataProperty& p) { return iri(p.iri); }));
    return b;
  }

  std::uint32_t class_expression_of(const Class& c) { return iri(c.iri); }
  std::uint32_t class_expression_of(const ObjectIntersectionOf& x) {
    std::uint32_t b = class_node();
    add(b, vocabulary(V::owl_intersectionOf), class_expression_list(x.operands));
    return b;
  }
  std::uint32_t class_expression_of(const ObjectUnionOf& x) {
    std::uint32_t b = class_node();
    add(b, vocabulary(V::owl_unionOf), class_expression_list(x.operands));
    return b;
  }
  std::uint32_t class_expression_of(const ObjectComplementOf& x) {
    std::uint32_t b = class_node();
    add(b, vocabulary(V::owl_complementOf), class_expression(*x.operand));
    return b;
  }
  std::uint32_t class_expression_of(const ObjectOneOf& x) {
    std::uint32_t b = class_node();
    add(b, vocabulary(V::owl_oneOf), list(x.individuals, [&](const Individual& i) { return individual(i); }));
    return b;
  }
  std::uint32_t class_expression_of(const ObjectSomeValuesFrom& x) {
    std::uint32_t b = restriction(object_property_expression(x.property));
    add(b, vocabulary(V::owl_someValuesFrom), class_expression(*x.filler));
    return b;
  }
  std::uint32_t class_expression_of(const ObjectAllValuesFrom& x) {
    std::uint32_t b = restriction(object_property_expression(x.property));
    add(b, vocabulary(V::owl_allValuesFrom), class_expression(*x.filler));
    return b;
  }
  std::uint32_t class_expression_of(const ObjectHasValue& x) {
    std::uint32_t b = restriction(object_property_expression(x.property));
    add(b, vocabulary(V::owl_hasValue), individual(x.individual));
    return b;
  }
  std::uint32_t class_expression_of(const ObjectHasSelf& x) {
    std::uint32_t b = restriction(object_property_expression(x.property));
    add(b, vocabulary(V::owl_hasSelf), typed("true", V::xsd_boolean));
    return b;
  }
  template <class T>
  std::uint32_t object_cardinality(const T& x, V plain, V qualified) {
    std::uint32_t b = restriction(object_property_expression(x.property));
    if (x.filler) {
      add(b, vocabulary(qualified), count(x.n));
      add(b, vocabulary(V::owl_onClass), class_expression(**x.filler));
    } else {
      add(b, vocabulary(plain), count(x.n));
    }
    return b;
  }
  std::uint32_t class_expression_of(const ObjectMinCardinality& x) {
    return object_cardinality(x, V::owl_minCardinality, V::owl_minQualifiedCardinality);
  }
  std::uint32_t class_expression_of(const ObjectMaxCardinality& x) {
    return object_cardinality(x, V::owl_maxCardinality, V::owl_maxQualifiedCardinality);
  }
  std::uint32_t class_expression_of(const ObjectExactCardinality& x) {
    return object_cardinality(x, V::owl_cardinality, V::owl_qualifiedCardinality);
  }
  std::uint32_t class_expression_of(const DataSomeValuesFrom& x) {
    std::uint32_t b = data_restriction(x.properties);
    add(b, vocabulary(V::owl_someValuesFrom), data_range(x.range));
    return b;
  }
  std::uint32_t class_expression_of(const DataAllValuesFrom& x) {
    std::uint32_t b = data_restriction(x.properties);
    add(b, vocabulary(V::owl_allValuesFrom), data_range(x.range));
    return b;
  }
  std::uint32_t class_expression_of(const DataHasValue& x) {
    std::uint32_t b = restriction(iri(x.property.iri));
    add(b, vocabulary(V::owl_hasValue), literal(x.value));
    return b;
  }
  template <class T>
  std::uint32_t data_cardinality(const T& x, V plain, V qualified) {
    std::uint32_t b = restriction(iri(x.property.iri));
    if (x.range) {
      add(b, vocabulary(qualified), count(x.n));
      add(b, vocabulary(V::owl_onDataRange), data_range(*x.range));
    } else {
      add(b, vocabulary(plain), count(x.n));
    }
    return b;
  }
  std::uint32_t class_expression_of(const DataMinCardinality& x) {
    return data_cardinality(x, V::owl_minCardinality, V::owl_minQualifiedCardinality);
  }
  std::uint32_t class_expression_of(const DataMaxCardinality& x) {
    return data_cardinality(x, V::owl_maxCardinality, V::owl_maxQualifiedCardinality);
  }
  std::uint32_t class_expression_of(const DataExactCardinality& x) {
    return data_cardinality(x, V::owl_cardinality, V::owl_qualifiedCardinality);
  }

  // ---- annotations ----------------------------------------------------------------------------------------------

  // Annotates `subject` with `a`; annotations of `a` go on a reification of the annotation triple.
  void annotation(std::uint32_t subject, const Annotation& a) {
    std::uint32_t p = iri(a.property.iri);
    std::uint32_t o = annotation_value(a.value);
    add(subject, p, o);
    if (!a.annotations.empty()) reify(subject, p, o, V::owl_Annotation, a.annotations);
  }
  void reify(std::uint32_t s, std::uint32_t p, std::uint32_t o, V type, const std::vector<Annotation>& anns) {
    std::uint32_t r = blank();
    add(r, vocabulary(V::rdf_type), vocabulary(type));
    add(r, vocabulary(V::owl_annotatedSource), s);
    add(r, vocabulary(V::owl_annotatedProperty), p);
    add(r, vocabulary(V::owl_annotatedTarget), o);
    for (const auto& a : anns) annotation(r, a);
  }
  // The main triple of an axiom, reified when the axiom is annotated.
  void main(std::uint32_t s, std::uint32_t p, std::uint32_t o) {
    add(s, p, o);
    if (!annotations_->empty()) reify(s, p, o, V::owl_Axiom, *annotations_);
  }
  // An axiom written as a node of its own: its annotations go on the node.
  std::uint32_t axiom_node(V type) {
    std::uint32_t b = blank();
    add(b, vocabulary(V::rdf_type), vocabulary(type));
    return b;
  }
  void annotate_node(std::uint32_t node) {
    for (const auto& a : *annotations_) annotation(node, a);
  }

  // ---- axioms ---------------------------------------------------------------------------------------------------

  void axiom(const OntologyID&) {}
  void axiom(const DocIRI&) {}
  void axiom(const OntologyAnnotation&) {}
  void axiom(const Import&) {}

  void axiom(const DeclareClass& d) { main(iri(d.entity.iri), vocabulary(V::rdf_type), vocabulary(V::owl_Class)); }
  void axiom(const DeclareObjectProperty& d) {
    main(iri(d.entity.iri), vocabulary(V::rdf_type), vocabulary(V::owl_ObjectProperty));
  }
  void axiom(const DeclareAnnotationProperty& d) {
    main(iri(d.entity.iri), vocabulary(V::rdf_type), vocabulary(V::owl_AnnotationProperty));
  }
  void axiom(const DeclareDataProperty& d) {
    main(iri(d.entity.iri), vocabulary(V::rdf_type), vocabulary(V::owl_DatatypeProperty));
  }
  void axiom(const DeclareNamedIndividual& d) {
    main(iri(d.entity.iri), vocabulary(V::rdf_type), vocabulary(V::owl_NamedIndividual));
  }
  void axiom(const DeclareDatatype& d) {
    main(iri(d.entity.iri), vocabulary(V::rdf_type), vocabulary(V::rdfs_Datatype));
  }

  void axiom(const SubClassOf& x) {
    main(class_expression(x.sub), vocabulary(V::rdfs_subClassOf), class_expression(x.sup));
  }

  // Pairs of consecutive members, one triple each.
  template <class T, class F>
  void pairwise(const std::vector<T>& items, V p, F&& term) {
    for (std::size_t i = 0; i + 1 < items.size(); ++i) main(term(items[i]), vocabulary(p), term(items[i + 1]));
  }
  template <class T, class F>
  void nary(const std::vector<T>& items, V binary, V node_type, F&& term) {
    if (items.size() == 2) {
      main(term(items[0]), vocabulary(binary), term(items[1]));
      return;
    }
    std::uint32_t b = axiom_node(node_type);
    add(b, vocabulary(V::owl_members), list(items, term));
    annotate_node(b);
  }

  void axiom(const EquivalentClasses& x) {
    pairwise(x.classes, V::owl_equivalentClass, [&](const ClassExpression& c) { return class_expression(c); });
  }
  void axiom(const DisjointClasses& x) {
    nary(x.classes, V::owl_disjointWith, V::owl_AllDisjointClasses,
         [&](const ClassExpression& c) { return class_expression(c); });
  }
  void axiom(const DisjointUnion& x) {
    main(iri(x.cls.iri), vocabulary(V::owl_disjointUnionOf), class_expression_list(x.classes));
  }

  void axiom(const SubObjectPropertyOf& x) {
    if (const auto* chain = std::get_if<ObjectPropertyChain>(&x.sub)) {
      main(object_property_expression(x.sup), vocabulary(V::owl_propertyChainAxiom),
           list(chain->properties, [&](const ObjectPropertyExpression& p) { return object_property_expression(p); }));
      return;
    }
    main(object_property_expression(std::get<ObjectPropertyExpression>(x.sub)), vocabulary(V::rdfs_subPropertyOf),
         object_property_expression(x.sup));
  }
  void axiom(const EquivalentObjectProperties& x) {
    pairwise(x.properties, V::owl_equivalentProperty,
             [&](const ObjectPropertyExpression& p) { return object_property_expression(p); });
  }
  void axiom(const DisjointObjectProperties& x) {
    nary(x.properties, V::owl_propertyDisjointWith, V::owl_AllDisjointProperties,
         [&](const ObjectPropertyExpression& p) { return object_property_expression(p); });
  }
  void axiom(const InverseObjectProperties& x) {
    main(object_property_expression(x.first), vocabulary(V::owl_inverseOf), object_property_expression(x.second));
  }
  void axiom(const ObjectPropertyDomain& x) {
    main(object_property_expression(x.property), vocabulary(V::rdfs_domain), class_expression(x.domain));
  }
  void axiom(const ObjectPropertyRange& x) {
    main(object_property_expression(x.property), vocabulary(V::rdfs_range), class_expression(x.range));
  }
  void characteristic(std::uint32_t p, V type) { main(p, vocabulary(V::rdf_type), vocabulary(type)); }
  void axiom(const FunctionalObjectProperty& x) {
    characteristic(object_property_expression(x.property), V::owl_FunctionalProperty);
  }
  void axiom(const InverseFunctionalObjectProperty& x) {
    characteristic(object_property_expression(x.property), V::owl_InverseFunctionalProperty);
  }
  void axiom(const ReflexiveObjectProperty& x) {
    characteristic(object_property_expression(x.property), V::owl_ReflexiveProperty);
  }
  void axiom(const IrreflexiveObjectProperty& x) {
    characteristic(object_property_expression(x.property), V::owl_IrreflexiveProperty);
  }
  void axiom(const SymmetricObjectProperty& x) {
    characteristic(object_property_expression(x.property), V::owl_SymmetricProperty);
  }
  void axiom(const AsymmetricObjectProperty& x) {
    characteristic(object_property_expression(x.property), V::owl_AsymmetricProperty);
  }
  void axiom(const TransitiveObjectProperty& x) {
    characteristic(object_property_expression(x.property), V::owl_TransitiveProperty);
  }

  std::uint32_t data_property(const DataProperty& p) { return iri(p.iri); }
  void axiom(const SubDataPropertyOf& x) {
    main(data_property(x.sub), vocabulary(V::rdfs_subPropertyOf), data_property(x.sup));
  }
  void axiom(const EquivalentDataProperties& x) {
    pairwise(x.properties, V::owl_equivalentProperty, [&](const DataProperty& p) { return data_property(p); });
  }
  void axiom(const DisjointDataProperties& x) {
    nary(x.properties, V::owl_propertyDisjointWith, V::owl_AllDisjointProperties,
         [&](const DataProperty& p) { return data_property(p); });
  }
  void axiom(const DataPropertyDomain& x) {
    main(data_property(x.property), vocabulary(V::rdfs_domain), class_expression(x.domain));
  }
  void axiom(const DataPropertyRange& x) {
    main(data_property(x.property), vocabulary(V::rdfs_range), data_range(x.range));
  }
  void axiom(const FunctionalDataProperty& x) { characteristic(data_property(x.property), V::owl_FunctionalProperty); }
  void axiom(const DatatypeDefinition& x) {
    main(iri(x.datatype.iri), vocabulary(V::owl_equivalentClass), data_range(x.range));
  }

  void axiom(const HasKey& x) {
    std::vector<std::uint32_t> keys;
    for (const auto& p : x.object_properties) keys.push_back(object_property_expression(p));
    for (const auto& p : x.data_properties) keys.push_back(data_property(p));
    std::uint32_t c = class_expression(x.cls);
    main(c, vocabulary(V::owl_hasKey), list(keys, [](std::uint32_t t) { return t; }));
  }

  void axiom(const SameIndividual& x) {
    pairwise(x.individuals, V::owl_sameAs, [&](const Individual& i) { return individual(i); });
  }
  void axiom(const DifferentIndividuals& x) {
    nary(x.individuals, V::owl_differentFrom, V::owl_AllDifferent, [&](const Individual& i) { return individual(i); });
  }
  void axiom(const ClassAssertion& x) {
    main(individual(x.individual), vocabulary(V::rdf_type), class_expression(x.cls));
  }
  void axiom(const ObjectPropertyAssertion& x) {
    if (const auto* inv = std::get_if<ObjectInverseOf>(&x.property)) {
      main(individual(x.to), iri(inv->property.iri), individual(x.from));
      return;
    }
    main(individual(x.from), object_property_expression(x.property), individual(x.to));
  }
  void negative(std::uint32_t from, std::uint32_t p, V target, std::uint32_t to) {
    std::uint32_t b = axiom_node(V::owl_NegativePropertyAssertion);
    add(b, vocabulary(V::owl_sourceIndividual), from);
    add(b, vocabulary(V::owl_assertionProperty), p);
    add(b, vocabulary(target), to);
    annotate_node(b);
  }
  void axiom(const NegativeObjectPropertyAssertion& x) {
    negative(individual(x.from), object_property_expression(x.property), V::owl_targetIndividual, individual(x.to));
  }
  void axiom(const DataPropertyAssertion& x) { main(individual(x.from), data_property(x.property), literal(x.to)); }
  void axiom(const NegativeDataPropertyAssertion& x) {
    negative(individual(x.from), data_property(x.property), V::owl_targetValue, literal(x.to));
  }

  void axiom(const AnnotationAssertion& x) {
    std::uint32_t s = std::holds_alternative<Iri>(x.subject) ? iri(std::get<Iri>(x.subject))
                                                              : anonymous(std::get<AnonymousIndividual>(x.subject));
    main(s, iri(x.property.iri), annotation_value(x.value));
  }
  void axiom(const SubAnnotationPropertyOf& x) {
    main(iri(x.sub.iri), vocabulary(V::rdfs_subPropertyOf), iri(x.sup.iri));
  }
  void axiom(const AnnotationPropertyDomain& x) {
    main(iri(x.property.iri), vocabulary(V::rdfs_domain), iri(x.domain));
  }
  void axiom(const AnnotationPropertyRange& x) { main(iri(x.property.iri), vocabulary(V::rdfs_range), iri(x.range)); }

  // ---- rules ----------------------------------------------------------------------------------------------------

  std::uint32_t variable(const Variable& x) {
    std::uint32_t t = iri(x.iri);
    if (variables_.insert(t).second) add(t, vocabulary(V::rdf_type), vocabulary(V::swrl_Variable));
    return t;
  }
  std::uint32_t individual_argument(const IArgument& a) {
    if (const auto* x = std::get_if<Variable>(&a)) return variable(*x);
    return individual(std::get<Individual>(a));
  }
  std::uint32_t data_argument(const DArgument& a) {
    if (const auto* x = std::get_if<Variable>(&a)) return variable(*x);
    return literal(std::get<Literal>(a));
  }
  std::uint32_t atom_node(V type) {
    std::uint32_t b = blank();
    add(b, vocabulary(V::rdf_type), vocabulary(type));
    return b;
  }
  std::uint32_t atom_of(const ClassAtom& a) {
    std::uint32_t b = atom_node(V::swrl_ClassAtom);
    add(b, vocabulary(V::swrl_classPredicate), class_expression(a.cls));
    add(b, vocabulary(V::swrl_argument1), individual_argument(a.arg));
    return b;
  }
  std::uint32_t atom_of(const DataRangeAtom& a) {
    std::uint32_t b = atom_node(V::swrl_DataRangeAtom);
    add(b, vocabulary(V::swrl_dataRange), data_range(a.range));
    add(b, vocabulary(V::swrl_argument1), data_argument(a.arg));
    return b;
  }
  std::uint32_t atom_of(const ObjectPropertyAtom& a) {
    std::uint32_t b = atom_node(V::swrl_IndividualPropertyAtom);
    add(b, vocabulary(V::swrl_propertyPredicate), object_property_expression(a.property));
    add(b, vocabulary(V::swrl_argument1), individual_argument(a.first));
    add(b, vocabulary(V::swrl_argument2), individual_argument(a.second));
    return b;
  }
  std::uint32_t atom_of(const DataPropertyAtom& a) {
    std::uint32_t b = atom_node(V::swrl_DatavaluedPropertyAtom);
    add(b, vocabulary(V::swrl_propertyPredicate), data_property(a.property));
    add(b, vocabulary(V::swrl_argument1), individual_argument(a.first));
    add(b, vocabulary(V::swrl_argument2), data_argument(a.second));
    return b;
  }
  std::uint32_t atom_of(const BuiltInAtom& a) {
    std::uint32_t b = atom_node(V::swrl_BuiltinAtom);
    add(b, vocabulary(V::swrl_builtin), iri(a.predicate));
    add(b, vocabulary(V::swrl_arguments), list(a.args, [&](const DArgument& x) { return data_argument(x); }));
    return b;
  }
  std::uint32_t atom_of(const SameIndividualAtom& a) {
    std::uint32_t b = atom_node(V::swrl_SameIndividualAtom);
    add(b, vocabulary(V::swrl_argument1), individual_argument(a.first));
    add(b, vocabulary(V::swrl_argument2), individual_argument(a.second));
    return b;
  }
  std::uint32_t atom_of(const DifferentIndividualsAtom& a) {
    std::uint32_t b = atom_node(V::swrl_DifferentIndividualsAtom);
    add(b, vocabulary(V::swrl_argument1), individual_argument(a.first));
    add(b, vocabulary(V::swrl_argument2), individual_argument(a.second));
    return b;
  }
  std::uint32_t atoms(const std::vector<Atom>& items) {
    return list(items, [&](const Atom& a) { return std::visit([&](const auto& x) { return atom_of(x); }, a); });
  }
  void axiom(const Rule& r) {
    std::uint32_t b = axiom_node(V::swrl_Imp);
    add(b, vocabulary(V::swrl_body), atoms(r.body));
    add(b, vocabulary(V::swrl_head), atoms(r.head));
    annotate_node(b);
  }
};

}  // namespace

RdfOutGraph map_owl_to_rdf(const ComponentIndex& index) {
  RdfOutGraph graph;
  Builder builder(graph);
  builder.header(index);
  builder.implied_declarations(index);
  for (std::size_t k = 0; k < component_kind_count; ++k)
    for (const auto& c : index.by_kind[k]) builder.component(c);
  return graph;
}

std::vector<rdf::RdfTriple> owl_to_rdf_triples(const ComponentIndex& index) {
  RdfOutGraph graph = map_owl_to_rdf(index);
  auto term = [&](std::uint32_t t) {
    std::uint32_t i = RdfOutGraph::index(t);
    switch (RdfOutGraph::kind(t)) {
      case RdfOutGraph::kIri: return rdf::RdfTerm::iri(std::string(graph.iris[i]));
      case RdfOutGraph::kBlank: return rdf::RdfTerm::blank("b" + std::to_string(i));
      default: {
        const auto& l = graph.literals[i];
        if (!l.lang.empty()) return rdf::RdfTerm::lang_literal(std::string(l.text), std::string(l.lang));
        if (l.datatype.empty()) return rdf::RdfTerm::literal(std::string(l.text));
        return rdf::RdfTerm::literal(std::string(l.text), std::string(l.datatype));
      }
    }
  };
  std::vector<rdf::RdfTriple> out;
  out.reserve(graph.triples.size());
  for (const auto& t : graph.triples) out.push_back(rdf::RdfTriple{term(t.s), term(t.p), term(t.o)});
  return out;
}

}  // namespace owl2
