/*
 * Checks that build_role_tables closes the told role hierarchy and fills the chain table. Each
 * case parses a mini ontology, translates it, builds the tables and turns them into text lines.
 * The lines are compared with the expected ones in any order. A super_roles line lists a role and
 * all of its super roles, itself included. A composition line lists one role pair and one super
 * role kept for that chain. A separate test calls role_closure directly on a hand-built told map,
 * so the walk can be checked without any ontology.
 */
#include "quorvel/reasoner/role_tables.hpp"

#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mini_syntax.hpp"
#include "quorvel/reasoner/saturation.hpp"

namespace quorvel {
namespace {

using ::testing::UnorderedElementsAreArray;

std::string name(const SymbolTable& t, std::uint32_t r) {
  std::string_view s = role_by_id(t, r);
  if (s.starts_with(testing::test_ns)) s.remove_prefix(testing::test_ns.size());
  return std::string(s);
}

// "r: r s" for each super_roles entry, "p o q -> s" for each composition.
std::vector<std::string> super_role_lines(const RoleTables& tables, const SymbolTable& t) {
  std::vector<std::string> out;
  for (const auto& [r, supers] : tables.super_roles) {
    std::vector<std::string> names;
    for (std::uint32_t s : supers) names.push_back(name(t, s));
    // Sorting inside a line makes the text independent of IdSet iteration order. For example, the
    // cycle case gives "r: r s" whatever order the set holds r and s in.
    std::sort(names.begin(), names.end());
    std::string line = name(t, r) + ":";
    for (const auto& n : names) line += " " + n;
    out.push_back(line);
  }
  return out;
}
std::vector<std::string> composition_lines(const RoleTables& tables, const SymbolTable& t) {
  std::vector<std::string> out;
  // Each (p, q) pair comes with its span of kept super roles, and one line is written per super.
  // So a pair that keeps two unrelated supers, as in unrelated_supers_both_kept, yields two lines.
  tables.role_compositions.for_each([&](std::uint32_t p, std::uint32_t q, std::span<const std::uint32_t> supers) {
    for (std::uint32_t s : supers) out.push_back(name(t, p) + " o " + name(t, q) + " -> " + name(t, s));
  });
  return out;
}

struct RoleCase {
  const char* name;
  const char* ontology;
  std::vector<std::string> super_roles;
  std::vector<std::string> compositions;
};
// Names the case in test output (and keeps the registered test names stable).
void PrintTo(const RoleCase& c, std::ostream* os) { *os << c.name; }


class RoleTablesOf : public ::testing::TestWithParam<RoleCase> {};

// Pipeline per case: parse the text, translate it to axioms with a symbol table, build the tables,
// then render them through that same table so ids turn back into names.
TEST_P(RoleTablesOf, Ontology) {
  const auto& c = GetParam();
  owl2::IriCache cache;
  const auto ax = translate_component_set(testing::parse_mini(c.ontology, cache));
  const auto tables = build_role_tables(ax);
  // The ontology text is streamed after a mismatch so the failing fixture is shown beside the
  // diff.
  EXPECT_THAT(super_role_lines(tables, ax.symbols), UnorderedElementsAreArray(c.super_roles)) << c.ontology;
  EXPECT_THAT(composition_lines(tables, ax.symbols), UnorderedElementsAreArray(c.compositions)) << c.ontology;
}

// In most_specific_kept, s ⊑ t makes t redundant for p o q, so only s stays. In
// equivalent_supers_keep_one, s and t are equal and one of them survives. A transitive r with q ⊑
// r yields all four pairs of r and q. Subroles of chain members compose as well, so p1 o q1 -> s.
INSTANTIATE_TEST_SUITE_P(
    Roles, RoleTablesOf,
    ::testing::Values(
        RoleCase{"no_roles", "SubClassOf(A B)", {}, {}},
        RoleCase{"cycle", "SubObjectPropertyOf(r s) SubObjectPropertyOf(s r)", {"r: r s", "s: r s"}, {}},
        RoleCase{"diamond_and_closure",
                 "SubObjectPropertyOf(a b) SubObjectPropertyOf(a c) SubObjectPropertyOf(b d) "
                 "SubObjectPropertyOf(c d) SubObjectPropertyOf(d e)",
                 {"a: a b c d e", "b: b d e", "c: c d e", "d: d e", "e: e"},
                 {}},
        RoleCase{"transitive_with_subrole",
                 "TransitiveObjectProperty(r) SubObjectPropertyOf(q r)",
                 {"r: r", "q: q r"},
                 {"r o r -> r", "q o q -> r", "q o r -> r", "r o q -> r"}},
        RoleCase{"unrelated_supers_both_kept",
                 "SubObjectPropertyOf(ObjectPropertyChain(p q) s1) SubObjectPropertyOf(ObjectPropertyChain(p q) s2)",
                 {"p: p", "q: q", "s1: s1", "s2: s2"},
                 {"p o q -> s1", "p o q -> s2"}},
        RoleCase{"most_specific_kept",
                 "SubObjectPropertyOf(ObjectPropertyChain(p q) s) SubObjectPropertyOf(ObjectPropertyChain(p q) t) "
                 "SubObjectPropertyOf(s t)",
                 {"p: p", "q: q", "s: s t", "t: t"},
                 {"p o q -> s"}},
        RoleCase{"equivalent_supers_keep_one",
                 "SubObjectPropertyOf(ObjectPropertyChain(p q) s) SubObjectPropertyOf(ObjectPropertyChain(p q) t) "
                 "EquivalentObjectProperties(s t)",
                 {"p: p", "q: q", "s: s t", "t: s t"},
                 {"p o q -> s"}},
        RoleCase{"role_only_in_existential", "SubClassOf(A ObjectSomeValuesFrom(r B))", {"r: r"}, {}},
        RoleCase{"chain_through_subroles",
                 "SubObjectPropertyOf(ObjectPropertyChain(p q) s) SubObjectPropertyOf(p1 p) "
                 "SubClassOf(A ObjectSomeValuesFrom(q1 B)) SubObjectPropertyOf(q1 q)",
                 {"p: p", "q: q", "s: s", "p1: p p1", "q1: q q1"},
                 {"p o q -> s", "p1 o q -> s", "p o q1 -> s", "p1 o q1 -> s"}}),
    [](const auto& info) { return std::string(info.param.name); });

// role_closure(start, path, told) walks the told map and leaves out the start role and every role
// on the path. From b the walk goes b→r→a→{b, c}; b is the start, so the result is {r, a, c}.
TEST(RoleClosure, ExcludesTheRoleAndThePath) {
  // r -> a -> b -> r, a -> c
  DenseMap<IdSet> told;
  const std::uint32_t r = 0, a = 1, b = 2, c = 3;
  told.entry(r).insert(a);
  told.entry(a).insert(b);
  told.entry(a).insert(c);
  told.entry(b).insert(r);
  EXPECT_EQ(role_closure(r, IdSet{}, told), (IdSet{a, b, c}));
  EXPECT_EQ(role_closure(b, IdSet{}, told), (IdSet{r, a, c}));
  // Roles on the path are not entered, so nothing beyond them is reached through them.
  EXPECT_EQ(role_closure(r, IdSet{a}, told), IdSet{});
  EXPECT_EQ(role_closure(b, IdSet{c}, told), (IdSet{r, a}));
  // c has no told entry, so its closure is empty.
  EXPECT_EQ(role_closure(c, IdSet{}, told), IdSet{});
}

}  // namespace
}  // namespace quorvel
