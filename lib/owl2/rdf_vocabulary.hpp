// The RDF vocabulary of the OWL 2 mapping: one table of terms shared by the reverse and the forward mapping.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace owl2::rdfvocab {

// The namespaces are macros holding string literals so that the vocabulary table below can paste a
// namespace and a local name into one literal by adjacent-literal concatenation at compile time.
#define OWL2_NS_RDF "http://www.w3.org/1999/02/22-rdf-syntax-ns#"
#define OWL2_NS_RDFS "http://www.w3.org/2000/01/rdf-schema#"
#define OWL2_NS_OWL "http://www.w3.org/2002/07/owl#"
#define OWL2_NS_XSD "http://www.w3.org/2001/XMLSchema#"
#define OWL2_NS_SWRL "http://www.w3.org/2003/11/swrl#"

// The same namespaces as string_views, for run-time prefix tests and comparisons; each view covers
// the literal's characters without its terminating NUL.
inline constexpr std::string_view rdf_ns = OWL2_NS_RDF;
inline constexpr std::string_view rdfs_ns = OWL2_NS_RDFS;
inline constexpr std::string_view owl_ns = OWL2_NS_OWL;
inline constexpr std::string_view xsd_ns = OWL2_NS_XSD;
inline constexpr std::string_view swrl_ns = OWL2_NS_SWRL;

