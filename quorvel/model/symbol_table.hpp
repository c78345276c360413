// SymbolTable: interns terms, roles (object property IRIs) and individual IRIs, naming each by a dense 32-bit id.
// The three id spaces are separate: role 0, individual 0 and term 0 are unrelated.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/model/flat_table.hpp"
#include "quorvel/model/id_tuples.hpp"
#include "quorvel/model/intern_table.hpp"
#include "quorvel/model/term.hpp"

namespace quorvel {

inline constexpr std::string_view owl_thing_iri = "http://www.w3.org/2002/07/owl#Thing";
inline constexpr std::string_view owl_nothing_iri = "http://www.w3.org/2002/07/owl#Nothing";
// Every table holds owl:Thing as term 0 and owl:Nothing as term 1.
inline constexpr std::uint32_t top_id = 0;
inline constexpr std::uint32_t bottom_id = 1;

struct TextHash {
  std::uint64_t operator()(std::string_view s) const {
    Hasher h;
    h.bytes(s);
    return h.finish();
  }
};
struct TermHash {
  std::uint64_t operator()(const ConceptTerm& t) const { return hash_term(t); }
  std::uint64_t operator()(const NamedClassKey& k) const { return hash_named_class(k.text); }
};

// Each field is a vector (value by id) together with its exact inverse (id by value). A copy is a separate value:
// interning into a copy never changes the table it came from.
struct SymbolTable {
  InternTable<std::string, TextHash> roles;
  InternTable<std::string, TextHash> individuals;
  InternTable<ConceptTerm, TermHash> terms;
};

// A table holding owl:Thing (term 0) and owl:Nothing (term 1), no roles and no individuals.
SymbolTable new_symbol_table();
SymbolTable copy_symbol_table(const SymbolTable& table);

std::uint32_t intern_term(SymbolTable& table, ConceptTerm term);
// intern_term of NamedClass{iri}, without copying the text when the class is already there.
std::uint32_t intern_named_class(SymbolTable& table, std::string_view iri);
std::uint32_t intern_role(SymbolTable& table, std::string_view iri);
std::uint32_t intern_individual(SymbolTable& table, std::string_view iri);

// Pure look-ups; they never add anything.
std::optional<std::uint32_t> find_term_id(const SymbolTable& table, const ConceptTerm& term);
// find_term_id of NamedClass{iri}, without building the term.
std::optional<std::uint32_t> find_named_class(const SymbolTable& table, std::string_view iri);
std::optional<std::uint32_t> find_role_id(const SymbolTable& table, std::string_view iri);
std::optional<std::uint32_t> find_individual_id(const SymbolTable& table, std::string_view iri);

// The value stored under an id. The id must come from this table (or the one it was copied from); an id out of range
// is an internal fault and aborts.
const ConceptTerm& term_by_id(const SymbolTable& table, std::uint32_t id);
const std::string& role_by_id(const SymbolTable& table, std::uint32_t id);
const std::string& individual_by_id(const SymbolTable& table, std::uint32_t id);

// The term with all its subterms (through fillers, operands and members, not roles).
// One step of a walk over subterms: pushes the direct subterms of `t` (filler, operands, members) onto `stack`.
void push_direct_subterms(const ConceptTerm& t, std::vector<std::uint32_t>& stack);
// The role that `t` itself names: a SomeValues' or a HasSelf's.
std::optional<std::uint32_t> direct_role(const ConceptTerm& t);

IdSet subterms_of(const SymbolTable& table, std::uint32_t term);
// A flag per term id: set for every subterm of either side of any of the pairs. Each shared term is visited once.
std::vector<std::uint8_t> subterms_of_pairs(const SymbolTable& table, const PairSet& pairs);
// Every role used anywhere inside the term.
IdSet roles_of(const SymbolTable& table, std::uint32_t term);

}  // namespace quorvel
