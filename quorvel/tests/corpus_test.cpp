// The reasoner on real ontologies read with the functional-syntax reader.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "owl2/functional.hpp"
#include "quorvel/reasoner/saturation.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

const fs::path corpus = fs::path(TAVORO_CORPUS_DIR) / "ontologies";

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The corpus keeps large files gzipped; they are unpacked into the build tree's scratch folder once.
fs::path unpacked(const std::string& gz_name) {
  const fs::path dir = fs::path(TAVORO_TEST_TMP) / "quorvel";
  fs::create_directories(dir);
  const fs::path out = dir / gz_name.substr(0, gz_name.size() - 3);
  if (!fs::exists(out)) {
    // A part file of this process's own: test processes running at once may unpack the same file.
    const fs::path part = out.string() + ".part" + std::to_string(::getpid());
    const std::string cmd = "gzip -dc '" + (corpus / gz_name).string() + "' > '" + part.string() + "'";
    if (std::system(cmd.c_str()) != 0) return {};
    fs::rename(part, out);
  }
  return out;
}

owl2::ComponentSet load(const fs::path& p, owl2::IriCache& cache) {
  auto doc = owl2::read_functional_syntax(read_file(p), cache);
  if (!doc) {
    ADD_FAILURE() << "cannot read " << p;
    return {};
  }
  return std::move(doc->components);
}

bool is_named(const SymbolTable& t, std::uint32_t id) { return std::holds_alternative<NamedClass>(term_by_id(t, id)); }
const std::string& iri_of(const SymbolTable& t, std::uint32_t id) { return std::get<NamedClass>(term_by_id(t, id)).text; }

std::set<std::string> named_subsumers(const SaturationState& s, std::uint32_t id) {
  std::set<std::string> out;
  if (const IdSet* above = s.subsumers.find(id)) {
    for (std::uint32_t x : *above) {
      if (is_named(s.symbols, x)) out.insert(iri_of(s.symbols, x));
    }
  }
  return out;
}

const owl2::Class* as_class(const owl2::ClassExpression& e) { return std::get_if<owl2::Class>(&e.v); }

// ---- galen-el against its reference taxonomy ------------------------------------------------------------------

TEST(Corpus, GalenMatchesTheReferenceTaxonomy) {
  const fs::path galen = unpacked("galen-el.ofn.gz");
  const fs::path taxonomy = unpacked("galen-el.taxonomy.ofn.gz");
  ASSERT_FALSE(galen.empty());
  ASSERT_FALSE(taxonomy.empty());

  owl2::IriCache cache;
  const auto components = load(galen, cache);
  const auto t0 = std::chrono::steady_clock::now();
  const TranslatedAxioms axioms = translate_component_set(components);
  const SaturationState state = run_saturation(axioms);
  const auto t1 = std::chrono::steady_clock::now();
  std::printf("galen-el: translation and saturation %.3f s\n", std::chrono::duration<double>(t1 - t0).count());

  // The reference: direct subsumptions between named classes and groups of equivalent names.
  std::map<std::string, std::set<std::string>> up;
  for (const auto& c : load(taxonomy, cache)) {
    if (const auto* sub = std::get_if<owl2::SubClassOf>(&c.component)) {
      const auto* a = as_class(sub->sub);
      const auto* b = as_class(sub->sup);
      ASSERT_TRUE(a && b);
      up[a->iri.text()].insert(b->iri.text());
    } else if (const auto* eq = std::get_if<owl2::EquivalentClasses>(&c.component)) {
      for (const auto& x : eq->classes) {
        for (const auto& y : eq->classes) {
          if (&x != &y) up[as_class(x)->iri.text()].insert(as_class(y)->iri.text());
        }
      }
    }
  }
  auto closure = [&](const std::string& start) {
    std::set<std::string> seen{start, std::string(owl_thing_iri)};
    std::vector<std::string> todo{start};
    while (!todo.empty()) {
      const std::string x = todo.back();
      todo.pop_back();
      auto it = up.find(x);
      if (it == up.end()) continue;
      for (const auto& y : it->second) {
        if (seen.insert(y).second) todo.push_back(y);
      }
    }
    return seen;
  };

  std::size_t classes = 0;
  std::size_t mismatches = 0;
  for (std::uint32_t id = 2; id < state.symbols.terms.size(); ++id) {
    if (!is_named(state.symbols, id)) continue;
    ++classes;
    const std::string& iri = iri_of(state.symbols, id);
    const auto derived = named_subsumers(state, id);
    const auto expected = closure(iri);
    if (derived != expected && ++mismatches <= 5) {
      std::string missing, extra;
      for (const auto& e : expected) {
        if (!derived.contains(e)) missing += " " + e;
      }
      for (const auto& d : derived) {
        if (!expected.contains(d)) extra += " " + d;
      }
      ADD_FAILURE() << iri << "\n  missing:" << missing << "\n  extra:" << extra;
    }
  }
  EXPECT_EQ(classes, 23136u);
  EXPECT_EQ(mismatches, 0u);
}

