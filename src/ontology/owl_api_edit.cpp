// Adding and removing axioms given as functional-syntax text.
#include <fmt/format.h>

#include "ontology/manager.hpp"
#include "owl2/functional.hpp"

namespace tavoro {

namespace {

// Declared ahead of the entry's own prefixes so that owl:, rdf:, rdfs: and xsd: names parse in
// axiom text even when the entry's mapping lacks them.
constexpr std::string_view fixed_prefixes =
    "Prefix(owl:=<http://www.w3.org/2002/07/owl#>)\n"
    "Prefix(rdf:=<http://www.w3.org/1999/02/22-rdf-syntax-ns#>)\n"
    "Prefix(rdfs:=<http://www.w3.org/2000/01/rdf-schema#>)\n"
    "Prefix(xsd:=<http://www.w3.org/2001/XMLSchema#>)\n";

// The text is parsed as the body of an Ontology(...) wrapper, so anything the reader takes as the
// ontology's ID or as an ontology-level annotation is dropped here and only axioms reach an edit.
bool is_header_component(const owl2::Component& c) {
  return std::holds_alternative<owl2::OntologyID>(c) || std::holds_alternative<owl2::OntologyAnnotation>(c);
}

}  // namespace

std::expected<std::vector<owl2::AnnotatedComponent>, OntologyError> parse_axiom_str(LoadedOntology& entry,
                                                                                    std::string_view text) {
  std::string doc;
  // Only a capacity hint: 64 bytes is a guessed size per prefix line, so a longer prefix just
  // makes the string grow.
  doc.reserve(fixed_prefixes.size() + text.size() + 64 * entry.prefix_mapping.named.size() + 16);
  doc.append(fixed_prefixes);
  for (const auto& [name, iri] : entry.prefix_mapping.named) {
    doc.append("Prefix(").append(name).append(":=<").append(iri).append(">)\n");
  }
  doc.append("Ontology(\n").append(text).append("\n)\n");

  auto parsed = owl2::read_functional_syntax(doc, entry.iri_cache);
  if (!parsed) return std::unexpected(OntologyError::parse(parsed.error().display()));
  std::vector<owl2::AnnotatedComponent> out;
  out.reserve(parsed->components.size());
  for (const auto& c : parsed->components)
    if (!is_header_component(c.component)) out.push_back(c);
  return out;
}

// The rollback removes exactly what insert reported in `inserted`, not the whole input, and save's
// result is returned unchanged.
std::expected<void, OntologyError> LoadedOntology::insert_and_save(std::span<const owl2::AnnotatedComponent> components) {
  std::vector<owl2::AnnotatedComponent> inserted;
  written_order.insert(ontology, components, &inserted);
  auto saved = save();
  if (!saved) {
    // A failed save takes the change back, so that memory stays what the file holds.
    written_order.remove(ontology, inserted);
  }
  return saved;
}

std::expected<std::string, OntologyError> LoadedOntology::add_axiom(std::string_view text) {
  if (read_only) return std::unexpected(OntologyError::read_only());
  auto components = parse_axiom_str(*this, text);
  if (!components) return std::unexpected(components.error());
  // Text that parses to nothing gives a warning as a success value, with nothing inserted and no
  // save.
  if (components->empty()) return fmt::format("Warning: no axiom parsed from: {}", text);
  // The count comes from the parsed components before the insert, not from what insert reported.
  const std::size_t count = components->size();
  if (auto saved = insert_and_save(*components); !saved) return std::unexpected(saved.error());
  return fmt::format("Successfully added {} axiom(s)", count);
}

// Every text is parsed before anything is inserted, so one unparsable text leaves memory and file
// unchanged. The batch then goes through one insert and one save. An empty list still saves and
// reports 0 axioms, with no warning.
std::expected<std::string, OntologyError> LoadedOntology::add_axioms(const std::vector<std::string>& texts) {
  if (read_only) return std::unexpected(OntologyError::read_only());
  std::vector<owl2::AnnotatedComponent> all;
  for (const auto& text : texts) {
    auto components = parse_axiom_str(*this, text);
    if (!components) return std::unexpected(components.error());
    std::move(components->begin(), components->end(), std::back_inserter(all));
  }
  const std::size_t count = all.size();
  if (auto saved = insert_and_save(all); !saved) return std::unexpected(saved.error());
  return fmt::format("Successfully added {} axiom(s)", count);
}

std::expected<std::string, OntologyError> LoadedOntology::remove_axiom(std::string_view text) {
  if (read_only) return std::unexpected(OntologyError::read_only());
  auto components = parse_axiom_str(*this, text);
  if (!components) return std::unexpected(components.error());
  std::vector<owl2::AnnotatedComponent> removed;
  written_order.remove(ontology, *components, &removed);
  // Nothing matched, so no save happens and the result is a warning rather than an error.
  if (removed.empty()) return fmt::format("Warning: axiom not found in ontology: {}", text);
  if (auto saved = save(); !saved) {
    // A failed save takes the change back, so that memory stays what the file holds.
    written_order.insert(ontology, removed);
    return std::unexpected(saved.error());
  }
  return fmt::format("Successfully removed {} axiom(s)", removed.size());
}

}  // namespace tavoro
