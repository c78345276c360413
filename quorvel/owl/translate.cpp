/*
 * Translates OWL components into told facts over SymbolTable ids: subclass pairs, sub-role pairs
 * and two-role chains. to_term maps a class expression to a term id, or to nullopt for a form it
 * does not cover, and an axiom that needs an untranslatable part is dropped. Translator visits one
 * component at a time and appends to a single AxiomSets. translate_component uses a fresh
 * Translator with no class cache, while translate_component_set runs one Translator over a whole
 * set with a new table and a ClassIds cache. Interning is a side effect, so parts of a dropped
 * axiom may still be left in the table.
 */
#include "quorvel/owl/translate.hpp"

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>

namespace quorvel {
namespace {

using owl2::ObjectPropertyExpression;

const owl2::ObjectProperty* named_property(const ObjectPropertyExpression& p) {
  return std::get_if<owl2::ObjectProperty>(&p);
}
const owl2::NamedIndividual* named_individual(const owl2::Individual& i) {
  return std::get_if<owl2::NamedIndividual>(&i);
}

// Class ids by IRI object, for one translation: the reader shares one allocation per distinct IRI, so a repeated
// class is found by the address of its text instead of by hashing and comparing the text again. Look-ups only;
// the ids are those that intern_named_class gives.
class ClassIds {
 public:
  std::uint32_t of(const owl2::Iri& iri, SymbolTable& table) {
    // try_emplace stores a placeholder 0 and reports whether the key is new, so each distinct text
    // object costs one intern. Two text objects with equal contents get separate entries, but
    // intern_named_class gives both the same id.
    const auto [it, added] = ids_.try_emplace(&iri.text(), 0);
    if (added) it->second = intern_named_class(table, iri.str());
    return it->second;
  }

 private:
  boost::unordered_flat_map<const std::string*, std::uint32_t> ids_;
};

std::optional<std::uint32_t> to_term(const owl2::ClassExpression& expression, SymbolTable& table, ClassIds* ids);

std::optional<std::uint32_t> intersection_term(const std::vector<owl2::ClassExpression>& operands, SymbolTable& table,
                                               ClassIds* class_ids) {
  // Operands are sorted by the owl2 ordering so that the same operands in any order fold to the
  // same term. stable_sort keeps equal operands in their input order.
  std::vector<const owl2::ClassExpression*> sorted;
  sorted.reserve(operands.size());
  for (const auto& op : operands) sorted.push_back(&op);
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return *a < *b; });
  std::vector<std::uint32_t> ids;
  ids.reserve(sorted.size());
  for (const auto* op : sorted) {
    auto id = to_term(*op, table, class_ids);
    // A single untranslatable operand makes the whole intersection untranslatable.
    if (!id) return std::nullopt;
    ids.push_back(*id);
  }
  // For example, ids [a, b, c] give Intersection{b, a} = x and then Intersection{c, x}.
  return fold_intersection(ids, table);
}

// Appends the translation of each component to one running set of facts.
class Translator {
 public:
  Translator(SymbolTable& table, AxiomSets& out, ClassIds* class_ids = nullptr)
      : table_(table), out_(out), class_ids_(class_ids) {}

  // Every declared class and every declared individual's singleton gets a pair below owl:Thing, so
  // it appears in the facts even when no other axiom uses it.
  void operator()(const owl2::DeclareClass& d) { subclass(class_term(d.entity), top_id); }
  void operator()(const owl2::DeclareNamedIndividual& d) { subclass(singleton(d.entity), top_id); }

  void operator()(const owl2::SubClassOf& a) {
    auto sub = term_of(a.sub);
    auto sup = term_of(a.sup);
    if (sub && sup) subclass(*sub, *sup);
  }