// Contexts run on one thread in a fixed order and on several in whatever order the threads take them; galen-el's
// subsumer sets must come out the same, and walked in the same order, for every count.
TEST(Corpus, GalenSubsumersDoNotDependOnTheThreadCount) {
  const fs::path galen = unpacked("galen-el.ofn.gz");
  ASSERT_FALSE(galen.empty());
  owl2::IriCache cache;
  const TranslatedAxioms axioms = translate_component_set(load(galen, cache));
  const SaturationState one = run_saturation(axioms, {.threads = 1});
  for (std::uint32_t threads : {2u, 8u}) {
    const SaturationState many = run_saturation(axioms, {.threads = threads});
    ASSERT_EQ(many.subsumers.size(), one.subsumers.size());
    EXPECT_EQ(many.initialized_terms, one.initialized_terms);
    std::size_t differing = 0;
    for (const auto& [a, above] : one.subsumers) {
      const IdSet* other = many.subsumers.find(a);
      const bool same = other != nullptr && std::equal(above.begin(), above.end(), other->begin(), other->end());
      if (!same && ++differing <= 3) ADD_FAILURE() << threads << " threads: subsumers of term " << a << " differ";
    }
    EXPECT_EQ(differing, 0u) << threads << " threads";
  }
}

// ---- soundness on the smaller ontologies ----------------------------------------------------------------------

struct SoundnessCase {
  const char* file;
  std::set<std::string> unsatisfiable;                          // exactly the classes below owl:Nothing
  std::vector<std::pair<std::string, std::string>> holds;       // (sub, super) that must be derived
  std::vector<std::pair<std::string, std::string>> holds_not;   // (sub, super) that must not be
};
// Names the case in test output (and keeps the registered test names stable).
void PrintTo(const SoundnessCase& c, std::ostream* os) { *os << c.file; }


const std::string pz = "http://www.co-ode.org/ontologies/pizza/pizza.owl#";
const std::string obo = "http://purl.obolibrary.org/obo/";

class Soundness : public ::testing::TestWithParam<SoundnessCase> {};

