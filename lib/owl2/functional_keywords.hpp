// The keywords of functional-syntax text and their lookup.
#pragma once

#include <cstdint>
#include <string_view>

namespace owl2::functional {

// The underlying type is one byte, and the enumerators fit well within it.
enum class Keyword : std::uint8_t {
  // None comes first, so it has the value 0. A value-initialised Keyword is None, and find_keyword
  // returns it for any word that is not a keyword.
  None,
  // document structure
  Prefix, Ontology, Import, Annotation,
  // entities and declarations
  Declaration, Class, Datatype, ObjectProperty, DataProperty, AnnotationProperty, NamedIndividual,
  // property expressions
  ObjectInverseOf, ObjectPropertyChain,
  // data ranges
  DataIntersectionOf, DataUnionOf, DataComplementOf, DataOneOf, DatatypeRestriction,
  // class expressions
  ObjectIntersectionOf, ObjectUnionOf, ObjectComplementOf, ObjectOneOf, ObjectSomeValuesFrom, ObjectAllValuesFrom,
  ObjectHasValue, ObjectHasSelf, ObjectMinCardinality, ObjectMaxCardinality, ObjectExactCardinality,
  // The Data… restrictions are class expressions, grouped here with the Object… forms, and the
  // reader's class-expression dispatch reads both groups.
  DataSomeValuesFrom, DataAllValuesFrom, DataHasValue, DataMinCardinality, DataMaxCardinality, DataExactCardinality,
  // axioms
  SubClassOf, EquivalentClasses, DisjointClasses, DisjointUnion, SubObjectPropertyOf, EquivalentObjectProperties,
  DisjointObjectProperties, InverseObjectProperties, ObjectPropertyDomain, ObjectPropertyRange,
  FunctionalObjectProperty, InverseFunctionalObjectProperty, ReflexiveObjectProperty, IrreflexiveObjectProperty,
  SymmetricObjectProperty, AsymmetricObjectProperty, TransitiveObjectProperty, SubDataPropertyOf,
  EquivalentDataProperties, DisjointDataProperties, DataPropertyDomain, DataPropertyRange, FunctionalDataProperty,
  DatatypeDefinition, HasKey, SameIndividual, DifferentIndividuals, ClassAssertion, ObjectPropertyAssertion,
  NegativeObjectPropertyAssertion, DataPropertyAssertion, NegativeDataPropertyAssertion, AnnotationAssertion,
  SubAnnotationPropertyOf, AnnotationPropertyDomain, AnnotationPropertyRange,
  // rules
  DLSafeRule, Body, Head, Variable, ClassAtom, DataRangeAtom, ObjectPropertyAtom, DataPropertyAtom, BuiltInAtom,
  // Body and Head name the two parts of a DLSafeRule, and Variable wraps a rule argument. The rest
  // are the kinds of atom.
  SameIndividualAtom, DifferentIndividualsAtom,
};

// The keyword spelled `word`, or Keyword::None.
Keyword find_keyword(std::string_view word);

}  // namespace owl2::functional