  void operator()(const owl2::EquivalentClasses& a) {
    // Untranslatable members are dropped, and the remaining ones are still made pairwise
    // equivalent.
    const auto ids = translatable(a.classes);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      for (std::size_t j = i + 1; j < ids.size(); ++j) {
        // No pair is recorded with owl:Nothing as the subclass. For example, EquivalentClasses(A,
        // Nothing) yields only A ⊑ Nothing.
        if (ids[i] != bottom_id) subclass(ids[i], ids[j]);
        if (ids[j] != bottom_id) subclass(ids[j], ids[i]);
      }
    }
  }

  void operator()(const owl2::DisjointClasses& a) { disjoint(a.classes); }

  void operator()(const owl2::DisjointUnion& a) {
    // The equivalence with the union is untranslatable; it still interns the class, as any equivalence does.
    class_term(a.cls);
    disjoint(a.classes);
  }

  void operator()(const owl2::SubObjectPropertyOf& a) {
    // The sub side is either one property expression or a chain; a chain goes through the
    // fresh-role splitting in `chain`.
    if (const auto* sub = std::get_if<ObjectPropertyExpression>(&a.sub)) {
      subrole(*sub, a.sup);
    } else {
      chain(std::get<owl2::ObjectPropertyChain>(a.sub).properties, a.sup);
    }
  }

  void operator()(const owl2::EquivalentObjectProperties& a) {
    for (std::size_t i = 0; i < a.properties.size(); ++i) {
      for (std::size_t j = i + 1; j < a.properties.size(); ++j) {
        subrole(a.properties[i], a.properties[j]);
        subrole(a.properties[j], a.properties[i]);
      }
    }
  }

  void operator()(const owl2::ObjectPropertyDomain& a) {
    const auto* p = named_property(a.property);
    // A domain on an inverse property is dropped. A named one becomes ∃role.⊤ ⊑ domain.
    if (p == nullptr) return;
    const std::uint32_t role = intern_role(table_, p->iri.str());
    auto domain = term_of(a.domain);
    if (!domain) return;
    subclass(intern_term(table_, SomeValues{role, top_id}), *domain);
  }

  void operator()(const owl2::TransitiveObjectProperty& a) {
    // Transitivity is recorded as the chain p ∘ p ⊑ p. An inverse property is dropped by chain's
    // named-property checks.
    const ObjectPropertyExpression p = a.property;
    chain(std::vector<ObjectPropertyExpression>{p, p}, p);
  }

  void operator()(const owl2::ClassAssertion& a) {
    const auto* i = named_individual(a.individual);
    // An assertion about an anonymous individual is dropped. A named one becomes {i} ⊑ C.
    if (i == nullptr) return;
    const std::uint32_t ind = singleton(*i);
    if (auto cls = term_of(a.cls)) subclass(ind, *cls);
  }

  void operator()(const owl2::ObjectPropertyAssertion& a) {
    const auto* from = named_individual(a.from);
    const auto* to = named_individual(a.to);
    if (from == nullptr || to == nullptr) return;
    if (const auto* p = named_property(a.property)) {
      assertion(*p, *from, *to);
    } else {
      // For the ObjectInverseOf alternative, the individuals are swapped, so the fact is recorded
      // as property(to, from).
      assertion(std::get<owl2::ObjectInverseOf>(a.property).property, *to, *from);
    }
  }

  // Every other component kind contributes nothing.
  template <class Other>
  void operator()(const Other&) {}

 private:
  std::uint32_t class_term(const owl2::Class& c) {
    return class_ids_ != nullptr ? class_ids_->of(c.iri, table_) : intern_named_class(table_, c.iri.str());
  }
  std::uint32_t singleton(const owl2::NamedIndividual& i) {
    return intern_term(table_, Singleton{intern_individual(table_, i.iri.str())});
  }

  // A pair that is already present is not added again.
  void subclass(std::uint32_t sub, std::uint32_t sup) { out_.subclass_pairs.insert({sub, sup}); }

  std::vector<std::uint32_t> translatable(const std::vector<owl2::ClassExpression>& classes) {
    std::vector<std::uint32_t> ids;
    for (const auto& c : classes) {
      if (auto id = term_of(c)) ids.push_back(*id);
    }
    return ids;
  }

  void disjoint(const std::vector<owl2::ClassExpression>& classes) {
    const auto ids = translatable(classes);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      for (std::size_t j = i + 1; j < ids.size(); ++j) {
        // Each pair of translatable classes adds (ids[i] ⊓ ids[j]) ⊑ owl:Nothing. The operand
        // order follows the axiom's list, so DisjointClasses(A, B) and DisjointClasses(B, A)
        // intern different intersection terms.
        subclass(intern_term(table_, Intersection{ids[i], ids[j]}), bottom_id);
      }
    }
  }

  void subrole(const ObjectPropertyExpression& sub, const ObjectPropertyExpression& sup) {
    const auto* p = named_property(sub);
    const auto* q = named_property(sup);
    // The axiom is dropped if either side is an inverse. The sub role is interned before the super
    // role, which fixes the order in which new role ids are given.
    if (p == nullptr || q == nullptr) return;
    const std::uint32_t pid = intern_role(table_, p->iri.str());
    out_.subrole_pairs.insert({pid, intern_role(table_, q->iri.str())});
  }

  // P1 ∘ … ∘ Pn ⊑ Q: a prefix of two roles at a time is replaced by a fresh role until two remain.
  void chain(const std::vector<ObjectPropertyExpression>& properties, const ObjectPropertyExpression& sup) {
    const auto* q = named_property(sup);
    // Before anything is interned, the whole axiom is dropped when the super role or any chain
    // member is not a named property, or when the chain is empty.
    if (q == nullptr || properties.empty()) return;
    for (const auto& p : properties) {
      if (named_property(p) == nullptr) return;
    }
    // A one-role chain is just a sub-role pair.
    if (properties.size() == 1) {
      subrole(properties[0], sup);
      return;
    }
    // The text is copied because first_text is replaced by each fresh role's text.
    std::string first_text = named_property(properties[0])->iri.text();
    std::uint32_t first = intern_role(table_, first_text);
    for (std::size_t i = 1; i + 1 < properties.size(); ++i) {
      const std::string& next_text = named_property(properties[i])->iri.text();
      const std::uint32_t next = intern_role(table_, next_text);
      std::string fresh_text;
      fresh_text.reserve(composition_role_prefix.size() + first_text.size() + 1 + next_text.size());
      // For example, P1 ∘ P2 ∘ P3 ⊑ Q adds (P1, P2, F) with F named prefix + "P1:P2", and then the
      // final (F, P3, Q). Because a fresh role's name comes from its parts' texts, chains sharing
      // a prefix reuse the same fresh role.
      fresh_text.append(composition_role_prefix).append(first_text).append(":").append(next_text);
      const std::uint32_t fresh = intern_role(table_, fresh_text);
      out_.role_chains.insert({first, next, fresh});
      first_text = std::move(fresh_text);
      first = fresh;
    }
    const std::uint32_t last = intern_role(table_, named_property(properties.back())->iri.str());
    out_.role_chains.insert({first, last, intern_role(table_, q->iri.str())});
  }

  void assertion(const owl2::ObjectProperty& p, const owl2::NamedIndividual& from, const owl2::NamedIndividual& to) {
    // Records a ⊑ ∃role.{b}. The interns run in the order from-singleton, role, to-singleton.
    const std::uint32_t a = singleton(from);
    const std::uint32_t role = intern_role(table_, p.iri.str());
    const std::uint32_t b = singleton(to);
    subclass(a, intern_term(table_, SomeValues{role, b}));
  }

  std::optional<std::uint32_t> term_of(const owl2::ClassExpression& e) { return to_term(e, table_, class_ids_); }

  SymbolTable& table_;
  AxiomSets& out_;
  ClassIds* class_ids_;
};