// Besides the hand-picked pairs: every named subsumer of a class is reachable in the told named hierarchy (named
// supers and the named conjuncts of told intersections) from the class itself or from a class that the reasoner placed it under and that the ontology defines by a complex
// expression (so the reasoner only enters the named hierarchy through a definition), and every told named pair is
// derived.
TEST_P(Soundness, SaturationIsSound) {
  const auto& c = GetParam();
  owl2::IriCache cache;
  const auto components = load(corpus / c.file, cache);
  const TranslatedAxioms axioms = translate_component_set(components);
  const SaturationState state = run_saturation(axioms);
  const SymbolTable& t = state.symbols;

  std::map<std::uint32_t, std::set<std::uint32_t>> told_up;  // named -> named, from the told pairs
  std::set<std::uint32_t> defined;                           // named supers of complex sub sides
  for (const auto& p : axioms.subclass_pairs) {
    if (is_named(t, p.sub)) {
      // The named conjuncts of the super side: a told intersection holds each of its operands.
      std::vector<std::uint32_t> parts{p.super};
      while (!parts.empty()) {
        const auto x = parts.back();
        parts.pop_back();
        if (is_named(t, x)) {
          told_up[p.sub].insert(x);
        } else if (const auto* i = std::get_if<Intersection>(&term_by_id(t, x))) {
          parts.push_back(i->left);
          parts.push_back(i->right);
        }
      }
    } else if (is_named(t, p.super)) {
      defined.insert(p.super);
    }
  }
  auto reach = [&](std::set<std::uint32_t> from) {
    std::vector<std::uint32_t> todo(from.begin(), from.end());
    while (!todo.empty()) {
      const auto x = todo.back();
      todo.pop_back();
      for (auto y : told_up[x]) {
        if (from.insert(y).second) todo.push_back(y);
      }
    }
    return from;
  };

  std::set<std::string> unsat;
  for (std::uint32_t id = 2; id < t.terms.size(); ++id) {
    if (!is_named(t, id)) continue;
    const IdSet* above = state.subsumers.find(id);
    ASSERT_NE(above, nullptr) << iri_of(t, id);
    if (above->contains(bottom_id)) {
      unsat.insert(iri_of(t, id));
      continue;
    }
    std::set<std::uint32_t> starts{id, top_id};
    for (auto x : *above) {
      if (defined.contains(x)) starts.insert(x);
    }
    const auto allowed = reach(starts);
    for (auto x : *above) {
      if (is_named(t, x)) {
        EXPECT_TRUE(allowed.contains(x)) << iri_of(t, id) << " below " << iri_of(t, x);
      }
    }
    for (auto y : told_up[id]) EXPECT_TRUE(above->contains(y));
  }
  EXPECT_EQ(unsat, c.unsatisfiable);

  auto derived = [&](const std::string& a, const std::string& b) {
    auto ia = find_term_id(t, NamedClass{a});
    auto ib = find_term_id(t, NamedClass{b});
    EXPECT_TRUE(ia && ib) << a << " " << b;
    return ia && ib && state.subsumers.find(*ia) && state.subsumers.find(*ia)->contains(*ib);
  };
  for (const auto& [a, b] : c.holds) EXPECT_TRUE(derived(a, b)) << a << " below " << b;
  for (const auto& [a, b] : c.holds_not) EXPECT_FALSE(derived(a, b)) << a << " not below " << b;
}

INSTANTIATE_TEST_SUITE_P(
    Ontologies, Soundness,
    ::testing::Values(
        SoundnessCase{"pizza.fss.owl",
                      {pz + "IceCream", pz + "CheeseyVegetableTopping"},
                      {{pz + "AmericanHot", pz + "MeatyPizza"},
                       {pz + "AmericanHot", pz + "CheeseyPizza"},
                       {pz + "AmericanHot", pz + "SpicyPizza"},
                       {pz + "JalapenoPepperTopping", pz + "SpicyTopping"},
                       {pz + "Margherita", pz + "CheeseyPizza"},
                       {pz + "Margherita", pz + "Pizza"}},
                      {{pz + "Margherita", pz + "MeatyPizza"},
                       {pz + "Margherita", pz + "SpicyPizza"},
                       {pz + "MozzarellaTopping", pz + "SpicyTopping"},
                       {pz + "Pizza", pz + "CheeseyPizza"}}},
        SoundnessCase{"bfo-core.ofn",
                      {},
                      {{obo + "BFO_0000040", obo + "BFO_0000004"}, {obo + "BFO_0000040", obo + "BFO_0000001"}},
                      {{obo + "BFO_0000040", obo + "BFO_0000003"}, {obo + "BFO_0000002", obo + "BFO_0000004"}}},
        SoundnessCase{"ro-edit.owl", {}, {}, {}},
        SoundnessCase{"cl-edit.owl",
                      {},
                      {{obo + "CL_0000236", obo + "CL_0000945"}, {obo + "CL_0000542", obo + "CL_0000738"}},
                      {{obo + "CL_0000236", obo + "CL_0000084"}, {obo + "CL_0000738", obo + "CL_0000542"}}}),
    [](const auto& info) {
      std::string n = info.param.file;
      for (char& ch : n) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

}  // namespace
}  // namespace quorvel
