/*
 * Implements the SymbolTable functions. Construction seeds owl:Thing and owl:Nothing so that they
 * take term ids 0 and 1, interning and look-ups forward to the three InternTables, and the walks
 * follow a term's parts by id. push_direct_subterms is the single step shared by all the walks.
 * Each walk marks an id before expanding it, so a term reached along several paths is expanded
 * once.
 */
#include "quorvel/model/symbol_table.hpp"

#include <vector>

namespace quorvel {

// The order of these two interns is what makes top_id 0 and bottom_id 1; an existing table always
// gets them first because it starts empty.
SymbolTable new_symbol_table() {
  SymbolTable table;
  intern_term(table, NamedClass{std::string(owl_thing_iri)});
  intern_term(table, NamedClass{std::string(owl_nothing_iri)});
  return table;
}

// The defaulted copy copies each InternTable's vectors, so interning into the result leaves
// `table` as it was.
SymbolTable copy_symbol_table(const SymbolTable& table) { return table; }

std::uint32_t intern_term(SymbolTable& table, ConceptTerm term) { return table.terms.intern(std::move(term)); }
std::uint32_t intern_named_class(SymbolTable& table, std::string_view iri) {
  // NamedClassKey hashes through hash_named_class to the same value as the full term, so a class
  // that is already present is found without allocating a string; only a miss builds the
  // NamedClass.
  if (auto id = table.terms.find(NamedClassKey{iri})) return *id;
  return intern_term(table, NamedClass{std::string(iri)});
}
std::uint32_t intern_role(SymbolTable& table, std::string_view iri) { return table.roles.intern(iri); }
std::uint32_t intern_individual(SymbolTable& table, std::string_view iri) { return table.individuals.intern(iri); }

std::optional<std::uint32_t> find_term_id(const SymbolTable& table, const ConceptTerm& term) {
  return table.terms.find(term);
}
std::optional<std::uint32_t> find_named_class(const SymbolTable& table, std::string_view iri) {
  return table.terms.find(NamedClassKey{iri});
}
std::optional<std::uint32_t> find_role_id(const SymbolTable& table, std::string_view iri) {
  return table.roles.find(iri);
}
std::optional<std::uint32_t> find_individual_id(const SymbolTable& table, std::string_view iri) {
  return table.individuals.find(iri);
}

const ConceptTerm& term_by_id(const SymbolTable& table, std::uint32_t id) { return table.terms.at(id); }
const std::string& role_by_id(const SymbolTable& table, std::uint32_t id) { return table.roles.at(id); }
const std::string& individual_by_id(const SymbolTable& table, std::uint32_t id) { return table.individuals.at(id); }

// Only variants holding term ids push anything. NamedClass, Singleton and HasSelf are leaves here,
// and a SomeValues' role is a role id, not a term id, so only its filler is pushed.
void push_direct_subterms(const ConceptTerm& t, std::vector<std::uint32_t>& stack) {
  if (const auto* s = std::get_if<SomeValues>(&t)) {
    stack.push_back(s->filler);
  } else if (const auto* i = std::get_if<Intersection>(&t)) {
    stack.push_back(i->left);
    stack.push_back(i->right);
  } else if (const auto* n = std::get_if<Negation>(&t)) {
    stack.push_back(n->operand);
  } else if (const auto* u = std::get_if<UnionSet>(&t)) {
    for (std::uint32_t m : u->members) stack.push_back(m);
  }
}

std::optional<std::uint32_t> direct_role(const ConceptTerm& t) {
  if (const auto* s = std::get_if<SomeValues>(&t)) return s->role;
  if (const auto* h = std::get_if<HasSelf>(&t)) return h->role;
  return std::nullopt;
}

// Both walks use an explicit stack, so a deeply nested term costs heap, not call depth.
IdSet subterms_of(const SymbolTable& table, std::uint32_t term) {
  IdSet out;
  std::vector<std::uint32_t> stack{term};
  while (!stack.empty()) {
    const std::uint32_t id = stack.back();
    stack.pop_back();
    // insert reports false for an id already in the set, so a subterm shared by several parents is
    // expanded only once.
    if (!out.insert(id)) continue;
    push_direct_subterms(term_by_id(table, id), stack);
  }
  return out;
}

std::vector<std::uint8_t> subterms_of_pairs(const SymbolTable& table, const PairSet& pairs) {
  // One flag per term that exists now, indexed by term id; the stack is reused and is empty again
  // after each pair.
  std::vector<std::uint8_t> in(table.terms.size(), 0);
  std::vector<std::uint32_t> stack;
  for (const auto& p : pairs) {
    stack.push_back(p.sub);
    stack.push_back(p.super);
    while (!stack.empty()) {
      const std::uint32_t id = stack.back();
      stack.pop_back();
      // The flags persist across pairs, so a subterm shared by two pairs is expanded only on its
      // first visit.
      if (in[id] != 0) continue;
      in[id] = 1;
      push_direct_subterms(term_by_id(table, id), stack);
    }
  }
  return in;
}

IdSet roles_of(const SymbolTable& table, std::uint32_t term) {
  IdSet out;
  // Visited terms and collected roles need separate sets because term ids and role ids are
  // separate number spaces.
  IdSet seen;
  std::vector<std::uint32_t> stack{term};
  while (!stack.empty()) {
    const std::uint32_t id = stack.back();
    stack.pop_back();
    if (!seen.insert(id)) continue;
    const ConceptTerm& t = term_by_id(table, id);
    // The term's own role is taken before its parts are pushed. For example, ∃r.(∃s.A) yields r on
    // this pass and s when the filler is popped.
    if (auto role = direct_role(t)) out.insert(*role);
    push_direct_subterms(t, stack);
  }
  return out;
}

}  // namespace quorvel
