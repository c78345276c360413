// Checks on the ontology as a whole, through its header: a file extension in the ontology IRI, no ontology IRI
// (reported twice, as a missing declaration and as an ambiguous namespace), and no licence statement.
#include <array>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pitfalls/catalogue.hpp"
#include "pitfalls/checks.hpp"

namespace tavoro {

namespace {

// The extensions looked for in the ontology IRI, in test order: ".rdfxml" before ".rdf", which it begins with.
constexpr std::array<std::string_view, 5> file_extensions = {".owl", ".rdfxml", ".rdf", ".ttl", ".n3"};

// The annotation properties whose use counts as a licence statement, compared byte for byte.
constexpr std::array<std::string_view, 5> license_properties = {
    "http://schema.org/license",
    "http://purl.org/dc/terms/license",
    "http://creativecommons.org/ns#license",
    "http://purl.org/dc/elements/1.1/rights",
    "http://www.w3.org/1999/xhtml/vocab#license",
};

bool has_ontology_iri(const owl2::ComponentSet& components) {
  for (const auto& ac : components) {
    const auto* id = std::get_if<owl2::OntologyID>(&ac.component);
    if (id != nullptr && id->iri) return true;
  }
  return false;
}

bool is_license_property(const owl2::AnnotationProperty& property) {
  for (const std::string_view p : license_properties) {
    if (property.iri.str() == p) return true;
  }
  return false;
}

// `text` with its first two "{}" replaced by `first` and `second`.
std::string fill_template(std::string_view text, std::string_view first, std::string_view second) {
  std::string out;
  out.reserve(text.size() + first.size() + second.size());
  std::size_t filled = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (filled < 2 && text.substr(i, 2) == "{}") {
      out += filled == 0 ? first : second;
      ++filled;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<PitfallRecord> header_record(std::string_view id) {
  std::vector<PitfallRecord> records;
  records.push_back(make_record(id, {}));
  return records;
}

}  // namespace

std::vector<PitfallRecord> check_file_extension_in_uri(const owl2::ComponentSet& components) {
  for (const auto& ac : components) {
    const auto* id = std::get_if<owl2::OntologyID>(&ac.component);
    if (id == nullptr || !id->iri) continue;
    const std::string_view iri = id->iri->str();
    for (const std::string_view extension : file_extensions) {
      if (iri.find(extension) == std::string_view::npos) continue;
      PitfallRecord record = make_record("P36", {std::string(iri)});
      record.description = fill_template(record.description, iri, extension);
      std::vector<PitfallRecord> records;
      records.push_back(std::move(record));
      return records;
    }
  }
  return {};
}

std::vector<PitfallRecord> check_missing_ontology_declaration(const owl2::ComponentSet& components) {
  if (has_ontology_iri(components)) return {};
  return header_record("P38");
}

std::vector<PitfallRecord> check_ambiguous_namespace(const owl2::ComponentSet& components) {
  if (has_ontology_iri(components)) return {};
  return header_record("P39");
}

std::vector<PitfallRecord> check_missing_license(const owl2::ComponentSet& components) {
  for (const auto& ac : components) {
    if (const auto* a = std::get_if<owl2::AnnotationAssertion>(&ac.component)) {
      if (is_license_property(a->property)) return {};
    } else if (const auto* a = std::get_if<owl2::OntologyAnnotation>(&ac.component)) {
      if (is_license_property(a->annotation.property)) return {};
    }
  }
  return header_record("P41");
}

}  // namespace tavoro
