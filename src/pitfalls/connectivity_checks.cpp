// Checks on how the declared entities hang together: unconnected elements (P04), cycles of told superclasses (P06)
// and a class hierarchy without any disjointness (P10).
#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <variant>

#include "pitfalls/catalogue.hpp"
#include "pitfalls/checks.hpp"
#include "pitfalls/helpers.hpp"
#include "util/strong_components.hpp"

namespace tavoro {

namespace {

// The entities a class expression mentions: its named classes and the property of every restriction inside it.
void note_used(const owl2::ClassExpression& expression, IriSet& classes, IriSet& properties) {
  // Each named class goes to `classes` and each restriction property to `properties`; the sets
  // drop repeats, so an entity mentioned many times counts once.
  walk_class_expression(
      expression, [&](std::string_view iri) { classes.insert(iri); }, [&](std::string_view iri) { properties.insert(iri); });
}

// The told named superclasses that a superclass expression gives: the class itself, or the named conjuncts of an
// intersection, nested intersections included. Restrictions, complements and unions give none.
void append_told_superclasses(const owl2::ClassExpression& expression, std::vector<std::string_view>& out) {
  // A bare named superclass is its own told superclass: SubClassOf(A, B) gives B.
  if (const auto* c = std::get_if<owl2::Class>(&expression.v)) {
    out.push_back(c->iri.str());
  } else if (const auto* both = std::get_if<owl2::ObjectIntersectionOf>(&expression.v)) {
    // Recursion flattens nested intersections: ObjectIntersectionOf(B, ObjectIntersectionOf(C, R))
    // with R a restriction appends B then C; R matches neither branch and adds nothing.
    for (const auto& operand : both->operands) append_told_superclasses(operand, out);
  }
}

// The class graph for P06: one node per class, an edge from a class to each of its told named superclasses.
struct ClassGraph {
  // Node index of each IRI. `names` and `edges` are indexed by the same node number, so all three
  // must grow together.
  IriMap<std::uint32_t> ids;
  std::vector<std::string_view> names;
  std::vector<std::vector<std::uint32_t>> edges;

  std::uint32_t node(std::string_view iri) {
    // A new IRI gets the next free index, names.size(), and its row is appended to `names` and
    // `edges`. A known IRI keeps its first index. Example: A gets 0, B gets 1, and A again returns
    // 0.
    auto [it, inserted] = ids.try_emplace(iri, static_cast<std::uint32_t>(names.size()));
    if (inserted) {
      names.push_back(iri);
      edges.emplace_back();
    }
    return it->second;
  }
};

// The nodes on cycles: the members of every strongly connected component of more than one node.
std::vector<std::uint32_t> nodes_on_cycles(const ClassGraph& graph) {
  // Nodes exist only for classes on some edge, and self-edges are never added
  // (check_hierarchy_cycles skips to == from). A one-node component therefore never holds a cycle.
  const auto parts = strong_components(static_cast<std::uint32_t>(graph.names.size()),
                                       [&](std::uint32_t v) -> const auto& { return graph.edges[v]; });
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto members = parts.component(i);
    if (members.size() > 1) out.insert(out.end(), members.begin(), members.end());  // a lone class is no cycle
  }
  return out;
}

}  // namespace