std::optional<std::uint32_t> to_term(const owl2::ClassExpression& expression, SymbolTable& table, ClassIds* ids) {
  return std::visit(
      [&](const auto& e) -> std::optional<std::uint32_t> {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, owl2::Class>) {
          // The cached and uncached paths give the same id; the cache only skips rehashing a
          // repeated IRI.
          return ids != nullptr ? ids->of(e.iri, table) : intern_named_class(table, e.iri.str());
        } else if constexpr (std::is_same_v<T, owl2::ObjectIntersectionOf>) {
          return intersection_term(e.operands, table, ids);
        } else if constexpr (std::is_same_v<T, owl2::ObjectComplementOf>) {
          auto operand = to_term(*e.operand, table, ids);
          if (!operand) return std::nullopt;
          return intern_term(table, Negation{*operand});
        } else if constexpr (std::is_same_v<T, owl2::ObjectSomeValuesFrom>) {
          const auto* p = named_property(e.property);
          if (p == nullptr) return std::nullopt;
          const std::uint32_t role = intern_role(table, p->iri.str());
          auto filler = to_term(*e.filler, table, ids);
          if (!filler) return std::nullopt;
          return intern_term(table, SomeValues{role, *filler});
        } else {
          // Union, universal, cardinality and every other expression kind are untranslatable here.
          return std::nullopt;
        }
      },
      expression.v);
}

}  // namespace

std::optional<std::uint32_t> class_expression_to_term(const owl2::ClassExpression& expression, SymbolTable& table) {
  return to_term(expression, table, nullptr);
}

std::optional<std::uint32_t> fold_intersection(std::span<const std::uint32_t> ids, SymbolTable& table) {
  // An empty list has no term. A single id is returned unchanged, with no Intersection interned.
  if (ids.empty()) return std::nullopt;
  std::uint32_t acc = ids[0];
  for (std::size_t i = 1; i < ids.size(); ++i) acc = intern_term(table, Intersection{ids[i], acc});
  return acc;
}

AxiomSets translate_component(const owl2::Component& component, SymbolTable& table) {
  AxiomSets out;
  // A fresh Translator has no ClassIds, so each class IRI is looked up by its text.
  std::visit(Translator{table, out}, component);
  return out;
}

TranslatedAxioms translate_component_set(const owl2::ComponentSet& components) {
  SymbolTable table = new_symbol_table();
  AxiomSets sets;
  ClassIds class_ids;
  Translator translator{table, sets, &class_ids};
  // One Translator, and with it one ClassIds cache, serves every component, and annotations are
  // ignored. The sets are then moved into the result along with the table.
  for (const auto& annotated : components) std::visit(translator, annotated.component);
  return TranslatedAxioms{std::move(table), std::move(sets.subclass_pairs), std::move(sets.subrole_pairs),
                          std::move(sets.role_chains)};
}

AxiomSets single_subsumption(std::uint32_t sub, std::uint32_t super) {
  AxiomSets out;
  out.subclass_pairs.insert({sub, super});
  return out;
}

AxiomSets no_axioms() { return {}; }

AxiomSets merge_axioms(AxiomSets a, const AxiomSets& b) {
  // b's facts are inserted into a, which is taken by value, and duplicates are dropped by the
  // sets.
  for (const auto& p : b.subclass_pairs) a.subclass_pairs.insert(p);
  for (const auto& p : b.subrole_pairs) a.subrole_pairs.insert(p);
  for (const auto& c : b.role_chains) a.role_chains.insert(c);
  return a;
}

}  // namespace quorvel