// X(name, namespace, local)
#define OWL2_RDF_VOCABULARY(X)                                                                                   \
  X(rdf_type, RDF, "type") X(rdf_first, RDF, "first") X(rdf_rest, RDF, "rest") X(rdf_nil, RDF, "nil")            \
  X(rdf_List, RDF, "List") X(rdf_PlainLiteral, RDF, "PlainLiteral") X(rdf_langString, RDF, "langString")         \
  X(rdf_XMLLiteral, RDF, "XMLLiteral") X(rdf_Property, RDF, "Property")                                        \
  X(rdfs_subClassOf, RDFS, "subClassOf") X(rdfs_subPropertyOf, RDFS, "subPropertyOf")                            \
  X(rdfs_domain, RDFS, "domain") X(rdfs_range, RDFS, "range") X(rdfs_label, RDFS, "label")                       \
  X(rdfs_comment, RDFS, "comment") X(rdfs_seeAlso, RDFS, "seeAlso") X(rdfs_isDefinedBy, RDFS, "isDefinedBy")     \
  X(rdfs_Datatype, RDFS, "Datatype") X(rdfs_Literal, RDFS, "Literal") X(rdfs_Class, RDFS, "Class")               \
  X(owl_Ontology, OWL, "Ontology") X(owl_imports, OWL, "imports") X(owl_versionIRI, OWL, "versionIRI")           \
  X(owl_Class, OWL, "Class") X(owl_ObjectProperty, OWL, "ObjectProperty")                                        \
  X(owl_DatatypeProperty, OWL, "DatatypeProperty") X(owl_AnnotationProperty, OWL, "AnnotationProperty")          \
  X(owl_NamedIndividual, OWL, "NamedIndividual") X(owl_Thing, OWL, "Thing") X(owl_Nothing, OWL, "Nothing")       \
  X(owl_Restriction, OWL, "Restriction") X(owl_onProperty, OWL, "onProperty")                                    \
  X(owl_onProperties, OWL, "onProperties") X(owl_someValuesFrom, OWL, "someValuesFrom")                          \
  X(owl_allValuesFrom, OWL, "allValuesFrom") X(owl_hasValue, OWL, "hasValue") X(owl_hasSelf, OWL, "hasSelf")     \
  X(owl_minCardinality, OWL, "minCardinality") X(owl_maxCardinality, OWL, "maxCardinality")                      \
  X(owl_cardinality, OWL, "cardinality") X(owl_minQualifiedCardinality, OWL, "minQualifiedCardinality")          \
  X(owl_maxQualifiedCardinality, OWL, "maxQualifiedCardinality")                                                 \
  X(owl_qualifiedCardinality, OWL, "qualifiedCardinality") X(owl_onClass, OWL, "onClass")                        \
  X(owl_onDataRange, OWL, "onDataRange") X(owl_intersectionOf, OWL, "intersectionOf")                            \
  X(owl_unionOf, OWL, "unionOf") X(owl_complementOf, OWL, "complementOf") X(owl_oneOf, OWL, "oneOf")             \
  X(owl_datatypeComplementOf, OWL, "datatypeComplementOf") X(owl_onDatatype, OWL, "onDatatype")                  \
  X(owl_withRestrictions, OWL, "withRestrictions") X(owl_inverseOf, OWL, "inverseOf")                            \
  X(owl_equivalentClass, OWL, "equivalentClass") X(owl_disjointWith, OWL, "disjointWith")                        \
  X(owl_disjointUnionOf, OWL, "disjointUnionOf") X(owl_AllDisjointClasses, OWL, "AllDisjointClasses")            \
  X(owl_members, OWL, "members") X(owl_equivalentProperty, OWL, "equivalentProperty")                            \
  X(owl_propertyDisjointWith, OWL, "propertyDisjointWith")                                                       \
  X(owl_AllDisjointProperties, OWL, "AllDisjointProperties") X(owl_propertyChainAxiom, OWL, "propertyChainAxiom") \
  X(owl_hasKey, OWL, "hasKey") X(owl_sameAs, OWL, "sameAs") X(owl_differentFrom, OWL, "differentFrom")           \
  X(owl_AllDifferent, OWL, "AllDifferent") X(owl_distinctMembers, OWL, "distinctMembers")                        \
  X(owl_FunctionalProperty, OWL, "FunctionalProperty")                                                           \
  X(owl_InverseFunctionalProperty, OWL, "InverseFunctionalProperty")                                             \
  X(owl_ReflexiveProperty, OWL, "ReflexiveProperty") X(owl_IrreflexiveProperty, OWL, "IrreflexiveProperty")      \
  X(owl_SymmetricProperty, OWL, "SymmetricProperty") X(owl_AsymmetricProperty, OWL, "AsymmetricProperty")        \
  X(owl_TransitiveProperty, OWL, "TransitiveProperty")                                                           \
  X(owl_NegativePropertyAssertion, OWL, "NegativePropertyAssertion")                                             \
  X(owl_sourceIndividual, OWL, "sourceIndividual") X(owl_assertionProperty, OWL, "assertionProperty")            \
  X(owl_targetIndividual, OWL, "targetIndividual") X(owl_targetValue, OWL, "targetValue")                        \
  X(owl_Axiom, OWL, "Axiom") X(owl_Annotation, OWL, "Annotation") X(owl_annotatedSource, OWL, "annotatedSource") \
  X(owl_annotatedProperty, OWL, "annotatedProperty") X(owl_annotatedTarget, OWL, "annotatedTarget")              \
  X(owl_deprecated, OWL, "deprecated") X(owl_versionInfo, OWL, "versionInfo")                                    \
  X(owl_priorVersion, OWL, "priorVersion") X(owl_backwardCompatibleWith, OWL, "backwardCompatibleWith")          \
  X(owl_incompatibleWith, OWL, "incompatibleWith") X(owl_DataRange, OWL, "DataRange")                            \
  X(owl_real, OWL, "real") X(owl_rational, OWL, "rational")                                                      \
  X(swrl_Imp, SWRL, "Imp") X(swrl_body, SWRL, "body") X(swrl_head, SWRL, "head")                                 \
  X(swrl_Variable, SWRL, "Variable") X(swrl_AtomList, SWRL, "AtomList") X(swrl_ClassAtom, SWRL, "ClassAtom")     \
  X(swrl_DataRangeAtom, SWRL, "DataRangeAtom") X(swrl_IndividualPropertyAtom, SWRL, "IndividualPropertyAtom")    \
  X(swrl_DatavaluedPropertyAtom, SWRL, "DatavaluedPropertyAtom") X(swrl_BuiltinAtom, SWRL, "BuiltinAtom")        \
  X(swrl_SameIndividualAtom, SWRL, "SameIndividualAtom")                                                         \
  X(swrl_DifferentIndividualsAtom, SWRL, "DifferentIndividualsAtom")                                             \
  X(swrl_classPredicate, SWRL, "classPredicate") X(swrl_dataRange, SWRL, "dataRange")                            \
  X(swrl_propertyPredicate, SWRL, "propertyPredicate") X(swrl_builtin, SWRL, "builtin")                          \
  X(swrl_arguments, SWRL, "arguments") X(swrl_argument1, SWRL, "argument1") X(swrl_argument2, SWRL, "argument2") \
  X(xsd_string, XSD, "string") X(xsd_nonNegativeInteger, XSD, "nonNegativeInteger") X(xsd_boolean, XSD, "boolean")

