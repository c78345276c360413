// Random mutations of real documents in both serialisations: every mutated document that reads saves, in its own
// serialisation, to one that reads back to the same components (an RDF/XML save may add the declarations of what
// the document uses undeclared), a second save changes nothing more, and nothing crashes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "owl2/functional.hpp"
#include "owl2/rdf_xml.hpp"
#include "rdf_support.hpp"

namespace owl2 {
namespace {

namespace fs = std::filesystem;

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == ':' || c == '#' || c == '_'; }

// Byte-level damage, and the swap of one word of the document for another of it: the second keeps the markup
// well formed and changes what it says (a class becomes a restriction, an IRI another IRI, a list loses a cell).
std::string mutate(const std::string& text, std::mt19937& rng) {
  static const std::string interesting = "()<>\"\\:#@^_= \n0aZ/";
  std::string s = text;
  auto pos = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(rng); };
  auto word_at = [&](std::size_t at) {
    std::size_t b = at, e = at;
    while (b > 0 && word_char(s[b - 1])) --b;
    while (e < s.size() && word_char(s[e])) ++e;
    return std::pair{b, e};
  };
  switch (std::uniform_int_distribution<int>(0, 6)(rng)) {
    case 0:
      s.resize(pos(s.size()));
      break;
    case 1:
      if (!s.empty()) s[pos(s.size() - 1)] = interesting[pos(interesting.size() - 1)];
      break;
    case 2: {
      std::size_t at = pos(s.size());
      s.erase(at, pos(64));
      break;
    }
    case 3: {
      std::size_t from = pos(s.size());
      std::string span = s.substr(from, pos(96));
      s.insert(pos(s.size()), span);
      break;
    }
    default: {  // word swaps, the most frequent
      if (s.empty()) break;
      auto [fb, fe] = word_at(pos(s.size() - 1));
      auto [tb, te] = word_at(pos(s.size() - 1));
      if (fb == fe || tb == te) break;
      std::string word = s.substr(fb, fe - fb);
      s.replace(tb, te - tb, word);
      break;
    }
  }
  return s;
}

struct Source {
  std::string name;
  std::string text;
  bool rdf_xml;
  int mutations;
};

std::vector<Source> sources() {
  std::vector<Source> out;
  auto add = [&](const std::string& rel, bool rdf_xml, int n) {
    auto text = testing::read_file(testing::corpus_path(rel));
    if (text) out.push_back({rel, std::move(*text), rdf_xml, n});
  };
  add("ontologies/pizza.owl", true, 600);
  add("ontologies/bfo-core.owl", true, 400);
  add("ontologies/pizza.fss.owl", false, 600);
  add("ontologies/bfo-core.ofn", false, 400);
  std::vector<fs::path> dirs;
  for (const auto& d : fs::directory_iterator(testing::corpus_path("owl2-wg")))
    if (d.is_directory()) dirs.push_back(d.path());
  std::sort(dirs.begin(), dirs.end());
  for (const auto& d : dirs) {
    const std::string folder = "owl2-wg/" + d.filename().string();
    if (fs::exists(d / "premise.rdf")) add(folder + "/premise.rdf", true, 8);
    if (fs::exists(d / "premise.ofn")) add(folder + "/premise.ofn", false, 20);
  }
  return out;
}

struct Saved {
  ComponentSet components;
  PrefixMapping prefixes;
};

std::expected<Saved, std::string> read(const std::string& text, bool rdf_xml, IriCache& cache) {
  if (rdf_xml) {
    auto r = read_rdf_xml(text, cache);
    if (!r) return std::unexpected(r.error().display());
    return Saved{std::move(*r), {}};
  }
  auto r = read_functional_syntax(text, cache);
  if (!r) return std::unexpected(r.error().display());
  return Saved{std::move(r->components), std::move(r->prefixes)};
}

std::expected<std::string, std::string> save(const Saved& s, bool rdf_xml) {
  std::string out;
  auto index = index_components_by_kind(s.components);
  if (rdf_xml) {
    StringSink sink(out);
    if (auto w = write_rdf_xml(index, sink); !w) return std::unexpected(w.error().display());
  } else if (auto w = write_functional_syntax(index, s.prefixes, out); !w) {
    return std::unexpected(w.error().display());
  }
  return out;
}

// The components with every anonymous individual unnamed, sorted, declarations without annotations left out when
// `drop_declarations`: where blank nodes that are alike cannot be told apart, the canonical naming may pair them
// differently on the two sides; this weaker form compares what stays.
std::vector<AnnotatedComponent> unnamed(const ComponentSet& set, bool drop_declarations) {
  std::vector<AnnotatedComponent> out;
  for (const auto& c : set) {
    auto k = kind_of(c.component);
    if (drop_declarations && k >= ComponentKind::DeclareClass && k <= ComponentKind::DeclareDatatype &&
        c.annotations.empty())
      continue;
    AnnotatedComponent m = c;
    testing::mask_anonymous(m, {});
    testing::canonical_shape(m);
    out.push_back(std::move(m));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Empty when `b` has what `a` has, beyond declarations, up to the naming of blank nodes.
std::string round_trip_difference(const ComponentSet& a, const ComponentSet& b) {
  std::string diff = testing::difference_beyond_declarations(a, b);
  if (diff.empty() || unnamed(a, true) == unnamed(b, true)) return {};
  return diff;
}

TEST(RoundTripFuzz, MutatedDocumentsThatReadSaveAndReadBack) {
  std::mt19937 rng(16052026);  // fixed: a failure can be replayed
  std::size_t accepted = 0, rejected = 0;
  for (const auto& source : sources()) {
    for (int i = 0; i < source.mutations; ++i) {
      const std::string text = mutate(source.text, rng);
      SCOPED_TRACE(source.name + " mutation " + std::to_string(i));
      IriCache cache;
      auto first = read(text, source.rdf_xml, cache);
      if (!first) {
        ++rejected;
        continue;
      }
      ++accepted;
      auto written = save(*first, source.rdf_xml);
      ASSERT_TRUE(written) << written.error();
      auto again = read(*written, source.rdf_xml, cache);
      ASSERT_TRUE(again) << again.error() << "\n" << *written;
      ASSERT_EQ(round_trip_difference(first->components, again->components), "") << *written;
      // The declarations a save adds are there to stay: saving again changes nothing.
      auto rewritten = save(*again, source.rdf_xml);
      ASSERT_TRUE(rewritten) << rewritten.error();
      auto third = read(*rewritten, source.rdf_xml, cache);
      ASSERT_TRUE(third) << third.error();
      ASSERT_EQ(round_trip_difference(again->components, third->components), "") << *rewritten;
      ASSERT_EQ(third->components.size(), again->components.size()) << *rewritten;
    }
  }
  std::cout << accepted << " mutated documents read and round-tripped, " << rejected << " refused\n";
  EXPECT_GT(accepted, 0u);
  EXPECT_GT(rejected, 0u);
}

}  // namespace
}  // namespace owl2
