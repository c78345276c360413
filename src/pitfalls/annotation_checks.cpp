// The annotation coverage check (P08): declared classes and properties without rdfs:label, rdfs:comment, or both.
#include <variant>

#include "pitfalls/catalogue.hpp"
#include "pitfalls/checks.hpp"
#include "pitfalls/helpers.hpp"

namespace tavoro {

std::vector<PitfallRecord> check_missing_annotations(const owl2::ComponentSet& components) {
  // Only classes, object properties and data properties become entities. The label and comment
  // sets gather every IRI subject, declared or not, but only declared entities are ever reported.
  IriSet entities, labelled, commented;
  auto declare = [&](const owl2::Iri& iri) {
    if (!is_builtin_iri(iri.str())) entities.insert(iri.str());
  };
  for (const auto& annotated : components) {
    const auto& c = annotated.component;
    if (const auto* d = std::get_if<owl2::DeclareClass>(&c)) {
      declare(d->entity.iri);
    } else if (const auto* d = std::get_if<owl2::DeclareObjectProperty>(&c)) {
      declare(d->entity.iri);
    } else if (const auto* d = std::get_if<owl2::DeclareDataProperty>(&c)) {
      declare(d->entity.iri);
    } else if (const auto* a = std::get_if<owl2::AnnotationAssertion>(&c)) {
      // Any value counts, an IRI or an empty literal too; only an IRI subject does.
      const auto* subject = std::get_if<owl2::Iri>(&a->subject);
      if (subject == nullptr) continue;
      if (a->property.iri.str() == kRdfsLabel) labelled.insert(subject->str());
      else if (a->property.iri.str() == kRdfsComment) commented.insert(subject->str());
    }
  }
  // All three filters run over the same entities and sets. P08-L passes commented first and P08-C
  // passes labelled first, matching their catalogue rows: comment without label, and label without
  // comment.
  const auto neither = collect_filtered_iris(
      entities, [&](std::string_view iri) { return is_in_neither_set(iri, labelled, commented); });
  const auto no_label = collect_filtered_iris(
      entities, [&](std::string_view iri) { return is_in_first_only(iri, commented, labelled); });
  const auto no_comment = collect_filtered_iris(
      entities, [&](std::string_view iri) { return is_in_first_only(iri, labelled, commented); });
  std::vector<PitfallRecord> out;
  // Records come out in the fixed order P08-A, P08-L, P08-C, and an empty list gives no record, so
  // the result holds zero to three records.
  for (auto [id, list] : {std::pair{"P08-A", &neither}, {"P08-L", &no_label}, {"P08-C", &no_comment}})
    if (!list->empty()) out.push_back(make_record(id, to_strings(*list)));
  return out;
}

}  // namespace tavoro