// Bridges the table's short namespace tokens to the literals: in OWL2_VOCAB_TEXT,
// OWL2_VOCAB_NS_##ns turns the token OWL into OWL2_VOCAB_NS_OWL, which expands to the owl
// namespace literal, so X(owl_Class, OWL, "Class") yields the owl namespace followed by Class as
// one literal.
#define OWL2_VOCAB_NS_RDF OWL2_NS_RDF
#define OWL2_VOCAB_NS_RDFS OWL2_NS_RDFS
#define OWL2_VOCAB_NS_OWL OWL2_NS_OWL
#define OWL2_VOCAB_NS_XSD OWL2_NS_XSD
#define OWL2_VOCAB_NS_SWRL OWL2_NS_SWRL

// One enumerator per table entry in table order, so rdf_type is 0, rdf_first 1 and so on, and
// count, placed after the last entry, equals the number of terms; moving or inserting an entry
// renumbers every term after it.
enum class V : std::uint32_t {
#define OWL2_VOCAB_ENUM(name, ns, local) name,
  // Expands each X(name, ns, local) entry to just "name,", dropping the namespace and local text.
  OWL2_RDF_VOCABULARY(OWL2_VOCAB_ENUM)
#undef OWL2_VOCAB_ENUM
      count
};
// The enum and vocabulary_iris are both generated from the one list, so the array's size and its
// initializers stay in step when an entry is added; a std::array given too few initializers would
// fill the rest with empty views instead of failing to compile.
inline constexpr std::size_t vocabulary_size = static_cast<std::size_t>(V::count);

// The IRI text of each vocabulary term, indexed by V.
inline constexpr std::array<std::string_view, vocabulary_size> vocabulary_iris = {
#define OWL2_VOCAB_TEXT(name, ns, local) std::string_view(OWL2_VOCAB_NS_##ns local),
    OWL2_RDF_VOCABULARY(OWL2_VOCAB_TEXT)
#undef OWL2_VOCAB_TEXT
};

// id gives a term's enum number; the RDF/XML writer compares a graph's predicate term with
// id(V::rdf_type) directly, so these numbers also serve as term numbers there. text looks up the
// IRI by the same number, without a bounds check, so V::count must not be passed.
inline constexpr std::uint32_t id(V v) { return static_cast<std::uint32_t>(v); }
inline constexpr std::string_view text(V v) { return vocabulary_iris[static_cast<std::size_t>(v)]; }

// IRIs of the rdf, rdfs, owl and xsd namespaces: the built-in vocabulary, never declared and never a user predicate.
inline bool is_reserved_iri(std::string_view iri) {
  // A plain prefix test: the swrl namespace is not in the list, so swrl IRIs count as user IRIs
  // here. Any IRI that merely starts with one of the four namespaces counts, including the bare
  // namespace itself or a local name that is not in the table.
  return iri.starts_with(rdf_ns) || iri.starts_with(rdfs_ns) || iri.starts_with(owl_ns) || iri.starts_with(xsd_ns);
}

}  // namespace owl2::rdfvocab
