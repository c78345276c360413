// Declarations and the told counts: two walks over the components, neither of which needs the reasoner.
#include "quality/declarations.hpp"

#include <string_view>
#include <variant>

namespace tavoro::quality {

namespace {

// The constants are compared as full IRI text against iri.str(). owl:Thing and owl:Nothing
// declarations are kept out of the class set, but owl:Thing is still accepted as a superclass in
// the told subclass count.
constexpr std::string_view owl_thing = "http://www.w3.org/2002/07/owl#Thing";
constexpr std::string_view owl_nothing = "http://www.w3.org/2002/07/owl#Nothing";
constexpr std::string_view rdfs_label = "http://www.w3.org/2000/01/rdf-schema#label";
constexpr std::string_view rdfs_comment = "http://www.w3.org/2000/01/rdf-schema#comment";

// Returns a pointer into `e`, or null for any non-class expression, so a SubClassOf with a complex
// side is never counted.
const owl2::Iri* named_class_iri(const owl2::ClassExpression& e) {
  const auto* c = std::get_if<owl2::Class>(&e.v);
  return c ? &c->iri : nullptr;
}

}  // namespace

// Class IRIs are deduplicated by the set, and num_classes is taken from its size. The property and
// individual counters rise once per declaration component, so a property declared by two
// components counts 2 but appears once in its IRI set.
DeclaredEntities collect_declared_entities(const owl2::ComponentSet& components) {
  DeclaredEntities out;
  for (const auto& annotated : components) {
    const auto& c = annotated.component;
    if (const auto* d = std::get_if<owl2::DeclareClass>(&c)) {
      const auto text = d->entity.iri.str();
      if (text != owl_thing && text != owl_nothing) out.class_iris.insert(d->entity.iri);
    } else if (const auto* d = std::get_if<owl2::DeclareObjectProperty>(&c)) {
      out.object_property_iris.insert(d->entity.iri);
      ++out.num_object_properties;
    } else if (const auto* d = std::get_if<owl2::DeclareDataProperty>(&c)) {
      out.data_property_iris.insert(d->entity.iri);
      ++out.num_data_properties;
    } else if (std::holds_alternative<owl2::DeclareNamedIndividual>(c)) {
      ++out.num_instances;
    }
  }
  return out;
}

// An annotation counts only when its subject is an IRI, its property is rdfs:label or
// rdfs:comment, and the subject is in class_iris. Domain axioms count whatever their property is.
ToldCounts count_told_facts(const owl2::ComponentSet& components, const IriSet& class_iris) {
  ToldCounts out;
  for (const auto& annotated : components) {
    const auto& c = annotated.component;
    if (const auto* a = std::get_if<owl2::AnnotationAssertion>(&c)) {
      const auto* subject = std::get_if<owl2::Iri>(&a->subject);
      const auto property = a->property.iri.str();
      if (subject && (property == rdfs_label || property == rdfs_comment) && class_iris.contains(*subject))
        ++out.sum_of_annotations;
    } else if (std::holds_alternative<owl2::ObjectPropertyDomain>(c) ||
               std::holds_alternative<owl2::DataPropertyDomain>(c)) {
      ++out.sum_of_attributes;
    } else if (const auto* s = std::get_if<owl2::SubClassOf>(&c)) {
      const auto* sub = named_class_iri(s->sub);
      const auto* sup = named_class_iri(s->sup);
      // SubClassOf(A owl:Thing) counts when A is declared, because owl:Thing is never in
      // class_iris and so is checked by text.
      if (sub && sup && class_iris.contains(*sub) && (class_iris.contains(*sup) || sup->str() == owl_thing))
        ++out.told_subclass_count;
    }
  }
  return out;
}

}  // namespace tavoro::quality
