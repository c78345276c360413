// Helpers of the RDF mapping tests: corpus files, a canonical form of component sets, readable differences.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "owl2/component_set.hpp"
#include "owl2/functional.hpp"

namespace owl2::testing {

inline std::string corpus_path(const std::string& rel) { return std::string(TAVORO_CORPUS_DIR) + "/" + rel; }

inline std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A corpus file, unpacked into the test scratch folder first when its name ends in ".gz".
inline std::optional<std::string> corpus_text(const std::string& rel) {
  if (!rel.ends_with(".gz")) return read_file(corpus_path(rel));
  std::filesystem::create_directories(TAVORO_TEST_TMP);
  std::string name = std::filesystem::path(rel).filename().string();
  std::string out = std::string(TAVORO_TEST_TMP) + "/" + name.substr(0, name.size() - 3);
  if (!std::filesystem::exists(out)) {
    // A part file of this process's own: test processes running at once may unpack the same file.
    std::string tmp = out + ".part" + std::to_string(::getpid());
    std::string cmd = "gzip -dc '" + corpus_path(rel) + "' > '" + tmp + "'";
    if (std::system(cmd.c_str()) != 0) return std::nullopt;
    std::filesystem::rename(tmp, out);
  }
  return read_file(out);
}

inline std::size_t axiom_count(const ComponentSet& set) {
  std::size_t n = 0;
  for (const auto& c : set) {
    auto k = kind_of(c.component);
    if (k != ComponentKind::OntologyID && k != ComponentKind::OntologyAnnotation && k != ComponentKind::Import &&
        k != ComponentKind::DocIRI)
      ++n;
  }
  return n;
}

// ---- canonical form -------------------------------------------------------------------------------------------
//
// Both serialisations are compared after one normalisation: a literal typed xsd:string is the plain literal, the
// operands of the set-valued constructs are sorted, and anonymous individuals are renamed by first use.

template <class T> struct is_vector : std::false_type {};
template <class T> struct is_vector<std::vector<T>> : std::true_type {};
template <class T> struct is_optional : std::false_type {};
template <class T> struct is_optional<std::optional<T>> : std::true_type {};
template <class T> struct is_variant : std::false_type {};
template <class... T> struct is_variant<std::variant<T...>> : std::true_type {};
template <class T> struct is_box : std::false_type {};
template <class T> struct is_box<Box<T>> : std::true_type {};

// Visits every value inside `x` bottom-up, calling f on each (children first); f may change what it is given.
template <class F>
struct Walker {
  F& f;
  template <class T>
  void operator()(T& x) {
    if constexpr (is_vector<T>::value) {
      for (auto& e : x) (*this)(e);
    } else if constexpr (is_optional<T>::value) {
      if (x) (*this)(*x);
    } else if constexpr (is_variant<T>::value) {
      std::visit([&](auto& alt) { (*this)(alt); }, x);
    } else if constexpr (is_box<T>::value) {
      auto copy = *x;
      (*this)(copy);
      x = T(std::move(copy));
    } else if constexpr (requires { x.tie(); }) {
      std::apply([&](const auto&... m) { ((*this)(const_cast<std::remove_cvref_t<decltype(m)>&>(m)), ...); },
                 x.tie());
    }
    f(x);
  }
};
template <class T, class F>
void walk(T& x, F&& f) {
  Walker<std::remove_reference_t<F>> w{f};
  w(x);
}

template <class T>
void sort_unique(std::vector<T>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

inline void canonical_shape(AnnotatedComponent& c) {
  walk(c, [](auto& x) {
    using T = std::remove_cvref_t<decltype(x)>;
    if constexpr (std::is_same_v<T, Literal>) {
      if (x.datatype && x.datatype->iri.str() == "http://www.w3.org/2001/XMLSchema#string") x.datatype.reset();
    } else if constexpr (std::is_same_v<T, std::vector<Annotation>>) {
      sort_unique(x);
    } else if constexpr (std::is_same_v<T, ObjectIntersectionOf> || std::is_same_v<T, ObjectUnionOf> ||
                         std::is_same_v<T, DataIntersectionOf> || std::is_same_v<T, DataUnionOf>) {
      sort_unique(x.operands);
    } else if constexpr (std::is_same_v<T, ObjectOneOf>) {
      sort_unique(x.individuals);
    } else if constexpr (std::is_same_v<T, DataOneOf>) {
      sort_unique(x.literals);
    } else if constexpr (std::is_same_v<T, EquivalentClasses> || std::is_same_v<T, DisjointClasses> ||
                         std::is_same_v<T, DisjointUnion>) {
      sort_unique(x.classes);
    } else if constexpr (std::is_same_v<T, EquivalentObjectProperties> ||
                         std::is_same_v<T, DisjointObjectProperties> ||
                         std::is_same_v<T, EquivalentDataProperties> || std::is_same_v<T, DisjointDataProperties>) {
      sort_unique(x.properties);
    } else if constexpr (std::is_same_v<T, SameIndividual> || std::is_same_v<T, DifferentIndividuals>) {
      sort_unique(x.individuals);
    } else if constexpr (std::is_same_v<T, InverseObjectProperties>) {
      if (x.second < x.first) std::swap(x.first, x.second);
    } else if constexpr (std::is_same_v<T, HasKey>) {
      sort_unique(x.object_properties);
      sort_unique(x.data_properties);
    }
  });
}

inline void mask_anonymous(AnnotatedComponent& c, const std::map<std::string, std::string>& masks,
                           const std::string& self = {}) {
  walk(c, [&](auto& x) {
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(x)>, AnonymousIndividual>) {
      if (x.id == self) {
        x.id = "_:self";
      } else {
        auto it = masks.find(x.id);
        x.id = it == masks.end() ? "_:" : it->second;
      }
    }
  });
}

// The canonical components, sorted. Anonymous individuals are first told apart by how they are used (the texts
// of the components they occur in, with themselves marked), then named "_:a0", "_:a1", ... in order of first use
// in the components sorted under those masks.
inline std::vector<AnnotatedComponent> canonical(const ComponentSet& set) {
  std::vector<AnnotatedComponent> items(set.begin(), set.end());
  for (auto& c : items) canonical_shape(c);

  std::map<std::string, std::vector<std::size_t>> uses;
  for (std::size_t i = 0; i < items.size(); ++i) {
    AnnotatedComponent copy = items[i];
    walk(copy, [&](auto& x) {
      if constexpr (std::is_same_v<std::remove_cvref_t<decltype(x)>, AnonymousIndividual>) {
        auto& u = uses[x.id];
        if (u.empty() || u.back() != i) u.push_back(i);
      }
    });
  }
  std::map<std::string, std::string> masks;
  if (!uses.empty()) {
    PrefixMapping none;
    std::map<std::string, std::string> signature;
    std::vector<std::string> all;
    for (const auto& [id, where] : uses) {
      std::vector<std::string> texts;
      for (auto i : where) {
        AnnotatedComponent m = items[i];
        mask_anonymous(m, {}, id);
        canonical_shape(m);
        texts.push_back(render_component(m, none));
      }
      std::sort(texts.begin(), texts.end());
      std::string sig;
      for (const auto& t : texts) sig += t + "\n";
      signature[id] = sig;
      all.push_back(sig);
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    for (const auto& [id, sig] : signature) {
      auto rank = std::lower_bound(all.begin(), all.end(), sig) - all.begin();
      std::string r = std::to_string(rank);
      masks[id] = "_:m" + std::string(8 - std::min<std::size_t>(8, r.size()), '0') + r;
    }
  }

  std::vector<std::pair<AnnotatedComponent, std::size_t>> masked;
  for (std::size_t i = 0; i < items.size(); ++i) {
    AnnotatedComponent m = items[i];
    mask_anonymous(m, masks);
    canonical_shape(m);
    masked.emplace_back(std::move(m), i);
  }
  std::sort(masked.begin(), masked.end());
  std::map<std::string, std::string> names;
  std::vector<AnnotatedComponent> out;
  for (auto& [m, i] : masked) {
    AnnotatedComponent c = items[i];
    walk(c, [&](auto& x) {
      if constexpr (std::is_same_v<std::remove_cvref_t<decltype(x)>, AnonymousIndividual>) {
        auto [it, fresh] = names.try_emplace(x.id, "");
        if (fresh) it->second = "_:a" + std::to_string(names.size() - 1);
        x.id = it->second;
      }
    });
    canonical_shape(c);
    out.push_back(std::move(c));
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Empty when the two sets are equal in canonical form; otherwise the first differing components of each side.
inline std::string difference(const ComponentSet& a, const ComponentSet& b, std::size_t limit = 12) {
  auto ca = canonical(a), cb = canonical(b);
  std::vector<AnnotatedComponent> only_a, only_b;
  std::set_difference(ca.begin(), ca.end(), cb.begin(), cb.end(), std::back_inserter(only_a));
  std::set_difference(cb.begin(), cb.end(), ca.begin(), ca.end(), std::back_inserter(only_b));
  if (only_a.empty() && only_b.empty()) return {};
  PrefixMapping none;
  std::string out = std::to_string(only_a.size()) + " only in the first, " + std::to_string(only_b.size()) +
                    " only in the second\n";
  for (std::size_t i = 0; i < only_a.size() && i < limit; ++i) out += "  < " + render_component(only_a[i], none) + "\n";
  for (std::size_t i = 0; i < only_b.size() && i < limit; ++i) out += "  > " + render_component(only_b[i], none) + "\n";
  return out;
}

// Empty when `b` holds every component of `a` and nothing else but declarations without annotations (those a
// writer adds for entities that are used undeclared); otherwise what is missing and what is added.
inline std::string difference_beyond_declarations(const ComponentSet& a, const ComponentSet& b, std::size_t limit = 12) {
  auto ca = canonical(a), cb = canonical(b);
  std::vector<AnnotatedComponent> only_a, only_b;
  std::set_difference(ca.begin(), ca.end(), cb.begin(), cb.end(), std::back_inserter(only_a));
  std::set_difference(cb.begin(), cb.end(), ca.begin(), ca.end(), std::back_inserter(only_b));
  std::erase_if(only_b, [](const AnnotatedComponent& c) {
    auto k = kind_of(c.component);
    return k >= ComponentKind::DeclareClass && k <= ComponentKind::DeclareDatatype && c.annotations.empty();
  });
  if (only_a.empty() && only_b.empty()) return {};
  PrefixMapping none;
  std::string out = std::to_string(only_a.size()) + " lost, " + std::to_string(only_b.size()) + " added\n";
  for (std::size_t i = 0; i < only_a.size() && i < limit; ++i) out += "  < " + render_component(only_a[i], none) + "\n";
  for (std::size_t i = 0; i < only_b.size() && i < limit; ++i) out += "  > " + render_component(only_b[i], none) + "\n";
  return out;
}

}  // namespace owl2::testing