// A declared, non-built-in class or property is reported when none of the axiom kinds below
// mentions it. An entity used only in annotations or property characteristics still counts as
// unconnected.
std::vector<PitfallRecord> check_unconnected_elements(const owl2::ComponentSet& components) {
  IriSet classes, object_properties, data_properties, used_classes, used_properties;
  // Built-in IRIs never enter the declared sets, so they are never reported.
  auto declare = [](IriSet& set, const owl2::Iri& iri) {
    if (!is_builtin_iri(iri.str())) set.insert(iri.str());
  };
  auto use_property = [&](const owl2::ObjectPropertyExpression& p) { used_properties.insert(property_iri(p).str()); };
  auto use_expression = [&](const owl2::ClassExpression& e) { note_used(e, used_classes, used_properties); };
  for (const auto& annotated : components) {
    std::visit(
        [&](const auto& c) {
          using T = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<T, owl2::DeclareClass>) {
            declare(classes, c.entity.iri);
          } else if constexpr (std::is_same_v<T, owl2::DeclareObjectProperty>) {
            declare(object_properties, c.entity.iri);
          } else if constexpr (std::is_same_v<T, owl2::DeclareDataProperty>) {
            declare(data_properties, c.entity.iri);
          } else if constexpr (std::is_same_v<T, owl2::SubClassOf>) {
            use_expression(c.sub);
            use_expression(c.sup);
          } else if constexpr (std::is_same_v<T, owl2::EquivalentClasses> || std::is_same_v<T, owl2::DisjointClasses>) {
            for (const auto& e : c.classes) use_expression(e);
          } else if constexpr (std::is_same_v<T, owl2::SubObjectPropertyOf>) {
            use_property(c.sup);
            // The members of a property chain do not count.
            if (const auto* sub = std::get_if<owl2::ObjectPropertyExpression>(&c.sub)) use_property(*sub);
          } else if constexpr (std::is_same_v<T, owl2::EquivalentObjectProperties> ||
                               std::is_same_v<T, owl2::DisjointObjectProperties>) {
            for (const auto& p : c.properties) use_property(p);
          } else if constexpr (std::is_same_v<T, owl2::InverseObjectProperties>) {
            use_property(c.first);
            use_property(c.second);
          } else if constexpr (std::is_same_v<T, owl2::ObjectPropertyDomain>) {
            use_property(c.property);
            use_expression(c.domain);
          } else if constexpr (std::is_same_v<T, owl2::ObjectPropertyRange>) {
            use_property(c.property);
            use_expression(c.range);
          } else if constexpr (std::is_same_v<T, owl2::SubDataPropertyOf>) {
            // Object and data properties share one used set. An IRI declared as both kinds is
            // therefore used for both as soon as either kind of use is seen.
            used_properties.insert(c.sub.iri.str());
            used_properties.insert(c.sup.iri.str());
          } else if constexpr (std::is_same_v<T, owl2::EquivalentDataProperties> ||
                               std::is_same_v<T, owl2::DisjointDataProperties>) {
            for (const auto& p : c.properties) used_properties.insert(p.iri.str());
          } else if constexpr (std::is_same_v<T, owl2::DataPropertyDomain>) {
            used_properties.insert(c.property.iri.str());
            use_expression(c.domain);
          } else if constexpr (std::is_same_v<T, owl2::DataPropertyRange>) {
            // A data range names a datatype, not a class, so only the property counts as used
            // here.
            used_properties.insert(c.property.iri.str());
          } else if constexpr (std::is_same_v<T, owl2::ClassAssertion>) {
            use_expression(c.cls);
          } else if constexpr (std::is_same_v<T, owl2::ObjectPropertyAssertion>) {
            use_property(c.property);
          } else if constexpr (std::is_same_v<T, owl2::DataPropertyAssertion>) {
            used_properties.insert(c.property.iri.str());
          }
          // Annotation assertions, DisjointUnion, HasKey, negative assertions and property characteristics connect
          // nothing.
        },
        annotated.component);
  }
  auto unused = [&](const IriSet& declared, const IriSet& used) {
    return collect_filtered_iris(declared, [&](std::string_view iri) { return !used.contains(iri); });
  };
  // The affected list holds unused classes first, then object properties, then data properties.
  auto affected = to_strings(unused(classes, used_classes));
  for (const auto* declared : {&object_properties, &data_properties})
    for (auto iri : unused(*declared, used_properties)) affected.emplace_back(iri);
  // When every declared entity is used, the list is empty and no record is made.
  return record_if_any("P04", std::move(affected));
}

// Only SubClassOf axioms with a named, non-built-in subclass add edges. Example: SubClassOf(A, B)
// and SubClassOf(B, ObjectIntersectionOf(A, C)) give edges A→B, B→A and B→C. The component {A, B}
// is reported; C, alone in its component, is not.
std::vector<PitfallRecord> check_hierarchy_cycles(const owl2::ComponentSet& components) {
  ClassGraph graph;
  std::vector<std::string_view> superclasses;
  for (const auto& annotated : components) {
    const auto* axiom = std::get_if<owl2::SubClassOf>(&annotated.component);
    if (axiom == nullptr) continue;
    const auto* sub = std::get_if<owl2::Class>(&axiom->sub.v);
    // A complex subclass expression gives no edge, so a cycle through it is not found.
    if (sub == nullptr || is_builtin_iri(sub->iri.str())) continue;
    // The buffer is reused across axioms and must be cleared before each axiom's superclasses are
    // appended.
    superclasses.clear();
    append_told_superclasses(axiom->sup, superclasses);
    const auto from = sub->iri.str();
    for (auto to : superclasses) {
      // Dropping the self-edge of SubClassOf(A, A) keeps one-node components free of cycles.
      // Built-in superclasses never become nodes.
      if (to == from || is_builtin_iri(to)) continue;
      // Nodes are created only when an edge is added, so classes with no told named superclass
      // stay out of the graph.
      const auto from_node = graph.node(from);
      const auto to_node = graph.node(to);
      graph.edges[from_node].push_back(to_node);
    }
  }
  std::vector<std::string> affected;
  // Names come out in the order strong_components lists its components.
  for (auto node : nodes_on_cycles(graph)) affected.emplace_back(graph.names[node]);  // each node is in one component
  return record_if_any("P06", std::move(affected));
}

std::vector<PitfallRecord> check_missing_disjointness(const owl2::ComponentSet& components) {
  // This counts declaration components of non-built-in classes, not distinct IRIs.
  std::size_t classes = 0;
  bool any_disjoint = false;
  for (const auto& annotated : components) {
    if (const auto* d = std::get_if<owl2::DeclareClass>(&annotated.component))
      classes += is_builtin_iri(d->entity.iri.str()) ? 0 : 1;
    else if (std::holds_alternative<owl2::DisjointClasses>(annotated.component))
      any_disjoint = true;
  }
  // With fewer than two classes there is nothing to keep apart. A single DisjointClasses axiom
  // anywhere suppresses the record. Example: five classes and one DisjointClasses axiom give none;
  // two classes and no such axiom give one P10 record.
  if (classes < 2 || any_disjoint) return {};
  std::vector<PitfallRecord> out;
  // The record names no affected elements because the pitfall concerns the hierarchy as a whole.
  out.push_back(make_record("P10", {}));
  return out;
}

}  // namespace tavoro
