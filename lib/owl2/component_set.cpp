/*
 * Brings components to a set form, in which every operand list that stands for a set is sorted and
 * free of duplicates at every depth, so that components equal as sets compare and hash equal. The
 * set operations use that form when inserting and removing. in_set_form and to_set_form recurse
 * through boxes, vectors, optionals, variants and any type with tie(). set_fields names which tied
 * fields are sets. Stamps for every set come from one process-wide counter.
 */
#include "owl2/component_set.hpp"

#include <algorithm>
#include <atomic>
#include <optional>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

namespace owl2 {

std::uint64_t ComponentSet::next_stamp() noexcept {
  static std::atomic<std::uint64_t> last{0};
  // fetch_add hands each caller a distinct value even across threads, and relaxed order suffices
  // because only that distinctness matters; the first stamp given is 1.
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

namespace detail {
std::size_t hash_bytes(const std::string& s) { return hash_iri_text(s); }
}  // namespace detail

// Nested annotations are normalized first, so the sort and unique compare annotations in their
// final form; for example [b, a, b] becomes [a, b].
void normalize_annotations(std::vector<Annotation>& annotations) {
  for (auto& a : annotations) normalize_annotations(a.annotations);
  std::sort(annotations.begin(), annotations.end());
  annotations.erase(std::unique(annotations.begin(), annotations.end()), annotations.end());
}

namespace {

// ---- set form of components -------------------------------------------------------------------------------------

// The operand lists of each type that are sets; the other types have none.
inline auto set_fields(const ObjectIntersectionOf& x) { return std::tie(x.operands); }
inline auto set_fields(const ObjectUnionOf& x) { return std::tie(x.operands); }
inline auto set_fields(const ObjectOneOf& x) { return std::tie(x.individuals); }
inline auto set_fields(const DataIntersectionOf& x) { return std::tie(x.operands); }
inline auto set_fields(const DataUnionOf& x) { return std::tie(x.operands); }
inline auto set_fields(const DataOneOf& x) { return std::tie(x.literals); }
inline auto set_fields(const DatatypeRestriction& x) { return std::tie(x.restrictions); }
inline auto set_fields(const Annotation& x) { return std::tie(x.annotations); }
inline auto set_fields(const EquivalentClasses& x) { return std::tie(x.classes); }
inline auto set_fields(const DisjointClasses& x) { return std::tie(x.classes); }
inline auto set_fields(const DisjointUnion& x) { return std::tie(x.classes); }
inline auto set_fields(const EquivalentObjectProperties& x) { return std::tie(x.properties); }
inline auto set_fields(const DisjointObjectProperties& x) { return std::tie(x.properties); }
inline auto set_fields(const EquivalentDataProperties& x) { return std::tie(x.properties); }
inline auto set_fields(const DisjointDataProperties& x) { return std::tie(x.properties); }
inline auto set_fields(const HasKey& x) { return std::tie(x.object_properties, x.data_properties); }
inline auto set_fields(const SameIndividual& x) { return std::tie(x.individuals); }
inline auto set_fields(const DifferentIndividuals& x) { return std::tie(x.individuals); }
inline auto set_fields(const Rule& x) { return std::tie(x.body, x.head); }
inline auto set_fields(const AnnotatedComponent& x) { return std::tie(x.annotations); }
// Chosen for every type without an overload above, since overload resolution prefers the
// non-template ones; such types have no set fields to check or sort.
template <class T>
std::tuple<> set_fields(const T&) {
  return {};
}

// These traits pick the recursion branch in in_set_form and to_set_form.
template <class T> struct is_box : std::false_type {};
template <class T> struct is_box<Box<T>> : std::true_type {};
template <class T> struct is_vector : std::false_type {};
template <class T> struct is_vector<std::vector<T>> : std::true_type {};
template <class T> struct is_optional : std::false_type {};
template <class T> struct is_optional<std::optional<T>> : std::true_type {};
template <class T> struct is_variant : std::false_type {};
template <class... Ts> struct is_variant<std::variant<Ts...>> : std::true_type {};
template <class T> concept has_tie = requires(const T& x) { x.tie(); };

template <class T>
bool strictly_ascending(const std::vector<T>& v) {
  // Empty and one-element lists pass; an equal adjacent pair fails like a descending one, so
  // duplicates count as out of form.
  return std::adjacent_find(v.begin(), v.end(), [](const T& a, const T& b) { return !(a < b); }) == v.end();
}

template <class T>
void sort_unique(std::vector<T>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

template <class T>
bool in_set_form(const T& x) {
  if constexpr (is_box<T>::value) {
    return in_set_form(*x);
  } else if constexpr (is_vector<T>::value) {
    for (const auto& e : x)
      if (!in_set_form(e)) return false;
    return true;
  } else if constexpr (is_optional<T>::value) {
    return !x || in_set_form(*x);
  } else if constexpr (is_variant<T>::value) {
    return std::visit([](const auto& e) { return in_set_form(e); }, x);
  } else if constexpr (has_tie<T>) {
    // Every field must be in form recursively, and every set field strictly ascending.
    bool fields = std::apply([](const auto&... f) { return (in_set_form(f) && ...); }, x.tie());
    return fields && std::apply([](const auto&... s) { return (strictly_ascending(s) && ...); }, set_fields(x));
  } else {
    return true;
  }
}

template <class T>
void to_set_form(T& x) {
  if constexpr (is_box<T>::value) {
    // A box holds a shared const value, so it is replaced by a normalized copy rather than edited,
    // and only when out of form, so boxes already in form keep their shared block.
    if (!in_set_form(*x)) {
      auto copy = *x;
      to_set_form(copy);
      x = T(std::move(copy));
    }
  } else if constexpr (is_vector<T>::value) {
    for (auto& e : x) to_set_form(e);
  } else if constexpr (is_optional<T>::value) {
    if (x) to_set_form(*x);
  } else if constexpr (is_variant<T>::value) {
    std::visit([](auto& e) { to_set_form(e); }, x);
  } else if constexpr (has_tie<T>) {
    // The fields are reached through tie(), which views them as const; `x` itself is not.
    std::apply([](const auto&... f) { (to_set_form(const_cast<std::remove_cvref_t<decltype(f)>&>(f)), ...); },
               x.tie());
    // Sorting follows the normalization of the fields, so elements are compared in their final
    // form and elements that became equal are dropped by unique.
    std::apply([](const auto&... s) { (sort_unique(const_cast<std::remove_cvref_t<decltype(s)>&>(s)), ...); },
               set_fields(x));
  }
}

}  // namespace

void normalize_component(AnnotatedComponent& component) {
  // The read-only check spares the writing walk and its sorts when the component is already in
  // form.
  if (!in_set_form(component)) to_set_form(component);
}

bool insert_component(ComponentSet& set, AnnotatedComponent c) {
  normalize_component(c);
  // Normalizing first makes components that differ only in set order or duplicates meet as one
  // member; second is false when it was already there.
  return set.insert(std::move(c)).second;
}

bool remove_component(ComponentSet& set, const AnnotatedComponent& c) {
  // An argument already in form is erased as given, without a copy; otherwise a normalized copy is
  // looked up.
  if (in_set_form(c)) return set.erase(c) > 0;
  AnnotatedComponent normal = c;
  to_set_form(normal);
  return set.erase(normal) > 0;
}

ComponentSet clone_component_set(const ComponentSet& set) { return set; }

void clear_component_set(ComponentSet& set) { set.clear(); }

ComponentIndex index_components_by_kind(const ComponentSet& set) {
  ComponentIndex index;
  // Each pointer goes into the group numbered by its component's variant alternative; the pointers
  // stay valid until their members are erased.
  for (const auto& c : set) index.by_kind[c.component.index()].items_.push_back(&c);
  // Sorting pointers moves eight bytes a swap instead of a whole component.
  for (auto& group : index.by_kind)
    std::sort(group.items_.begin(), group.items_.end(), [](const auto* a, const auto* b) { return *a < *b; });
  return index;
}

const OntologyID* find_ontology_id(const ComponentSet& set) {
  // Returns the first OntologyID met in the table's iteration order; when several are present,
  // which one is found follows that order.
  for (const auto& c : set)
    if (const auto* id = std::get_if<OntologyID>(&c.component)) return id;
  return nullptr;
}

}  // namespace owl2
