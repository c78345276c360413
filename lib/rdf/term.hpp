// RDF terms and triples: IRIs, blank nodes and literals as plain values.
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace rdf {

namespace vocab {
inline constexpr std::string_view rdf_ns = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr std::string_view rdfs_ns = "http://www.w3.org/2000/01/rdf-schema#";
inline constexpr std::string_view xsd_ns = "http://www.w3.org/2001/XMLSchema#";
inline constexpr std::string_view owl_ns = "http://www.w3.org/2002/07/owl#";
inline constexpr std::string_view xsd_string = "http://www.w3.org/2001/XMLSchema#string";
inline constexpr std::string_view rdf_lang_string = "http://www.w3.org/1999/02/22-rdf-syntax-ns#langString";
inline constexpr std::string_view rdf_xml_literal = "http://www.w3.org/1999/02/22-rdf-syntax-ns#XMLLiteral";
}  // namespace vocab

enum class TermKind : unsigned char { Iri, BlankNode, Literal };

// One RDF term. `value` is the IRI, the blank-node label (without "_:") or the literal's lexical form.
// A literal always has a datatype: xsd:string for a simple literal, rdf:langString when `language` is set.
struct RdfTerm {
  TermKind kind = TermKind::Iri;
  std::string value;
  std::string datatype;
  std::string language;

  static RdfTerm iri(std::string v) { return {TermKind::Iri, std::move(v), {}, {}}; }
  static RdfTerm blank(std::string label) { return {TermKind::BlankNode, std::move(label), {}, {}}; }
  static RdfTerm literal(std::string lexical, std::string datatype = std::string(vocab::xsd_string)) {
    return {TermKind::Literal, std::move(lexical), std::move(datatype), {}};
  }
  static RdfTerm lang_literal(std::string lexical, std::string lang) {
    return {TermKind::Literal, std::move(lexical), std::string(vocab::rdf_lang_string), std::move(lang)};
  }

  bool is_iri() const { return kind == TermKind::Iri; }
  bool is_blank() const { return kind == TermKind::BlankNode; }
  bool is_literal() const { return kind == TermKind::Literal; }

  friend bool operator==(const RdfTerm&, const RdfTerm&) = default;
  friend auto operator<=>(const RdfTerm&, const RdfTerm&) = default;
};

struct RdfTriple {
  RdfTerm subject;
  RdfTerm predicate;
  RdfTerm object;

  friend bool operator==(const RdfTriple&, const RdfTriple&) = default;
  friend auto operator<=>(const RdfTriple&, const RdfTriple&) = default;
};

struct RdfTermHash {
  std::size_t operator()(const RdfTerm& t) const noexcept {
    std::size_t h = std::hash<std::string_view>{}(t.value);
    h ^= std::hash<std::string_view>{}(t.datatype) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= std::hash<std::string_view>{}(t.language) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h ^ static_cast<std::size_t>(t.kind);
  }
};

}  // namespace rdf
