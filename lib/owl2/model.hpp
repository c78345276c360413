// The OWL 2 structural model: entities, literals, expressions, annotations, SWRL rules and the 47 component kinds.
//
// Every type is a value: it compares field by field in declaration order (IRIs and texts byte-wise), which is the
// library's structural total order, and exposes its fields through tie() for hashing.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "owl2/box.hpp"
#include "owl2/iri.hpp"
#include "owl2/language_tag.hpp"

// Defaulted == and <=> compare the members in declaration order, each with its own operators, so
// every member type needs both. tie() returns references to the listed fields for the tie overload
// of hash_into. The list should name each member: a member left out still takes part in comparison
// but no longer feeds the hash, so values that differ only there collide.
#define OWL2_VALUE(T, ...)                                                     \
  friend bool operator==(const T&, const T&) = default;                       \
  friend std::strong_ordering operator<=>(const T&, const T&) = default;      \
  auto tie() const { return std::tie(__VA_ARGS__); }

namespace owl2 {

// ---- Entities -------------------------------------------------------------------------------------------------

struct Class { Iri iri; OWL2_VALUE(Class, iri) };
// Each entity kind is its own type over one Iri, so inside a variant a Class and a Datatype with
// the same IRI differ by alternative index, both in comparison and in the hash.
struct Datatype { Iri iri; OWL2_VALUE(Datatype, iri) };
struct ObjectProperty { Iri iri; OWL2_VALUE(ObjectProperty, iri) };
struct DataProperty { Iri iri; OWL2_VALUE(DataProperty, iri) };
struct AnnotationProperty { Iri iri; OWL2_VALUE(AnnotationProperty, iri) };
struct NamedIndividual { Iri iri; OWL2_VALUE(NamedIndividual, iri) };

// A blank node as an individual; `id` is the node id as written, e.g. "_:x".
struct AnonymousIndividual { std::string id; OWL2_VALUE(AnonymousIndividual, id) };

using Individual = std::variant<NamedIndividual, AnonymousIndividual>;

// A literal: plain (no language, no datatype), language-tagged, or typed.
struct Literal {
  // Compared first, so literals sort by lexical text before tag or datatype: "1"@en sorts before
  // "2" whatever the second one's tag or datatype.
  std::string text;
  // Empty for none. Assigning an empty string stores no text, so an empty tag and no tag are the
  // same value.
  LanguageTag lang;
  // Absent for plain and language-tagged literals. std::optional orders an absent value first, so
  // a literal without a datatype sorts before the same text with any datatype.
  std::optional<Datatype> datatype;
  OWL2_VALUE(Literal, text, lang, datatype)
};

// ---- Property expressions -------------------------------------------------------------------------------------

struct ObjectInverseOf { ObjectProperty property; OWL2_VALUE(ObjectInverseOf, property) };
using ObjectPropertyExpression = std::variant<ObjectProperty, ObjectInverseOf>;
using DataPropertyExpression = DataProperty;

// ---- Data ranges ----------------------------------------------------------------------------------------------

struct DataRange;
// DataRange is still incomplete here. std::vector may hold an incomplete element type, so the
// n-ary ranges keep their operands directly, while the single operand of DataComplementOf goes
// through Box.
struct DataIntersectionOf { std::vector<DataRange> operands; OWL2_VALUE(DataIntersectionOf, operands) };
struct DataUnionOf { std::vector<DataRange> operands; OWL2_VALUE(DataUnionOf, operands) };
struct DataComplementOf { Box<DataRange> operand; OWL2_VALUE(DataComplementOf, operand) };
struct DataOneOf { std::vector<Literal> literals; OWL2_VALUE(DataOneOf, literals) };
// facet is a bare Iri, not one of the entity types.
struct FacetRestriction { Iri facet; Literal value; OWL2_VALUE(FacetRestriction, facet, value) };
struct DatatypeRestriction {
  Datatype datatype;
  std::vector<FacetRestriction> restrictions;
  OWL2_VALUE(DatatypeRestriction, datatype, restrictions)
};

// A struct around the variant rather than an alias, so that it can be declared ahead and named
// inside its own alternatives. The variant orders by alternative index first, so every Datatype
// sorts before any DataIntersectionOf, and so on down the list. Reordering the alternatives
// changes both the structural order and the hash.
struct DataRange {
  std::variant<Datatype, DataIntersectionOf, DataUnionOf, DataComplementOf, DataOneOf, DatatypeRestriction> v;
  OWL2_VALUE(DataRange, v)
};

// ---- Class expressions ----------------------------------------------------------------------------------------

struct ClassExpression;
// As with DataRange, the operand vectors can name ClassExpression before it is complete.
struct ObjectIntersectionOf { std::vector<ClassExpression> operands; OWL2_VALUE(ObjectIntersectionOf, operands) };
struct ObjectUnionOf { std::vector<ClassExpression> operands; OWL2_VALUE(ObjectUnionOf, operands) };
// A single nested operand is boxed because a member cannot have the incomplete type
// ClassExpression.
struct ObjectComplementOf { Box<ClassExpression> operand; OWL2_VALUE(ObjectComplementOf, operand) };
struct ObjectOneOf { std::vector<Individual> individuals; OWL2_VALUE(ObjectOneOf, individuals) };
struct ObjectSomeValuesFrom {
  ObjectPropertyExpression property;
  Box<ClassExpression> filler;
  OWL2_VALUE(ObjectSomeValuesFrom, property, filler)
};
struct ObjectAllValuesFrom {
  ObjectPropertyExpression property;
  Box<ClassExpression> filler;
  OWL2_VALUE(ObjectAllValuesFrom, property, filler)
};
struct ObjectHasValue {
  ObjectPropertyExpression property;
  Individual individual;
  OWL2_VALUE(ObjectHasValue, property, individual)
};
struct ObjectHasSelf { ObjectPropertyExpression property; OWL2_VALUE(ObjectHasSelf, property) };
// The cardinality restrictions keep an absent filler absent (unqualified), as written.
struct ObjectMinCardinality {
  // Compared first, so ObjectMinCardinality(1 p) sorts before ObjectMinCardinality(2 q) whatever p
  // and q are. The count is unsigned 32-bit, from 0 to 4294967295.
  std::uint32_t n = 0;
  ObjectPropertyExpression property;
  // An absent filler sorts before any present one, so the unqualified ObjectMinCardinality(2 p)
  // precedes ObjectMinCardinality(2 p C) for every C.
  std::optional<Box<ClassExpression>> filler;
  OWL2_VALUE(ObjectMinCardinality, n, property, filler)
};
struct ObjectMaxCardinality {
  std::uint32_t n = 0;
  ObjectPropertyExpression property;
  std::optional<Box<ClassExpression>> filler;
  OWL2_VALUE(ObjectMaxCardinality, n, property, filler)
};
struct ObjectExactCardinality {
  std::uint32_t n = 0;
  ObjectPropertyExpression property;
  std::optional<Box<ClassExpression>> filler;
  OWL2_VALUE(ObjectExactCardinality, n, property, filler)
};
struct DataSomeValuesFrom {
  // Written order is kept: normalize_component leaves these property lists unsorted, unlike the
  // set-like vectors.
  std::vector<DataPropertyExpression> properties;
  DataRange range;
  OWL2_VALUE(DataSomeValuesFrom, properties, range)
};
struct DataAllValuesFrom {
  std::vector<DataPropertyExpression> properties;
  DataRange range;
  OWL2_VALUE(DataAllValuesFrom, properties, range)
};
struct DataHasValue { DataPropertyExpression property; Literal value; OWL2_VALUE(DataHasValue, property, value) };
struct DataMinCardinality {
  std::uint32_t n = 0;
  DataPropertyExpression property;
  // DataRange is complete by now, so it sits directly in the optional. The object cardinalities
  // need Box because ClassExpression is not yet complete at their point.
  std::optional<DataRange> range;
  OWL2_VALUE(DataMinCardinality, n, property, range)
};
struct DataMaxCardinality {
  std::uint32_t n = 0;
  DataPropertyExpression property;
  std::optional<DataRange> range;
  OWL2_VALUE(DataMaxCardinality, n, property, range)
};
struct DataExactCardinality {
  std::uint32_t n = 0;
  DataPropertyExpression property;
  std::optional<DataRange> range;
  OWL2_VALUE(DataExactCardinality, n, property, range)
};

// The alternative order is the sort order of class expressions: a named Class sorts before every
// compound one, and the object restrictions before the data ones. Adding or reordering
// alternatives changes that order and every hash, since the index is mixed in.
struct ClassExpression {
  std::variant<Class, ObjectIntersectionOf, ObjectUnionOf, ObjectComplementOf, ObjectOneOf, ObjectSomeValuesFrom,
               ObjectAllValuesFrom, ObjectHasValue, ObjectHasSelf, ObjectMinCardinality, ObjectMaxCardinality,
               ObjectExactCardinality, DataSomeValuesFrom, DataAllValuesFrom, DataHasValue, DataMinCardinality,
               DataMaxCardinality, DataExactCardinality>
      v;
  OWL2_VALUE(ClassExpression, v)
};

// ---- Annotations ----------------------------------------------------------------------------------------------

using AnnotationSubject = std::variant<Iri, AnonymousIndividual>;
using AnnotationValue = std::variant<Iri, Literal, AnonymousIndividual>;

// An annotation, itself annotated by `annotations` (kept sorted and free of repeats).
struct Annotation {
  AnnotationProperty property;
  AnnotationValue value;
  // A vector of the enclosing, still incomplete type. It compares as a plain vector, so the same
  // annotations in two orders are different values until normalize_annotations puts them in set
  // form.
  std::vector<Annotation> annotations;
  OWL2_VALUE(Annotation, property, value, annotations)
};

// ---- SWRL rules -----------------------------------------------------------------------------------------------

struct Variable { Iri iri; OWL2_VALUE(Variable, iri) };
using IArgument = std::variant<Individual, Variable>;
using DArgument = std::variant<Literal, Variable>;

// IArgument nests the Individual variant as its first alternative, so a named or anonymous
// individual sorts before any Variable.
struct ClassAtom { ClassExpression cls; IArgument arg; OWL2_VALUE(ClassAtom, cls, arg) };
struct DataRangeAtom { DataRange range; DArgument arg; OWL2_VALUE(DataRangeAtom, range, arg) };
struct ObjectPropertyAtom {
  ObjectPropertyExpression property;
  IArgument first;
  IArgument second;
  OWL2_VALUE(ObjectPropertyAtom, property, first, second)
};
// The second argument is a DArgument, so it can be a Literal or a Variable but never an
// individual.
struct DataPropertyAtom {
  DataProperty property;
  IArgument first;
  DArgument second;
  OWL2_VALUE(DataPropertyAtom, property, first, second)
};
// args keep their written order; normalize_component leaves built-in arguments as they are.
struct BuiltInAtom { Iri predicate; std::vector<DArgument> args; OWL2_VALUE(BuiltInAtom, predicate, args) };
// first and second are separate ordered fields, so SameIndividualAtom(a b) and
// SameIndividualAtom(b a) are different values.
struct SameIndividualAtom { IArgument first; IArgument second; OWL2_VALUE(SameIndividualAtom, first, second) };
struct DifferentIndividualsAtom {
  IArgument first;
  IArgument second;
  OWL2_VALUE(DifferentIndividualsAtom, first, second)
};
using Atom = std::variant<ClassAtom, DataRangeAtom, ObjectPropertyAtom, DataPropertyAtom, BuiltInAtom,
                          SameIndividualAtom, DifferentIndividualsAtom>;

// ---- Components -----------------------------------------------------------------------------------------------

struct OntologyID {
  // Both are optional. An ID with neither IRI sorts before any ID that has an ontology IRI.
  std::optional<Iri> iri;
  std::optional<Iri> version_iri;
  OWL2_VALUE(OntologyID, iri, version_iri)
};
struct DocIRI { Iri iri; OWL2_VALUE(DocIRI, iri) };
struct OntologyAnnotation { Annotation annotation; OWL2_VALUE(OntologyAnnotation, annotation) };
struct Import { Iri iri; OWL2_VALUE(Import, iri) };

// Each declaration wraps one entity of its own kind, so declarations of different kinds never
// compare equal, even on the same IRI.
struct DeclareClass { Class entity; OWL2_VALUE(DeclareClass, entity) };
struct DeclareObjectProperty { ObjectProperty entity; OWL2_VALUE(DeclareObjectProperty, entity) };
struct DeclareAnnotationProperty { AnnotationProperty entity; OWL2_VALUE(DeclareAnnotationProperty, entity) };
struct DeclareDataProperty { DataProperty entity; OWL2_VALUE(DeclareDataProperty, entity) };
struct DeclareNamedIndividual { NamedIndividual entity; OWL2_VALUE(DeclareNamedIndividual, entity) };
struct DeclareDatatype { Datatype entity; OWL2_VALUE(DeclareDatatype, entity) };

// sub and sup are ordered fields, unlike the class lists of the n-ary axioms that follow.
struct SubClassOf { ClassExpression sub; ClassExpression sup; OWL2_VALUE(SubClassOf, sub, sup) };
struct EquivalentClasses { std::vector<ClassExpression> classes; OWL2_VALUE(EquivalentClasses, classes) };
struct DisjointClasses { std::vector<ClassExpression> classes; OWL2_VALUE(DisjointClasses, classes) };
struct DisjointUnion { Class cls; std::vector<ClassExpression> classes; OWL2_VALUE(DisjointUnion, cls, classes) };

// The chain keeps its order, because normalize_component does not sort property chains.
struct ObjectPropertyChain { std::vector<ObjectPropertyExpression> properties; OWL2_VALUE(ObjectPropertyChain, properties) };
using SubObjectPropertyExpression = std::variant<ObjectPropertyExpression, ObjectPropertyChain>;

// sub is a variant inside a variant. Index 0 holds a single property expression, itself
// ObjectProperty or ObjectInverseOf, and index 1 holds a chain, so any single property sorts
// before every chain.
struct SubObjectPropertyOf {
  SubObjectPropertyExpression sub;
  ObjectPropertyExpression sup;
  OWL2_VALUE(SubObjectPropertyOf, sub, sup)
};
struct EquivalentObjectProperties {
  std::vector<ObjectPropertyExpression> properties;
  OWL2_VALUE(EquivalentObjectProperties, properties)
};
struct DisjointObjectProperties {
  std::vector<ObjectPropertyExpression> properties;
  OWL2_VALUE(DisjointObjectProperties, properties)
};
// Two ordered fields, so swapping first and second gives a different value.
struct InverseObjectProperties {
  ObjectPropertyExpression first;
  ObjectPropertyExpression second;
  OWL2_VALUE(InverseObjectProperties, first, second)
};
struct ObjectPropertyDomain {
  ObjectPropertyExpression property;
  ClassExpression domain;
  OWL2_VALUE(ObjectPropertyDomain, property, domain)
};
struct ObjectPropertyRange {
  ObjectPropertyExpression property;
  ClassExpression range;
  OWL2_VALUE(ObjectPropertyRange, property, range)
};
struct FunctionalObjectProperty { ObjectPropertyExpression property; OWL2_VALUE(FunctionalObjectProperty, property) };
struct InverseFunctionalObjectProperty {
  ObjectPropertyExpression property;
  OWL2_VALUE(InverseFunctionalObjectProperty, property)
};
struct ReflexiveObjectProperty { ObjectPropertyExpression property; OWL2_VALUE(ReflexiveObjectProperty, property) };
struct IrreflexiveObjectProperty { ObjectPropertyExpression property; OWL2_VALUE(IrreflexiveObjectProperty, property) };
struct SymmetricObjectProperty { ObjectPropertyExpression property; OWL2_VALUE(SymmetricObjectProperty, property) };
struct AsymmetricObjectProperty { ObjectPropertyExpression property; OWL2_VALUE(AsymmetricObjectProperty, property) };
struct TransitiveObjectProperty { ObjectPropertyExpression property; OWL2_VALUE(TransitiveObjectProperty, property) };

struct SubDataPropertyOf { DataProperty sub; DataProperty sup; OWL2_VALUE(SubDataPropertyOf, sub, sup) };
struct EquivalentDataProperties { std::vector<DataProperty> properties; OWL2_VALUE(EquivalentDataProperties, properties) };
struct DisjointDataProperties { std::vector<DataProperty> properties; OWL2_VALUE(DisjointDataProperties, properties) };
struct DataPropertyDomain { DataProperty property; ClassExpression domain; OWL2_VALUE(DataPropertyDomain, property, domain) };
struct DataPropertyRange { DataProperty property; DataRange range; OWL2_VALUE(DataPropertyRange, property, range) };
struct FunctionalDataProperty { DataProperty property; OWL2_VALUE(FunctionalDataProperty, property) };
struct DatatypeDefinition { Datatype datatype; DataRange range; OWL2_VALUE(DatatypeDefinition, datatype, range) };

// Both key lists are treated as sets by normalize_component. The class expression is compared
// before either list.
struct HasKey {
  ClassExpression cls;
  std::vector<ObjectPropertyExpression> object_properties;
  std::vector<DataProperty> data_properties;
  OWL2_VALUE(HasKey, cls, object_properties, data_properties)
};

struct SameIndividual { std::vector<Individual> individuals; OWL2_VALUE(SameIndividual, individuals) };
struct DifferentIndividuals { std::vector<Individual> individuals; OWL2_VALUE(DifferentIndividuals, individuals) };
struct ClassAssertion { ClassExpression cls; Individual individual; OWL2_VALUE(ClassAssertion, cls, individual) };
// from and to are ordered: an assertion from a to b is a different value from one from b to a.
struct ObjectPropertyAssertion {
  ObjectPropertyExpression property;
  Individual from;
  Individual to;
  OWL2_VALUE(ObjectPropertyAssertion, property, from, to)
};
struct NegativeObjectPropertyAssertion {
  ObjectPropertyExpression property;
  Individual from;
  Individual to;
  OWL2_VALUE(NegativeObjectPropertyAssertion, property, from, to)
};
struct DataPropertyAssertion {
  DataProperty property;
  Individual from;
  Literal to;
  OWL2_VALUE(DataPropertyAssertion, property, from, to)
};
struct NegativeDataPropertyAssertion {
  DataProperty property;
  Individual from;
  Literal to;
  OWL2_VALUE(NegativeDataPropertyAssertion, property, from, to)
};

// An IRI subject holds alternative 0 and sorts before any anonymous subject.
struct AnnotationAssertion {
  AnnotationSubject subject;
  AnnotationProperty property;
  AnnotationValue value;
  OWL2_VALUE(AnnotationAssertion, subject, property, value)
};
struct SubAnnotationPropertyOf {
  AnnotationProperty sub;
  AnnotationProperty sup;
  OWL2_VALUE(SubAnnotationPropertyOf, sub, sup)
};
// domain is a bare Iri, not an entity type.
struct AnnotationPropertyDomain {
  AnnotationProperty property;
  Iri domain;
  OWL2_VALUE(AnnotationPropertyDomain, property, domain)
};
struct AnnotationPropertyRange {
  AnnotationProperty property;
  Iri range;
  OWL2_VALUE(AnnotationPropertyRange, property, range)
};

// A SWRL rule, written "DLSafeRule(" with its "Body(" and "Head(" parts.
struct Rule { std::vector<Atom> body; std::vector<Atom> head; OWL2_VALUE(Rule, body, head) };

// The component kinds, in the order that also orders the sections of a written document. The alternatives of
// Component follow this order, so Component::index() is the kind.
enum class ComponentKind : std::uint8_t {
  // Members must match the alternatives of Component one for one, because kind_of casts the
  // variant index straight to this enum. A kind added or moved in one list but not the other makes
  // kind_of name the wrong kind.
  OntologyID,
  DocIRI,
  OntologyAnnotation,
  Import,
  DeclareClass,
  DeclareObjectProperty,
  DeclareAnnotationProperty,
  DeclareDataProperty,
  DeclareNamedIndividual,
  DeclareDatatype,
  SubClassOf,
  EquivalentClasses,
  DisjointClasses,
  DisjointUnion,
  SubObjectPropertyOf,
  EquivalentObjectProperties,
  DisjointObjectProperties,
  InverseObjectProperties,
  ObjectPropertyDomain,
  ObjectPropertyRange,
  FunctionalObjectProperty,
  InverseFunctionalObjectProperty,
  ReflexiveObjectProperty,
  IrreflexiveObjectProperty,
  SymmetricObjectProperty,
  AsymmetricObjectProperty,
  TransitiveObjectProperty,
  SubDataPropertyOf,
  EquivalentDataProperties,
  DisjointDataProperties,
  DataPropertyDomain,
  DataPropertyRange,
  FunctionalDataProperty,
  DatatypeDefinition,
  HasKey,
  SameIndividual,
  DifferentIndividuals,
  ClassAssertion,
  ObjectPropertyAssertion,
  NegativeObjectPropertyAssertion,
  DataPropertyAssertion,
  NegativeDataPropertyAssertion,
  AnnotationAssertion,
  SubAnnotationPropertyOf,
  AnnotationPropertyDomain,
  AnnotationPropertyRange,
  // Last, at value 46, one below component_kind_count.
  Rule,
};
// Written by hand. The static_assert below ties it to the size of the variant, but nothing checks
// the length of the enum.
inline constexpr std::size_t component_kind_count = 47;

using Component = std::variant<
    OntologyID, DocIRI, OntologyAnnotation, Import, DeclareClass, DeclareObjectProperty, DeclareAnnotationProperty,
    DeclareDataProperty, DeclareNamedIndividual, DeclareDatatype, SubClassOf, EquivalentClasses, DisjointClasses,
    DisjointUnion, SubObjectPropertyOf, EquivalentObjectProperties, DisjointObjectProperties, InverseObjectProperties,
    ObjectPropertyDomain, ObjectPropertyRange, FunctionalObjectProperty, InverseFunctionalObjectProperty,
    ReflexiveObjectProperty, IrreflexiveObjectProperty, SymmetricObjectProperty, AsymmetricObjectProperty,
    TransitiveObjectProperty, SubDataPropertyOf, EquivalentDataProperties, DisjointDataProperties, DataPropertyDomain,
    DataPropertyRange, FunctionalDataProperty, DatatypeDefinition, HasKey, SameIndividual, DifferentIndividuals,
    ClassAssertion, ObjectPropertyAssertion, NegativeObjectPropertyAssertion, DataPropertyAssertion,
    NegativeDataPropertyAssertion, AnnotationAssertion, SubAnnotationPropertyOf, AnnotationPropertyDomain,
    AnnotationPropertyRange, Rule>;
// Fails to compile if an alternative is added to or removed from Component without updating the
// count.
static_assert(std::variant_size_v<Component> == component_kind_count);

// For example, a SubClassOf component holds alternative 10, which casts to
// ComponentKind::SubClassOf, also 10.
inline ComponentKind kind_of(const Component& c) { return static_cast<ComponentKind>(c.index()); }

// A component with its own annotations (sorted, without repeats: a set).
struct AnnotatedComponent {
  // Compared first, so annotated components sort by kind, then by content, then by annotations.
  Component component;
  // Compared as a plain vector, so the same annotations in another order make a different value
  // until they are normalized.
  std::vector<Annotation> annotations;
  OWL2_VALUE(AnnotatedComponent, component, annotations)
};

// Sorts and de-duplicates a list of annotations into set form, recursively.
void normalize_annotations(std::vector<Annotation>& annotations);

// Puts a component into set form, recursively: its annotations, and every operand list that the structural
// specification defines as a set (the operands of the n-ary class expressions, data ranges and axioms, the
// individuals of ObjectOneOf, the literals of DataOneOf, the facets of DatatypeRestriction, the keys of HasKey,
// the atoms of a rule's body and head) are sorted and freed of repeats. Lists with an order (property chains,
// the properties of DataSomeValuesFrom and DataAllValuesFrom, built-in arguments) are kept as they are.
void normalize_component(AnnotatedComponent& component);

// Short constructors used by readers and tests.
inline ClassExpression class_expr(Class c) { return ClassExpression{std::move(c)}; }

}  // namespace owl2
