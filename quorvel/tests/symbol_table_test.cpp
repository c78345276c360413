/*
 * Checks the symbol table. A new table holds owl:Thing and owl:Nothing. Interning by value returns
 * existing ids and gives new terms the next id. The find functions never add entries, and a copy
 * is independent of its source. The tests also cover round trips over many terms, the collection
 * of subterms and roles, and the fixed hash rule.
 */
#include "quorvel/model/symbol_table.hpp"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

ConceptTerm named(std::string_view iri) { return NamedClass{std::string(iri)}; }

TEST(SymbolTable, NewTableHoldsThingAndNothing) {
  SymbolTable t = new_symbol_table();
  ASSERT_EQ(t.terms.size(), 2u);
  EXPECT_EQ(t.roles.size(), 0u);
  EXPECT_EQ(t.individuals.size(), 0u);
  // top_id and bottom_id name the two seeded terms, with the full OWL IRIs as their text.
  EXPECT_EQ(std::get<NamedClass>(term_by_id(t, top_id)).text, "http://www.w3.org/2002/07/owl#Thing");
  EXPECT_EQ(std::get<NamedClass>(term_by_id(t, bottom_id)).text, "http://www.w3.org/2002/07/owl#Nothing");
  // Interning those IRIs again returns the seeded ids and leaves the size at 2.
  EXPECT_EQ(intern_term(t, named(owl_thing_iri)), top_id);
  EXPECT_EQ(intern_term(t, named(owl_nothing_iri)), bottom_id);
  EXPECT_EQ(t.terms.size(), 2u);
}

TEST(SymbolTable, InterningIsByValue) {
  SymbolTable t = new_symbol_table();
  const auto a = intern_term(t, named("http://t/A"));
  const auto b = intern_term(t, named("http://t/B"));
  // New ids follow the two seeded terms, so A gets 2 and B gets 3.
  EXPECT_EQ(a, 2u);
  EXPECT_EQ(b, 3u);
  EXPECT_EQ(intern_term(t, named("http://t/A")), a);
  EXPECT_EQ(t.terms.size(), 4u);

  // The operand order is part of an intersection; a prefixed name is not its expansion.
  const auto ab = intern_term(t, Intersection{a, b});
  const auto ba = intern_term(t, Intersection{b, a});
  EXPECT_NE(ab, ba);
  // IRIs are compared as raw text, so "t:A" is a new term.
  EXPECT_NE(intern_term(t, named("t:A")), a);
  EXPECT_EQ(intern_named_class(t, "http://t/B"), b);
  const std::uint32_t count = t.terms.size();
  // A new class takes the next id, which equals the term count before the call.
  EXPECT_EQ(intern_named_class(t, "http://t/New"), count);

  // Union members compare as sets.
  const auto u1 = intern_term(t, UnionSet{IdSet{a, b}});
  const auto u2 = intern_term(t, UnionSet{IdSet{b, a}});
  EXPECT_EQ(u1, u2);

  // Separate id spaces: role 0 and individual 0 exist beside term 0.
  EXPECT_EQ(intern_role(t, "http://t/r"), 0u);
  EXPECT_EQ(intern_individual(t, "http://t/i"), 0u);
  EXPECT_EQ(intern_role(t, "http://t/r"), 0u);
  const std::uint32_t before = t.terms.size();
  // SomeValues{0, 0} pairs role 0 with term 0; it is new, so it takes the next term id.
  EXPECT_EQ(intern_term(t, SomeValues{0, 0}), before);
  EXPECT_EQ(intern_term(t, Singleton{0}), before + 1);
  // HasSelf and Negation are different variants, so the same operand 0 still gives two terms.
  EXPECT_NE(intern_term(t, HasSelf{0}), intern_term(t, Negation{0}));
}

TEST(SymbolTable, FindNeverAdds) {
  SymbolTable t = new_symbol_table();
  intern_term(t, named("http://t/A"));
  EXPECT_EQ(find_term_id(t, named("http://t/A")), 2u);
  EXPECT_EQ(find_term_id(t, named("http://t/Missing")), std::nullopt);
  EXPECT_EQ(find_named_class(t, "http://t/A"), 2u);
  EXPECT_EQ(find_named_class(t, "http://t/Missing"), std::nullopt);
  // The intersection of A and term 0 was never interned, so the look-up returns nothing and adds
  // nothing.
  EXPECT_EQ(find_term_id(t, Intersection{2, 0}), std::nullopt);
  EXPECT_EQ(find_role_id(t, "http://t/r"), std::nullopt);
  EXPECT_EQ(t.terms.size(), 3u);
  EXPECT_EQ(t.roles.size(), 0u);
}

