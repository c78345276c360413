// Checks on how classes are defined and told apart: a class in its own super-class expression, classes with the
// same normalised name or label that are not declared equivalent, equivalent classes whose names contain one
// another, and several classes with the same label.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <boost/container_hash/hash.hpp>
#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include "pitfalls/affected_list.hpp"
#include "pitfalls/catalogue.hpp"
#include "pitfalls/checks.hpp"
#include "pitfalls/helpers.hpp"
#include "unicode/case.hpp"
#include "unicode/trim.hpp"

namespace tavoro {

namespace {

using IriPair = std::pair<std::string_view, std::string_view>;

struct IriPairHash {
  std::size_t operator()(const IriPair& p) const {
    std::size_t seed = std::hash<std::string_view>{}(p.first);
    boost::hash_combine(seed, std::hash<std::string_view>{}(p.second));
    return seed;
  }
};

// The pairs of classes that an EquivalentClasses axiom relates, in both orders: every two named classes of the
// axiom, also those nested in complex operands, built-ins left out. Only pairs of `candidates` are kept: the checks
// ask about no other classes, and an axiom with many nested classes would otherwise add the square of their number.
class EquivalentClassPairs {
 public:
  EquivalentClassPairs(const owl2::ComponentSet& components, const IriSet& candidates) {
    if (candidates.empty()) return;
    std::vector<std::string_view> named;
    for (const auto& ac : components) {
      const auto* axiom = std::get_if<owl2::EquivalentClasses>(&ac.component);
      if (axiom == nullptr) continue;
      // collect_named_classes of the operands, kept to the candidates (which are never built-in).
      named.clear();
      for (const auto& operand : axiom->classes) append_named_classes(operand, named);
      std::erase_if(named, [&](std::string_view c) { return !candidates.contains(c); });
      for (std::size_t i = 0; i < named.size(); ++i) {
        for (std::size_t j = i + 1; j < named.size(); ++j) {
          pairs_.insert({named[i], named[j]});
          pairs_.insert({named[j], named[i]});
        }
      }
    }
  }
  bool contains(std::string_view a, std::string_view b) const { return pairs_.contains(IriPair{a, b}); }

