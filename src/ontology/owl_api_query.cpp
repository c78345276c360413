// Searching the rendered axioms, label lookups, and the two header edits.
#include <fmt/format.h>
#include <re2/re2.h>

#include "ontology/manager.hpp"
#include "owl2/functional.hpp"
#include "owl2/names.hpp"

namespace tavoro {

namespace {

constexpr std::string_view rdfs_label = "http://www.w3.org/2000/01/rdf-schema#label";
constexpr std::string_view version_iri_needs_iri =
    "A version IRI needs an ontology IRI: give the ontology IRI together with the version IRI";

std::string property_or_label(const LoadedOntology& o, const std::optional<std::string>& annotation_property) {
  return annotation_property ? o.resolve_iri(*annotation_property) : std::string(rdfs_label);
}

// Appends the values of every assertion on `subject` with `property` to `out`, in the set's order.
void collect_values(const LoadedOntology::LabelIndex& index, std::string_view subject, std::string_view property,
                    std::vector<std::string>& out) {
  auto it = index.find(subject);
  if (it == index.end()) return;
  for (const auto* a : it->second)
    if (a->property.iri.str() == property) out.push_back(annotation_value_text(a->value));
}

// Calls `f` with each IRI that rendered text names, in order: those in angle brackets, and prefixed names whose
// prefix the mapping declares (the mapping that rendered the text). Quoted literals are passed over; a datatype
// after "^^" counts.
template <class F>
void for_each_iri_in_text(std::string_view text, const owl2::PrefixMapping& prefixes, F&& f) {
  std::string expanded;
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto ends_name = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '(' || c == ')' || c == '<' || c == '>' || c == '"';
  };
  while (i < n) {
    const char c = text[i];
    if (c == '"') {  // a literal, with \" and \\ escaped
      for (++i; i < n && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
      ++i;
    } else if (c == '<') {
      const auto close = text.find('>', i + 1);
      if (close == std::string_view::npos) break;
      if (close > i + 1) f(text.substr(i + 1, close - i - 1));
      i = close + 1;
    } else if (ends_name(c)) {
      ++i;
    } else {
      std::size_t j = i;
      while (j < n && !ends_name(text[j])) ++j;
      std::string_view word = text.substr(i, j - i);
      if (word.starts_with("^^")) word.remove_prefix(2);
      if (word.starts_with("@")) word = {};  // a language tag
      if (const auto colon = word.find(':'); colon != std::string_view::npos && !word.starts_with("_:")) {
        if (const auto* iri = prefixes.find(word.substr(0, colon))) {
          expanded.assign(*iri).append(word.substr(colon + 1));
          f(std::string_view(expanded));
        }
      }
      i = j;
    }
  }
}

RE2::Options regex_options() {
  RE2::Options options;
  options.set_log_errors(false);
  return options;
}

// A pattern with none of the regex syntax characters matches exactly where its text occurs (UTF-8 is
// self-synchronising, so a byte search finds the same places as the matcher), and a plain search costs far less
// than the matcher's set-up for each text.
bool is_plain_text(std::string_view pattern) {
  return pattern.find_first_of("\\^$.|?*+()[]{}") == std::string_view::npos;
}

}  // namespace

std::string annotation_value_text(const owl2::AnnotationValue& value) {
  struct V {
    std::string operator()(const owl2::Iri& iri) const { return iri.text(); }
    std::string operator()(const owl2::AnonymousIndividual& a) const { return a.id; }
    std::string operator()(const owl2::Literal& l) const {
      if (!l.lang.empty()) return l.text + "@" + l.lang;
      return l.text;
    }
  };
  return std::visit(V{}, value);
}

std::string LoadedOntology::resolve_iri(std::string_view text) const {
  if (text.size() >= 2 && text.front() == '<' && text.back() == '>') return std::string(text.substr(1, text.size() - 2));
  if (auto colon = text.find(':'); colon != std::string_view::npos) {
    if (const auto* iri = prefix_mapping.find(text.substr(0, colon)))
      return *iri + std::string(text.substr(colon + 1));
  }
  return std::string(text);
}

const std::vector<std::string>& LoadedOntology::rendered_axioms() const {
  std::lock_guard guard(cache_mutex);
  if (rendered_cache) return *rendered_cache;
  std::vector<std::string> texts;
  texts.reserve(ontology.size());
  owl2::AnnotatedComponent bare;
  for (const auto& c : ontology) {
    if (std::holds_alternative<owl2::OntologyID>(c.component) ||
        std::holds_alternative<owl2::OntologyAnnotation>(c.component))
      continue;
    std::string& text = texts.emplace_back();
    if (c.annotations.empty()) {
      owl2::render_component_into(text, c, prefix_mapping);
    } else {
      bare.component = c.component;
      owl2::render_component_into(text, bare, prefix_mapping);
    }
  }
  return rendered_cache.emplace(std::move(texts));
}

std::expected<std::vector<std::string>, OntologyError> LoadedOntology::find_axioms(
    std::string_view pattern, std::size_t limit, bool include_labels,
    const std::optional<std::string>& annotation_property) const {
  RE2 re(re2::StringPiece(pattern.data(), pattern.size()), regex_options());
  if (!re.ok()) return std::unexpected(OntologyError::regex(re.error()));
  std::vector<std::string> results;
  if (limit == 0) return results;
  const bool plain = is_plain_text(pattern);
  // Repeated searches of an unchanged entry reuse its renderings.
  for (const auto& text : rendered_axioms()) {
    if (plain ? text.find(pattern) == std::string::npos : !RE2::PartialMatch(text, re)) continue;
    results.push_back(include_labels ? append_labels(text, annotation_property) : text);
    if (results.size() >= limit) break;
  }
  return results;
}

const LoadedOntology::LabelIndex& LoadedOntology::label_index() const {
  std::lock_guard guard(cache_mutex);
  if (label_cache) return *label_cache;
  LabelIndex index;
  index.reserve(ontology.size() / 8);
  for (const auto& c : ontology) {
    const auto* a = std::get_if<owl2::AnnotationAssertion>(&c.component);
    if (!a) continue;
    if (const auto* s = std::get_if<owl2::Iri>(&a->subject)) index[s->str()].push_back(a);  // texts live in the set
  }
  return label_cache.emplace(std::move(index));
}

std::string LoadedOntology::append_labels(std::string_view text,
                                          const std::optional<std::string>& annotation_property) const {
  const std::string property = property_or_label(*this, annotation_property);
  const LabelIndex& index = label_index();
  std::vector<std::string> entries;
  std::vector<std::string> values;
  if (!index.empty()) {
    for_each_iri_in_text(text, prefix_mapping, [&](std::string_view iri) {
      values.clear();
      collect_values(index, iri, property, values);
      if (!values.empty()) entries.push_back(fmt::format("<{}> # {}", iri, fmt::join(values, ", ")));
    });
  }
  if (entries.empty()) return std::string(text);
  return fmt::format("{} ## {}", text, fmt::join(entries, "; "));
}

std::vector<std::string> LoadedOntology::get_labels_for_iri(
    std::string_view iri, const std::optional<std::string>& annotation_property) const {
  const std::string property = property_or_label(*this, annotation_property);
  const std::string resolved = resolve_iri(iri);
  // The assertions on the resolved IRI, then those on the text as written when that differs.
  std::vector<const owl2::AnnotationAssertion*> found;
  const LabelIndex& index = label_index();
  for (std::string_view subject : {std::string_view(resolved), iri}) {
    if (auto it = index.find(subject); it != index.end()) found.insert(found.end(), it->second.begin(), it->second.end());
    if (resolved == iri) break;
  }
  std::vector<std::string> values;
  for (const auto* a : found)
    if (a->property.iri.str() == property) values.push_back(annotation_value_text(a->value));
  return values;
}

std::expected<std::string, OntologyError> LoadedOntology::add_prefix(std::string_view prefix, std::string_view uri) {
  if (read_only) return std::unexpected(OntologyError::read_only());
  std::string_view name = prefix;
  while (!name.empty() && name.back() == ':') name.remove_suffix(1);
  // Both are checked before the mapping changes, so that a refused prefix leaves it as it was: every later axiom
  // text is parsed with the mapping, and every functional-syntax save writes it.
  auto refuse = [](std::string reason) {
    return std::unexpected(OntologyError::parse(fmt::format("Failed to add prefix: {}", reason)));
  };
  if (name != "_" && !name.empty() && !owl2::is_prefix_name(name))
    return refuse(fmt::format("'{}' is not a prefix name: it must start with a letter and hold only letters, "
                              "digits, '_', '-' and '.', not ending in '.'",
                              name));
  if (name != "_" && !owl2::is_prefix_iri(uri))
    return refuse(fmt::format("'{}' is not an absolute IRI: it needs a scheme such as 'http:' and may not hold "
                              "white space or any of <>\"{{}}|^`\\",
                              uri));
  owl2::PrefixMapping before = prefix_mapping;
  if (auto added = owl2::add_named_prefix(prefix_mapping, name, uri); !added)
    return std::unexpected(OntologyError::parse(fmt::format("Failed to add prefix: {}", added.error().message)));
  if (auto saved = save(); !saved) {
    prefix_mapping = std::move(before);  // a failed save takes the change back
    return std::unexpected(saved.error());
  }
  return fmt::format("Added prefix {}=<{}>", prefix, uri);
}

std::expected<std::string, OntologyError> LoadedOntology::set_ontology_iri(
    const std::optional<std::string>& iri, const std::optional<std::string>& version_iri) {
  if (read_only) return std::unexpected(OntologyError::read_only());
  // A version IRI without an IRI would be kept in memory but could not be written to the file.
  if (version_iri && !iri) return std::unexpected(OntologyError::parse(std::string(version_iri_needs_iri)));
  std::vector<owl2::AnnotatedComponent> old_ids;
  for (const auto& c : ontology)
    if (std::holds_alternative<owl2::OntologyID>(c.component)) old_ids.push_back(c);
  written_order.remove(ontology, old_ids);
  owl2::OntologyID id;
  if (iri) id.iri = owl2::make_iri(iri_cache, resolve_iri(*iri));
  if (version_iri) id.version_iri = owl2::make_iri(iri_cache, resolve_iri(*version_iri));
  const owl2::AnnotatedComponent new_id{std::move(id), {}};
  written_order.insert(ontology, std::span(&new_id, 1));
  if (auto saved = save(); !saved) {
    // A failed save takes the change back, so that memory stays what the file holds.
    written_order.remove(ontology, std::span(&new_id, 1));
    written_order.insert(ontology, old_ids);
    return std::unexpected(saved.error());
  }
  std::vector<std::string> parts;
  if (iri) parts.push_back(fmt::format("IRI set to <{}>", *iri));
  if (version_iri) parts.push_back(fmt::format("version IRI set to <{}>", *version_iri));
  if (parts.empty()) return std::string("Ontology IRI cleared");
  return fmt::format("{}", fmt::join(parts, ", "));
}

}  // namespace tavoro
