// Checks on the words of entity names and on the texts of their labels and comments: a label and comment pair
// that looks swapped, equal or empty, catch-all classes, and mixed naming styles.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pitfalls/affected_list.hpp"
#include "pitfalls/catalogue.hpp"
#include "pitfalls/checks.hpp"
#include "pitfalls/helpers.hpp"
#include "unicode/properties.hpp"
#include "unicode/trim.hpp"
#include "unicode/utf8.hpp"

namespace tavoro {

namespace {

// The words of a catch-all class name, compared with the lower-cased words of its local name.
constexpr std::array<std::string_view, 5> catch_all_words = {"misc", "other", "miscellany", "miscellanea",
                                                             "miscellaneous"};

// False only when no word of the name can be a catch-all word: an ASCII name that holds neither "misc" nor "other"
// in any letter case (every catch-all word begins with one of them). Names with other characters are split anyway,
// since lower-casing them can give ASCII letters.
bool may_hold_catch_all_word(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower.find("misc") != std::string::npos || lower.find("other") != std::string::npos;
}

// The number of maximal runs of characters that are not white space.
std::size_t count_words(std::string_view text) {
  std::size_t words = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = unicode::decode_utf8(text, i);
    const bool blank = c != unicode::kInvalid && unicode::is_white_space(c);
    if (!blank && !in_word) ++words;
    in_word = !blank;
  }
  return words;
}

// Equal byte lengths, and equal when only the ASCII letters are compared without case.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A label and comment pair that looks swapped, equal or empty.
bool is_misused_pair(std::string_view label, std::string_view comment) {
  const std::string_view l = unicode::trim_white_space(label);
  const std::string_view c = unicode::trim_white_space(comment);
  return l.empty() || c.empty() || equal_ignoring_ascii_case(l, c) || count_words(l) > count_words(c);
}

// The IRI of a class, object property or data property declaration; null for any other component.
const owl2::Iri* declared_class_or_property(const owl2::Component& component, bool& is_class) {
  if (const auto* d = std::get_if<owl2::DeclareClass>(&component)) {
    is_class = true;
    return &d->entity.iri;
  }
  is_class = false;
  if (const auto* d = std::get_if<owl2::DeclareObjectProperty>(&component)) return &d->entity.iri;
  if (const auto* d = std::get_if<owl2::DeclareDataProperty>(&component)) return &d->entity.iri;
  return nullptr;
}

}  // namespace

std::optional<NamingStyle> naming_style(std::string_view name) {
  if (name.find('-') != std::string_view::npos) return NamingStyle::Kebab;
  if (name.find('_') != std::string_view::npos) return NamingStyle::Snake;
  bool first = true;
  for (std::size_t i = 0; i < name.size(); first = false) {
    const bool upper = is_upper_case_letter(unicode::decode_utf8(name, i));
    if (upper) return first ? NamingStyle::UpperCamel : NamingStyle::LowerCamel;
  }
  return std::nullopt;
}

std::vector<PitfallRecord> check_misused_annotations(const owl2::ComponentSet& components) {
  const LabelsAndComments annotations = collect_labels_and_comments(components);
  if (annotations.labels.empty() || annotations.comments.empty()) return {};
  IriSet entities;
  for (const auto& ac : components) {
    bool is_class = false;
    const owl2::Iri* iri = declared_class_or_property(ac.component, is_class);
    if (iri != nullptr && !is_builtin_iri(iri->str())) entities.insert(iri->str());
  }
  AffectedList affected;
  for (const std::string_view e : entities) {
    const auto labels = annotations.labels.find(e);
    const auto comments = annotations.comments.find(e);
    if (labels == annotations.labels.end() || comments == annotations.comments.end()) continue;
    bool misused = false;
    for (const auto& label : labels->second) {
      for (const auto& comment : comments->second) {
        if (is_misused_pair(label, comment)) {
          misused = true;
          break;
        }
      }
      if (misused) break;
    }
    if (misused) affected.add_unique(e);
  }
  return record_if_any("P20", affected.take());
}

std::vector<PitfallRecord> check_miscellaneous_classes(const owl2::ComponentSet& components) {
  std::vector<std::string> affected;  // one entry per declaration component, repeats kept
  for (const auto& ac : components) {
    const auto* d = std::get_if<owl2::DeclareClass>(&ac.component);
    if (d == nullptr || is_builtin_iri(d->entity.iri.str())) continue;
    const std::string_view name = local_name(d->entity.iri.str());
    if (!may_hold_catch_all_word(name)) continue;
    for (const auto& word : split_identifier_words(name)) {
      if (std::find(catch_all_words.begin(), catch_all_words.end(), word) != catch_all_words.end()) {
        affected.emplace_back(d->entity.iri.str());
        break;
      }
    }
  }
  return record_if_any("P21", std::move(affected));
}

std::vector<PitfallRecord> check_mixed_naming_conventions(const owl2::ComponentSet& components) {
  // For classes and for properties: the IRIs of each style, in walk order, one entry per declaration component.
  using StyleLists = std::array<std::vector<std::string_view>, naming_style_count>;
  StyleLists classes;
  StyleLists properties;
  for (const auto& ac : components) {
    bool is_class = false;
    const owl2::Iri* iri = declared_class_or_property(ac.component, is_class);
    if (iri == nullptr || is_builtin_iri(iri->str())) continue;
    const std::string_view name = local_name(iri->str());
    if (name.empty()) continue;
    const auto style = naming_style(name);
    if (!style) continue;
    (is_class ? classes : properties)[static_cast<std::size_t>(*style)].push_back(iri->str());
  }
  std::vector<std::string> affected;  // repeats kept
  for (const StyleLists* lists : {&classes, &properties}) {
    std::size_t styles_used = 0;
    std::size_t members = 0;
    for (const auto& list : *lists) {
      styles_used += list.empty() ? 0 : 1;
      members += list.size();
    }
    if (styles_used < 2) continue;
    affected.reserve(affected.size() + members);
    for (const auto& list : *lists) affected.insert(affected.end(), list.begin(), list.end());
  }
  return record_if_any("P22", std::move(affected));
}

}  // namespace tavoro
