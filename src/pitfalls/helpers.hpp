// What the pitfall checks share: the built-in test, name splitting and normalising, the named classes of class
// expressions, the label/comment and domain/range maps, and the set predicates that filter IRI sets into lists.
//
// Sets, maps and lists hold views of texts inside the scanned component set, which stays alive and unchanged for the
// whole scan.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include "owl2/component_set.hpp"

namespace tavoro {

using IriSet = boost::unordered_flat_set<std::string_view>;
template <class V>
using IriMap = boost::unordered_flat_map<std::string_view, V>;
using IriListMap = IriMap<std::vector<std::string_view>>;

// Standard vocabulary IRIs the scanner treats as built-in.
inline constexpr std::string_view kOwlNamespace = "http://www.w3.org/2002/07/owl#";
inline constexpr std::string_view kRdfsNamespace = "http://www.w3.org/2000/01/rdf-schema#";
inline constexpr std::string_view kRdfNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr std::string_view kXsdNamespace = "http://www.w3.org/2001/XMLSchema#";
inline constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";  // no separator: a prefix
inline constexpr std::string_view kRdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
inline constexpr std::string_view kRdfsComment = "http://www.w3.org/2000/01/rdf-schema#comment";

// True when the IRI begins with the owl:, rdfs:, rdf:, xsd: or xml: namespace (byte-wise, case-sensitive).
bool is_builtin_iri(std::string_view iri);
// The text after the last '#', else after the last '/', else the whole IRI.
std::string_view local_name(std::string_view iri);
// The text up to and including the last '#', else the last '/', else the whole IRI.
std::string_view namespace_of(std::string_view iri);
// An upper-case letter: A to Z, or from U+00C0 up a character that Unicode counts as upper case.
bool is_upper_case_letter(char32_t c);
// '-' and '_' act as blanks; a blank ends a word, an upper-case letter ends a non-empty word and begins the next;
// every word is lower-cased. "hasPartOf" gives has, part, of; "URLPath" gives u, r, l, path.
std::vector<std::string> split_identifier_words(std::string_view text);
// The alphanumeric characters only, each lower-cased: "Has_Part-1" gives "haspart1".
std::string normalize_name(std::string_view text);

// The IRI of an object property expression: its property's, also for ObjectInverseOf.
const owl2::Iri& property_iri(const owl2::ObjectPropertyExpression& property);

// Walks a class expression in order: `on_class` gets the IRI of every named class inside it (through
// intersections, unions, complements and the fillers of object restrictions; none from ObjectOneOf, ObjectHasValue,
// ObjectHasSelf or data restrictions), `on_property` the IRI of the property of every object and data restriction.
template <class OnClass, class OnProperty>
void walk_class_expression(const owl2::ClassExpression& expression, OnClass&& on_class, OnProperty&& on_property) {
  std::visit(
      [&](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        auto walk = [&](const owl2::ClassExpression& inner) { walk_class_expression(inner, on_class, on_property); };
        if constexpr (std::is_same_v<T, owl2::Class>) {
          on_class(e.iri.str());
        } else if constexpr (std::is_same_v<T, owl2::ObjectIntersectionOf> || std::is_same_v<T, owl2::ObjectUnionOf>) {
          for (const auto& operand : e.operands) walk(operand);
        } else if constexpr (std::is_same_v<T, owl2::ObjectComplementOf>) {
          walk(*e.operand);
        } else if constexpr (std::is_same_v<T, owl2::ObjectSomeValuesFrom> ||
                             std::is_same_v<T, owl2::ObjectAllValuesFrom>) {
          on_property(property_iri(e.property).str());
          walk(*e.filler);
        } else if constexpr (std::is_same_v<T, owl2::ObjectMinCardinality> ||
                             std::is_same_v<T, owl2::ObjectMaxCardinality> ||
                             std::is_same_v<T, owl2::ObjectExactCardinality>) {
          on_property(property_iri(e.property).str());
          if (e.filler) walk(**e.filler);
        } else if constexpr (std::is_same_v<T, owl2::ObjectHasValue> || std::is_same_v<T, owl2::ObjectHasSelf>) {
          on_property(property_iri(e.property).str());
        } else if constexpr (std::is_same_v<T, owl2::DataSomeValuesFrom> ||
                             std::is_same_v<T, owl2::DataAllValuesFrom>) {
          for (const auto& p : e.properties) on_property(p.iri.str());
        } else if constexpr (std::is_same_v<T, owl2::DataHasValue> || std::is_same_v<T, owl2::DataMinCardinality> ||
                             std::is_same_v<T, owl2::DataMaxCardinality> ||
                             std::is_same_v<T, owl2::DataExactCardinality>) {
          on_property(e.property.iri.str());
        }
        // ObjectOneOf mentions individuals only.
      },
      expression.v);
}

// The IRIs of the named classes inside a class expression, in order, as walk_class_expression finds them.
// Built-in IRIs and repeats stay.
std::vector<std::string_view> named_classes_of(const owl2::ClassExpression& expression);
void append_named_classes(const owl2::ClassExpression& expression, std::vector<std::string_view>& out);
// named_classes_of of every expression in list order, concatenated, built-in IRIs removed (repeats stay).
std::vector<std::string_view> collect_named_classes(std::span<const owl2::ClassExpression> expressions);

// From the AnnotationAssertions with an IRI subject and a literal value: subject to the lexical texts of its
// rdfs:label values, and subject to those of its rdfs:comment values, in walk order.
struct LabelsAndComments {
  IriListMap labels;
  IriListMap comments;
};
LabelsAndComments collect_labels_and_comments(const owl2::ComponentSet& components);

// Object property to the named classes of its ObjectPropertyDomain axioms, and of its ObjectPropertyRange axioms
// (walk order, built-ins and repeats kept). A property with such an axiom has an entry even when the axiom names no
// class; a property without one has none.
struct PropertyDomainsRanges {
  IriListMap domains;
  IriListMap ranges;
};
PropertyDomainsRanges collect_property_domains_ranges(const owl2::ComponentSet& components);

// A property's domain or range classes as a sorted set without repeats, for comparing lists as sets; nothing when
// the property has no entry in `map`, so that absent never equals present, not even present and empty.
using ClassSet = std::optional<std::vector<std::string_view>>;
ClassSet class_set(const IriListMap& map, std::string_view property);

// The set predicates that the checks filter with.
bool is_undeclared_non_builtin(std::string_view iri, const IriSet& declared);
bool is_in_neither_set(std::string_view iri, const IriSet& first, const IriSet& second);
bool is_in_first_only(std::string_view iri, const IriSet& first, const IriSet& second);

// The members of a set (or the keys of a map) for which `keep` is true, in the container's iteration order.
template <class Container, class Predicate>
std::vector<std::string_view> collect_filtered_iris(const Container& container, Predicate&& keep) {
  std::vector<std::string_view> out;
  for (const auto& member : container) {
    std::string_view iri;
    if constexpr (std::is_convertible_v<decltype(member), std::string_view>)
      iri = member;
    else
      iri = member.first;
    if (keep(iri)) out.push_back(iri);
  }
  return out;
}

// Copies of the texts, for a record's affected elements.
std::vector<std::string> to_strings(std::span<const std::string_view> iris);

}  // namespace tavoro