 private:
  boost::unordered_flat_set<IriPair, IriPairHash> pairs_;
};

// Classes grouped by a key text, each class at most once per group, in the order they were added.
using ClassGroups = boost::unordered_flat_map<std::string, std::vector<std::string_view>>;

void add_to_group(ClassGroups& groups, std::string key, std::string_view iri) {
  auto& group = groups[std::move(key)];
  if (group.empty() || group.back() != iri) group.push_back(iri);
}

// The classes that share a group with another class.
template <std::size_t N>
IriSet members_of_shared_groups(const std::array<const ClassGroups*, N>& all_groups) {
  IriSet members;
  for (const ClassGroups* groups : all_groups) {
    for (const auto& [key, group] : *groups) {
      if (group.size() >= 2) members.insert(group.begin(), group.end());
    }
  }
  return members;
}

// The IRI of a class declaration that is not built-in; empty for any other component.
std::string_view declared_class(const owl2::AnnotatedComponent& ac) {
  const auto* d = std::get_if<owl2::DeclareClass>(&ac.component);
  if (d == nullptr || is_builtin_iri(d->entity.iri.str())) return {};
  return d->entity.iri.str();
}

}  // namespace

std::vector<PitfallRecord> check_recursive_definitions(const owl2::ComponentSet& components) {
  AffectedList affected;
  std::vector<std::string_view> named;
  for (const auto& ac : components) {
    const auto* axiom = std::get_if<owl2::SubClassOf>(&ac.component);
    if (axiom == nullptr) continue;
    const auto* sub = std::get_if<owl2::Class>(&axiom->sub.v);
    if (sub == nullptr || is_builtin_iri(sub->iri.str())) continue;
    named.clear();
    append_named_classes(axiom->sup, named);
    if (std::find(named.begin(), named.end(), sub->iri.str()) != named.end()) affected.add_unique(sub->iri.str());
  }
  return record_if_any("P24", affected.take());
}

// Two distinct declared classes match when their normalised local names are equal and not empty, or when a label
// of one and a label of the other, neither blank, have equal normalised texts. Instead of comparing every pair,
// the classes are grouped on each of these texts; a class is affected when a group holds it together with a class
// it is not declared equivalent to.
std::vector<PitfallRecord> check_undeclared_equivalent_classes(const owl2::ComponentSet& components) {
  const LabelsAndComments annotations = collect_labels_and_comments(components);
  std::vector<std::string_view> classes;
  IriSet seen;
  for (const auto& ac : components) {
    if (const std::string_view c = declared_class(ac); !c.empty() && seen.insert(c).second) classes.push_back(c);
  }

  ClassGroups by_name;
  ClassGroups by_label;
  by_name.reserve(classes.size());
  for (const std::string_view c : classes) {
    if (std::string name = normalize_name(local_name(c)); !name.empty()) add_to_group(by_name, std::move(name), c);
    const auto labels = annotations.labels.find(c);
    if (labels == annotations.labels.end()) continue;
    for (const auto& label : labels->second) {
      if (unicode::trim_white_space(label).empty()) continue;
      add_to_group(by_label, normalize_name(label), c);
    }
  }

  const std::array<const ClassGroups*, 2> all_groups = {&by_name, &by_label};
  const EquivalentClassPairs equivalent(components, members_of_shared_groups(all_groups));
  AffectedList affected;
  for (const ClassGroups* groups : all_groups) {
    for (const auto& [key, group] : *groups) {
      if (group.size() < 2) continue;
      for (const std::string_view c : group) {
        for (const std::string_view d : group) {
          if (d != c && !equivalent.contains(c, d)) {
            affected.add_unique(c);
            break;
          }
        }
      }
    }
  }
  return record_if_any("P30", affected.take());
}

std::vector<PitfallRecord> check_wrong_equivalent_classes(const owl2::ComponentSet& components) {
  AffectedList affected;
  std::vector<std::pair<std::string_view, std::string>> named;  // operand IRI, its lower-cased local name
  for (const auto& ac : components) {
    const auto* axiom = std::get_if<owl2::EquivalentClasses>(&ac.component);
    if (axiom == nullptr) continue;
    named.clear();
    for (const auto& operand : axiom->classes) {
      const auto* c = std::get_if<owl2::Class>(&operand.v);
      if (c == nullptr || is_builtin_iri(c->iri.str())) continue;
      named.emplace_back(c->iri.str(), unicode::to_lower(local_name(c->iri.str())));
    }
    for (std::size_t i = 0; i < named.size(); ++i) {
      for (std::size_t j = i + 1; j < named.size(); ++j) {
        const std::string& li = named[i].second;
        const std::string& lj = named[j].second;
        if (li == lj || li.size() < 3 || lj.size() < 3) continue;
        if (lj.find(li) == std::string::npos && li.find(lj) == std::string::npos) continue;
        affected.add_unique(named[i].first);
        affected.add_unique(named[j].first);
      }
    }
  }
  return record_if_any("P31", affected.take());
}

std::vector<PitfallRecord> check_classes_with_same_label(const owl2::ComponentSet& components) {
  const LabelsAndComments annotations = collect_labels_and_comments(components);
  IriSet classes;
  for (const auto& ac : components) {
    if (const std::string_view c = declared_class(ac); !c.empty()) classes.insert(c);
  }

  ClassGroups label_groups;
  for (const std::string_view c : classes) {
    const auto labels = annotations.labels.find(c);
    if (labels == annotations.labels.end()) continue;
    for (const auto& label : labels->second) {
      std::string key = unicode::to_lower(unicode::trim_white_space(label));
      if (!key.empty()) add_to_group(label_groups, std::move(key), c);
    }
  }

  const std::array<const ClassGroups*, 1> all_groups = {&label_groups};
  const EquivalentClassPairs equivalent(components, members_of_shared_groups(all_groups));
  AffectedList affected;
  for (const auto& [key, group] : label_groups) {
    bool shared = false;
    for (std::size_t i = 0; i < group.size() && !shared; ++i) {
      for (std::size_t j = i + 1; j < group.size() && !shared; ++j) {
        shared = !equivalent.contains(group[i], group[j]);
      }
    }
    if (!shared) continue;
    for (const std::string_view c : group) affected.add_unique(c);
  }
  return record_if_any("P32", affected.take());
}

}  // namespace tavoro
