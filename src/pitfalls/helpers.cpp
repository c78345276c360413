// The helpers shared by the pitfall checks.
#include "pitfalls/helpers.hpp"

#include <algorithm>
#include <variant>

#include "unicode/case.hpp"
#include "unicode/properties.hpp"
#include "unicode/utf8.hpp"

namespace tavoro {

namespace {

// Lets std::visit take a set of lambdas as one visitor: each lambda's call operator joins a single
// overload set, and the lambdas are passed in braces as the aggregate's bases.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};

}  // namespace

bool is_builtin_iri(std::string_view iri) {
  return iri.starts_with(kOwlNamespace) || iri.starts_with(kRdfsNamespace) || iri.starts_with(kRdfNamespace) ||
         iri.starts_with(kXsdNamespace) || iri.starts_with(kXmlNamespace);
}

std::string_view local_name(std::string_view iri) {
  auto cut = iri.rfind('#');
  if (cut == std::string_view::npos) cut = iri.rfind('/');
  return cut == std::string_view::npos ? iri : iri.substr(cut + 1);
}

std::string_view namespace_of(std::string_view iri) {
  auto cut = iri.rfind('#');
  if (cut == std::string_view::npos) cut = iri.rfind('/');
  // The separator is kept, so namespace_of(iri) followed by local_name(iri) rebuilds the IRI
  // whenever a '#' or '/' exists; without one, both return the whole IRI.
  return cut == std::string_view::npos ? iri : iri.substr(0, cut + 1);
}

bool is_upper_case_letter(char32_t c) {
  if (c >= U'A' && c <= U'Z') return true;
  // The decoder's invalid marker never counts as upper case.
  return c != unicode::kInvalid && c >= 0xC0 && unicode::is_uppercase(c);
}

std::vector<std::string> split_identifier_words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  auto finish = [&] {
    if (!word.empty()) words.push_back(unicode::to_lower(word));
    word.clear();
  };
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t c = unicode::decode_utf8(text, pos);  // a bad byte is kept as it is, one byte at a time
    // Blanks end the word and are dropped.
    if (c == U' ' || c == U'-' || c == U'_') {
      finish();
      continue;
    }
    // The word is closed before the capital is appended, so the capital starts the next word. A
    // run of capitals therefore gives one-letter words.
    if (is_upper_case_letter(c)) finish();
    // The original bytes are appended, not the decoded character, so an undecodable byte stays in
    // the word; lower-casing happens once, in finish.
    word.append(text.substr(start, pos - start));
  }
  finish();
  return words;
}

std::string normalize_name(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t c = unicode::decode_utf8(text, pos);
    if (c < 0x80) {
      if (c >= U'A' && c <= U'Z')
        out.push_back(static_cast<char>(c - U'A' + U'a'));
      else if ((c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9'))
        out.push_back(static_cast<char>(c));
      // ASCII punctuation and blanks are dropped here.
      continue;
    }
    if (c == unicode::kInvalid || c < 0xAA) continue;
    // The character is lower-cased from its original bytes, so the output can differ in length
    // from the input; the reserve above is only a hint.
    if (unicode::is_alphabetic(c) || unicode::is_numeric(c)) out += unicode::to_lower(text.substr(start, pos - start));
  }
  return out;
}

const owl2::Iri& property_iri(const owl2::ObjectPropertyExpression& property) {
  // Both branches return a reference into `property`, so the result is valid only while the
  // expression lives.
  return std::visit(Overload{[](const owl2::ObjectProperty& p) -> const owl2::Iri& { return p.iri; },
                             [](const owl2::ObjectInverseOf& p) -> const owl2::Iri& { return p.property.iri; }},
                    property);
}

void append_named_classes(const owl2::ClassExpression& expression, std::vector<std::string_view>& out) {
  // Property IRIs found by the walk are ignored.
  walk_class_expression(expression, [&](std::string_view iri) { out.push_back(iri); }, [](std::string_view) {});
}

std::vector<std::string_view> named_classes_of(const owl2::ClassExpression& expression) {
  std::vector<std::string_view> out;
  append_named_classes(expression, out);
  return out;
}

std::vector<std::string_view> collect_named_classes(std::span<const owl2::ClassExpression> expressions) {
  std::vector<std::string_view> out;
  for (const auto& expression : expressions) append_named_classes(expression, out);
  // Built-ins are removed only after every expression is walked; erase_if keeps the order of the
  // rest.
  std::erase_if(out, [](std::string_view iri) { return is_builtin_iri(iri); });
  return out;
}

LabelsAndComments collect_labels_and_comments(const owl2::ComponentSet& components) {
  LabelsAndComments out;
  for (const auto& annotated : components) {
    const auto* assertion = std::get_if<owl2::AnnotationAssertion>(&annotated.component);
    if (assertion == nullptr) continue;
    const auto* subject = std::get_if<owl2::Iri>(&assertion->subject);
    const auto* literal = std::get_if<owl2::Literal>(&assertion->value);
    // Assertions on anonymous subjects, or with IRI or anonymous values, are skipped.
    if (subject == nullptr || literal == nullptr) continue;
    const auto property = assertion->property.iri.str();
    // operator[] creates the subject's list on its first label or comment, so only subjects that
    // have one get an entry.
    if (property == kRdfsLabel)
      out.labels[subject->str()].push_back(literal->text);
    else if (property == kRdfsComment)
      out.comments[subject->str()].push_back(literal->text);
  }
  return out;
}

PropertyDomainsRanges collect_property_domains_ranges(const owl2::ComponentSet& components) {
  PropertyDomainsRanges out;
  for (const auto& annotated : components) {
    if (const auto* domain = std::get_if<owl2::ObjectPropertyDomain>(&annotated.component))
      append_named_classes(domain->domain, out.domains[property_iri(domain->property).str()]);
    else if (const auto* range = std::get_if<owl2::ObjectPropertyRange>(&annotated.component))
      append_named_classes(range->range, out.ranges[property_iri(range->property).str()]);
  }
  return out;
}

bool is_undeclared_non_builtin(std::string_view iri, const IriSet& declared) {
  return !declared.contains(iri) && !is_builtin_iri(iri);
}

bool is_in_neither_set(std::string_view iri, const IriSet& first, const IriSet& second) {
  return !first.contains(iri) && !second.contains(iri);
}

ClassSet class_set(const IriListMap& map, std::string_view property) {
  const auto it = map.find(property);
  if (it == map.end()) return std::nullopt;
  // The list is copied so the map stays unchanged. Sorting and then removing adjacent duplicates
  // gives one canonical form: [B, A, B] becomes [A, B].
  auto classes = it->second;
  std::sort(classes.begin(), classes.end());
  classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
  return classes;
}

bool is_in_first_only(std::string_view iri, const IriSet& first, const IriSet& second) {
  return first.contains(iri) && !second.contains(iri);
}

std::vector<std::string> to_strings(std::span<const std::string_view> iris) {
  // Each view becomes an owned string, so the record no longer depends on the component set's
  // texts.
  return std::vector<std::string>(iris.begin(), iris.end());
}

}  // namespace tavoro
