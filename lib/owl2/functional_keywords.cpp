// The keyword table.
#include "owl2/functional_keywords.hpp"

#include <boost/unordered/unordered_flat_map.hpp>

namespace owl2::functional {

namespace {

// The map is a function-local static, so it is built on the first call rather than at program
// start, and a lookup made while other static objects are still being set up finds it already
// filled. C++ also guarantees that when several threads make that first call together, the map is
// built only once.
const boost::unordered_flat_map<std::string_view, Keyword>& keyword_table() {
  // The keys are views of string literals, which live for the whole run, so no key outlives its
  // characters. Matching is exact and case-sensitive: "subClassOf" or "SUBCLASSOF" finds nothing
  // and comes back as Keyword::None.
  static const boost::unordered_flat_map<std::string_view, Keyword> table = {
      {"Prefix", Keyword::Prefix},
      {"Ontology", Keyword::Ontology},
      {"Import", Keyword::Import},
      {"Annotation", Keyword::Annotation},
      {"Declaration", Keyword::Declaration},
      {"Class", Keyword::Class},
      {"Datatype", Keyword::Datatype},
      {"ObjectProperty", Keyword::ObjectProperty},
      {"DataProperty", Keyword::DataProperty},
      {"AnnotationProperty", Keyword::AnnotationProperty},
      {"NamedIndividual", Keyword::NamedIndividual},
      {"ObjectInverseOf", Keyword::ObjectInverseOf},
      {"ObjectPropertyChain", Keyword::ObjectPropertyChain},
      {"DataIntersectionOf", Keyword::DataIntersectionOf},
      {"DataUnionOf", Keyword::DataUnionOf},
      {"DataComplementOf", Keyword::DataComplementOf},
      {"DataOneOf", Keyword::DataOneOf},
      {"DatatypeRestriction", Keyword::DatatypeRestriction},
      {"ObjectIntersectionOf", Keyword::ObjectIntersectionOf},
      {"ObjectUnionOf", Keyword::ObjectUnionOf},
      {"ObjectComplementOf", Keyword::ObjectComplementOf},
      {"ObjectOneOf", Keyword::ObjectOneOf},
      {"ObjectSomeValuesFrom", Keyword::ObjectSomeValuesFrom},
      {"ObjectAllValuesFrom", Keyword::ObjectAllValuesFrom},
      {"ObjectHasValue", Keyword::ObjectHasValue},
      {"ObjectHasSelf", Keyword::ObjectHasSelf},
      {"ObjectMinCardinality", Keyword::ObjectMinCardinality},
      {"ObjectMaxCardinality", Keyword::ObjectMaxCardinality},
      {"ObjectExactCardinality", Keyword::ObjectExactCardinality},
      {"DataSomeValuesFrom", Keyword::DataSomeValuesFrom},
      {"DataAllValuesFrom", Keyword::DataAllValuesFrom},
      {"DataHasValue", Keyword::DataHasValue},
      {"DataMinCardinality", Keyword::DataMinCardinality},
      {"DataMaxCardinality", Keyword::DataMaxCardinality},
      {"DataExactCardinality", Keyword::DataExactCardinality},
      {"SubClassOf", Keyword::SubClassOf},
      {"EquivalentClasses", Keyword::EquivalentClasses},
      {"DisjointClasses", Keyword::DisjointClasses},
      {"DisjointUnion", Keyword::DisjointUnion},
      {"SubObjectPropertyOf", Keyword::SubObjectPropertyOf},
      {"EquivalentObjectProperties", Keyword::EquivalentObjectProperties},
      {"DisjointObjectProperties", Keyword::DisjointObjectProperties},
      {"InverseObjectProperties", Keyword::InverseObjectProperties},
      {"ObjectPropertyDomain", Keyword::ObjectPropertyDomain},
      {"ObjectPropertyRange", Keyword::ObjectPropertyRange},
      {"FunctionalObjectProperty", Keyword::FunctionalObjectProperty},
      {"InverseFunctionalObjectProperty", Keyword::InverseFunctionalObjectProperty},
      {"ReflexiveObjectProperty", Keyword::ReflexiveObjectProperty},
      {"IrreflexiveObjectProperty", Keyword::IrreflexiveObjectProperty},
      {"SymmetricObjectProperty", Keyword::SymmetricObjectProperty},
      {"AsymmetricObjectProperty", Keyword::AsymmetricObjectProperty},
      {"TransitiveObjectProperty", Keyword::TransitiveObjectProperty},
      {"SubDataPropertyOf", Keyword::SubDataPropertyOf},
      {"EquivalentDataProperties", Keyword::EquivalentDataProperties},
      {"DisjointDataProperties", Keyword::DisjointDataProperties},
      {"DataPropertyDomain", Keyword::DataPropertyDomain},
      {"DataPropertyRange", Keyword::DataPropertyRange},
      {"FunctionalDataProperty", Keyword::FunctionalDataProperty},
      {"DatatypeDefinition", Keyword::DatatypeDefinition},
      {"HasKey", Keyword::HasKey},
      {"SameIndividual", Keyword::SameIndividual},
      {"DifferentIndividuals", Keyword::DifferentIndividuals},
      {"ClassAssertion", Keyword::ClassAssertion},
      {"ObjectPropertyAssertion", Keyword::ObjectPropertyAssertion},
      {"NegativeObjectPropertyAssertion", Keyword::NegativeObjectPropertyAssertion},
      {"DataPropertyAssertion", Keyword::DataPropertyAssertion},
      {"NegativeDataPropertyAssertion", Keyword::NegativeDataPropertyAssertion},
      {"AnnotationAssertion", Keyword::AnnotationAssertion},
      {"SubAnnotationPropertyOf", Keyword::SubAnnotationPropertyOf},
      {"AnnotationPropertyDomain", Keyword::AnnotationPropertyDomain},
      {"AnnotationPropertyRange", Keyword::AnnotationPropertyRange},
      {"DLSafeRule", Keyword::DLSafeRule},
      {"Body", Keyword::Body},
      {"Head", Keyword::Head},
      {"Variable", Keyword::Variable},
      {"ClassAtom", Keyword::ClassAtom},
      {"DataRangeAtom", Keyword::DataRangeAtom},
      {"ObjectPropertyAtom", Keyword::ObjectPropertyAtom},
      {"DataPropertyAtom", Keyword::DataPropertyAtom},
      {"BuiltInAtom", Keyword::BuiltInAtom},
      {"SameIndividualAtom", Keyword::SameIndividualAtom},
      {"DifferentIndividualsAtom", Keyword::DifferentIndividualsAtom},
  };
  // Returning a reference means no lookup copies the map.
  return table;
}

}  // namespace

// A word is looked up whole, apart from where it stands in the text. "Class" yields Keyword::Class
// both inside a Declaration and where an axiom is expected, so the caller must decide whether that
// keyword fits its place. The lexer never hands over a word containing a colon as a Word token, so
// a prefixed name such as "a:Class" never reaches this lookup.
Keyword find_keyword(std::string_view word) {
  const auto& table = keyword_table();
  // Each call is one hash lookup on the word's bytes, whatever the size of the table. A miss gives
  // the end iterator.
  auto it = table.find(word);
  // Keyword::None stands for every spelling the table lacks, the empty word included. Callers
  // therefore compare against None and need no separate "not found" value.
  return it == table.end() ? Keyword::None : it->second;
}

}  // namespace owl2::functional
