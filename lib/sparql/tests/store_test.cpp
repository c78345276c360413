// The triple store: its dictionary and the index lookups for every shape of pattern.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "rdf/store.hpp"

namespace {

using rdf::EncodedTriple;
using rdf::MemoryStore;
using rdf::no_term;
using rdf::RdfTerm;
using rdf::TermId;

TEST(RdfMemoryStore, DictionaryGivesOneIdPerTerm) {
  MemoryStore store;
  TermId a = store.intern(RdfTerm::iri("http://x/a"));
  EXPECT_EQ(store.intern(RdfTerm::iri("http://x/a")), a);
  // Same text, different kinds of term: different ids.
  EXPECT_NE(store.intern(RdfTerm::literal("http://x/a")), a);
  EXPECT_NE(store.intern(RdfTerm::blank("http://x/a")), a);
  EXPECT_NE(store.intern(RdfTerm::literal("1", "http://www.w3.org/2001/XMLSchema#integer")),
            store.intern(RdfTerm::literal("1")));
  EXPECT_EQ(store.find(RdfTerm::iri("http://x/never")), no_term);
  EXPECT_EQ(store.term(a), RdfTerm::iri("http://x/a"));
  EXPECT_EQ(store.term_count(), 5u);
}

// Enough terms to fill several chunks of terms and blocks of keys and to regrow the lookup table several times,
// with an IRI and a blank node of each text, texts of many lengths, and texts longer than a block of keys.
TEST(RdfMemoryStore, EveryTermKeepsItsIdAcrossGrowth) {
  MemoryStore store;
  std::vector<RdfTerm> terms;
  for (int i = 0; i < 60000; ++i) {
    std::string text = "http://x/" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'a');
    terms.push_back(RdfTerm::iri(text));
    terms.push_back(RdfTerm::blank(text));
  }
  terms.push_back(RdfTerm::iri(std::string(3 << 20, 'l')));
  terms.push_back(RdfTerm::iri(std::string((3 << 20) - 1, 'l')));
  terms.push_back(RdfTerm::literal("http://x/1"));
  std::vector<TermId> ids;
  for (const auto& t : terms) ids.push_back(store.intern(t));
  ASSERT_EQ(store.term_count(), terms.size());
  for (std::size_t i = 0; i < terms.size(); ++i) {
    ASSERT_EQ(store.find(terms[i]), ids[i]) << i;
    ASSERT_EQ(store.intern(terms[i]), ids[i]) << i;
    ASSERT_EQ(store.term(ids[i]), terms[i]) << i;
  }
  EXPECT_EQ(store.find(RdfTerm::iri("http://x/60000")), no_term);
  EXPECT_EQ(store.find(RdfTerm::iri(std::string((3 << 20) + 1, 'l'))), no_term);
}

TEST(RdfMemoryStore, LanguageTagsAreCaseInsensitive) {
  MemoryStore store;
  TermId upper = store.intern(RdfTerm::lang_literal("chat", "EN-GB"));
  EXPECT_EQ(store.intern(RdfTerm::lang_literal("chat", "en-gb")), upper);
  EXPECT_EQ(store.find(RdfTerm::lang_literal("chat", "En-Gb")), upper);
  EXPECT_EQ(store.term(upper).language, "EN-GB");  // as first seen
  EXPECT_NE(store.find(RdfTerm::lang_literal("chat", "en")), upper);
}

TEST(RdfMemoryStore, DuplicateTriplesAreStoredOnce) {
  MemoryStore store;
  rdf::RdfTriple t{RdfTerm::iri("http://x/s"), RdfTerm::iri("http://x/p"), RdfTerm::literal("o")};
  store.add(t);
  store.add(t);
  EXPECT_EQ(store.size(), 1u);
  store.add(rdf::RdfTriple{t.subject, t.predicate, RdfTerm::literal("o2")});
  EXPECT_EQ(store.size(), 2u);
  EXPECT_EQ(store.triples().size(), 2u);
}

// Every pattern shape, with every term of the fixture or a wildcard in each position, against a scan.
TEST(RdfMemoryStore, MatchAgreesWithAScanForEveryPatternShape) {
  MemoryStore store;
  std::vector<TermId> ids;
  for (const char* n : {"a", "b", "c", "d"}) ids.push_back(store.intern(RdfTerm::iri(std::string("http://x/") + n)));
  std::vector<EncodedTriple> all;
  // A small graph with shared subjects, predicates and objects, a self-loop and a term used in every position.
  int shape[][3] = {{0, 1, 2}, {0, 1, 3}, {0, 2, 2}, {1, 1, 0}, {2, 3, 2}, {3, 1, 0}, {0, 0, 0}, {2, 1, 2}};
  for (auto& t : shape) {
    store.add(ids[t[0]], ids[t[1]], ids[t[2]]);
    all.push_back({ids[t[0]], ids[t[1]], ids[t[2]]});
  }
  std::vector<TermId> choices = ids;
  choices.push_back(no_term);
  for (TermId s : choices)
    for (TermId p : choices)
      for (TermId o : choices) {
        std::size_t expected = 0;
        for (const auto& t : all)
          if ((s == no_term || t.s == s) && (p == no_term || t.p == p) && (o == no_term || t.o == o)) ++expected;
        auto got = store.match(s, p, o);
        ASSERT_EQ(got.size(), expected) << s << " " << p << " " << o;
        for (const auto& t : got) {
          EXPECT_TRUE((s == no_term || t.s == s) && (p == no_term || t.p == p) && (o == no_term || t.o == o));
        }
      }
  EXPECT_EQ(store.distinct_subjects(ids[1]), 4u);  // a, b, c, d all have predicate b
  EXPECT_EQ(store.distinct_objects(ids[1]), 3u);   // c, d, a
}

TEST(RdfMemoryStore, AddingAfterALookupRebuildsTheIndexes) {
  MemoryStore store;
  TermId s = store.intern(RdfTerm::iri("http://x/s"));
  TermId p = store.intern(RdfTerm::iri("http://x/p"));
  store.add(s, p, s);
  EXPECT_EQ(store.count(no_term, p, no_term), 1u);
  TermId o = store.intern(RdfTerm::literal("late"));
  store.add(s, p, o);
  EXPECT_EQ(store.count(no_term, p, no_term), 2u);
  EXPECT_EQ(store.count(no_term, no_term, o), 1u);
}

// The first reads after loading build the indexes; readers on several threads must all see them whole.
TEST(RdfMemoryStore, ConcurrentReadersAfterLoading) {
  MemoryStore store;
  TermId p = store.intern(RdfTerm::iri("http://x/p"));
  for (int i = 0; i < 20000; ++i) store.add(store.intern(RdfTerm::iri("http://x/s" + std::to_string(i % 500))), p,
                                            store.intern(RdfTerm::literal(std::to_string(i))));
  std::vector<std::size_t> counts(8);
  std::vector<std::thread> readers;
  for (std::size_t k = 0; k < counts.size(); ++k)
    readers.emplace_back([&, k] { counts[k] = store.count(no_term, p, no_term) + store.distinct_subjects(p); });
  for (auto& t : readers) t.join();
  for (auto c : counts) EXPECT_EQ(c, 20000u + 500u);
}

}  // namespace