TEST(SymbolTable, CopyIsIndependent) {
  SymbolTable t = new_symbol_table();
  intern_term(t, named("http://t/A"));
  // The copy takes its own storage: terms and roles added to it stay out of t.
  SymbolTable copy = copy_symbol_table(t);
  intern_term(copy, named("http://t/B"));
  intern_role(copy, "http://t/r");
  EXPECT_EQ(t.terms.size(), 3u);
  EXPECT_EQ(t.roles.size(), 0u);
  EXPECT_EQ(find_term_id(t, named("http://t/B")), std::nullopt);
  EXPECT_EQ(find_term_id(copy, named("http://t/A")), 2u);
  EXPECT_EQ(find_term_id(copy, named("http://t/B")), 3u);
}

// Many terms, to cover the inverse map through its growth.
TEST(SymbolTable, ManyTermsRoundTrip) {
  SymbolTable t = new_symbol_table();
  // 20000 named classes take ids 2 to 20001. The 2858 existentials (i = 0, 7, …, 19999) come after
  // them.
  for (int i = 0; i < 20000; ++i) intern_term(t, named("http://t/C" + std::to_string(i)));
  for (std::uint32_t i = 0; i < 20000; i += 7) intern_term(t, SomeValues{i % 13, i + 2});
  for (int i = 0; i < 20000; ++i) {
    // Class Ci must still be found at id i + 2 after the table has grown.
    ASSERT_EQ(find_term_id(t, named("http://t/C" + std::to_string(i))), std::uint32_t(i + 2));
  }
  // Every stored term, seeded, named or existential, maps back to its own id.
  for (std::uint32_t id = 0; id < t.terms.size(); ++id) ASSERT_EQ(find_term_id(t, term_by_id(t, id)), id);
}

TEST(SymbolTable, SubtermsAndRoles) {
  SymbolTable t = new_symbol_table();
  const auto a = intern_term(t, named("http://t/A"));
  const auto b = intern_term(t, named("http://t/B"));
  const auto r = intern_role(t, "http://t/r");
  const auto s = intern_role(t, "http://t/s");
  const auto ab = intern_term(t, Intersection{a, b});
  const auto e = intern_term(t, SomeValues{r, ab});
  // subterms_of includes the term itself and every nested class term; roles_of collects only role
  // ids.
  EXPECT_EQ(subterms_of(t, e), (IdSet{e, ab, a, b}));
  EXPECT_EQ(roles_of(t, e), (IdSet{r}));

  const auto self = intern_term(t, HasSelf{s});
  const auto neg = intern_term(t, Negation{self});
  const auto u = intern_term(t, UnionSet{IdSet{e, neg}});
  // Subterms are collected through the union, the negation and the HasSelf.
  EXPECT_EQ(subterms_of(t, u), (IdSet{u, e, ab, a, b, neg, self}));
  EXPECT_EQ(roles_of(t, u), (IdSet{r, s}));
  // HasSelf holds only a role, so its one subterm is itself.
  EXPECT_EQ(subterms_of(t, self), (IdSet{self}));
  EXPECT_TRUE(roles_of(t, a).empty());
}

// The hash is part of the reasoner's contract: fixed constants, no seed.
TEST(SymbolTable, HashFollowsTheFixedWordRule) {
  constexpr std::uint64_t k = 0xf1357aea2e62a9c5ULL;
  auto rotl26 = [](std::uint64_t x) { return (x << 26) | (x >> 38); };
  // Hashing zero gives zero, and hashing one gives the rotated constant, consistent with rotl26(w
  // * k).
  EXPECT_EQ(hash_word(0), 0u);
  EXPECT_EQ(hash_word(1), rotl26(k));
  // Intersection(2, 3): variant 2, then left, then right.
  const std::uint64_t h = ((((0 + 2) * k) + 2) * k + 3) * k;
  EXPECT_EQ(hash_term(Intersection{2, 3}), rotl26(h));
  EXPECT_NE(hash_term(Intersection{2, 3}), hash_term(Intersection{3, 2}));
  // The embedded NUL byte is hashed, so strings that differ only after it get different hashes.
  EXPECT_NE(hash_term(NamedClass{"a"}), hash_term(NamedClass{std::string("a\0", 2)}));
  // The look-up key for class IRIs hashes like the term it finds.
  EXPECT_EQ(hash_named_class("http://t/A"), hash_term(NamedClass{"http://t/A"}));
}

}  // namespace
}  // namespace quorvel
