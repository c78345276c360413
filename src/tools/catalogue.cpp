#include "tools/catalogue.hpp"

#include <string>

namespace tavoro {

namespace {

// The example namespace used in the descriptions.
#define EXAMPLE_NS "http://example.org/"

enum class Kind { Text, Texts, Count, Flag, OptionalText };

struct Property {
  const char* name;
  Kind kind;
  const char* description;
};

mcp::Json property_schema(const Property& p) {
  mcp::Json s = mcp::Json::object();  // members in ascending byte order
  s["description"] = p.description;
  switch (p.kind) {
    case Kind::Text: s["type"] = "string"; break;
    case Kind::Texts:
      s["items"] = mcp::Json{{"type", "string"}};
      s["type"] = "array";
      break;
    case Kind::Count: s["type"] = "integer"; break;
    case Kind::Flag: s["type"] = "boolean"; break;
    case Kind::OptionalText:
      s["nullable"] = true;
      s["type"] = "string";
      break;
  }
  return s;
}

mcp::ToolDescriptor descriptor(const char* name, const char* description, std::initializer_list<Property> properties) {
  mcp::Json props = mcp::Json::object();
  mcp::Json required = mcp::Json::array();
  for (const auto& p : properties) {
    props[p.name] = property_schema(p);
    if (p.kind != Kind::OptionalText) required.push_back(p.name);
  }
  mcp::Json schema = mcp::Json::object();
  schema["properties"] = std::move(props);
  if (!required.empty()) schema["required"] = std::move(required);
  schema["type"] = "object";
  mcp::ToolDescriptor d;
  d.name = name;
  d.description = description;
  d.input_schema = std::move(schema);
  return d;
}

constexpr Property path{"owl_file_path", Kind::Text, "Absolute path to the OWL file"};
constexpr Property limit{"limit", Kind::Count, "Maximum number of results to return (default: 100)"};
constexpr Property include_labels{"include_labels", Kind::Flag,
                                  "If true, append human-readable labels after ## comments"};
constexpr Property label_property{"annotation_property", Kind::OptionalText,
                                  "IRI or CURIE of the annotation property to use for labels (default: rdfs:label)"};

}  // namespace

std::vector<mcp::ToolDescriptor> tool_definitions() {
  std::vector<mcp::ToolDescriptor> tools;
  tools.reserve(12);
  tools.push_back(descriptor(
      "add_axiom", "Add a single OWL axiom in functional syntax to the ontology file. E.g. SubClassOf(:Dog :Animal)",
      {path, {"axiom_str", Kind::Text, "Axiom in OWL functional syntax, e.g. SubClassOf(:Dog :Animal)"}}));
  tools.push_back(descriptor(
      "add_axioms", "Add multiple OWL axioms in functional syntax to the ontology file. Stops on the first failure.",
      {path, {"axiom_strs", Kind::Texts, "List of axioms in OWL functional syntax"}}));
  tools.push_back(descriptor("remove_axiom",
                             "Remove a single OWL axiom (given in functional syntax) from the ontology file.",
                             {path, {"axiom_str", Kind::Text, "Axiom in OWL functional syntax to remove"}}));
  tools.push_back(descriptor(
      "find_axioms", "Search axioms in an OWL file using a regex pattern. Returns matching axioms (up to limit).",
      {path, {"pattern", Kind::Text, "Regex pattern to match against functional-syntax axiom strings"}, limit,
       include_labels, label_property}));
  tools.push_back(descriptor("get_all_axioms", "Return all axioms in the OWL file (up to limit).",
                             {path, limit, include_labels, label_property}));
  tools.push_back(descriptor(
      "add_prefix", "Add a prefix mapping (e.g. prefix='ex:' uri='" EXAMPLE_NS "') to the ontology file.",
      {path, {"prefix", Kind::Text, "Prefix name including colon, e.g. 'ex:'"},
       {"uri", Kind::Text, "The full IRI the prefix expands to, e.g. '" EXAMPLE_NS "'"}}));
  tools.push_back(descriptor("ontology_metadata",
                             "Return the ontology-level annotation axioms (metadata header) for the given OWL file.",
                             {path}));
  tools.push_back(descriptor(
      "get_labels_for_iri",
      "Return all label values for a given IRI or CURIE in the ontology file. Defaults to rdfs:label.",
      {path, {"iri", Kind::Text, "Full IRI or CURIE (e.g. 'ex:Dog' or '<" EXAMPLE_NS "Dog>')"},
       {"annotation_property", Kind::OptionalText, "IRI or CURIE of the annotation property (default: rdfs:label)"}}));
  tools.push_back(descriptor(
      "set_ontology_iri",
      "Set or update the ontology IRI (and optional version IRI) for an OWL file. Pass iri=null to clear the "
      "ontology IRI.",
      {path, {"iri", Kind::OptionalText, "The ontology IRI to set (e.g. '" EXAMPLE_NS "my-ontology')"},
       {"version_iri", Kind::OptionalText, "Optional version IRI (e.g. '" EXAMPLE_NS "my-ontology/1.0')"}}));
  tools.push_back(descriptor(
      "test_quality",
      "Evaluate the quality of an OWL ontology using the OQuaRE framework (based on ISO/IEC 25000 SQuaRE). Uses the "
      "quorvel OWL EL reasoner for inferred class hierarchy. Returns a JSON report with: basic metrics (class/property "
      "counts, hierarchy stats), 19 raw + scaled metrics (ANOnto, AROnto, CBOOnto, CROnto, DITOnto, INROnto, "
      "LCOMOnto, NACOnto, NOCOnto, NOMOnto, RFCOnto, RROnto, TMOnto, WMCOnto, plus variants), 22 subcharacteristics, "
      "7 quality characteristics (Structural, Functional Adequacy, Maintainability, Operability, Reliability, "
      "Transferability, Compatibility), and an overall OQuaRE score (1-5 scale, where 1=not acceptable, 3=minimally "
      "acceptable, 5=exceeds requirements).",
      {path}));
  tools.push_back(descriptor(
      "test_pitfalls",
      "Scan an OWL ontology for common modeling pitfalls (inspired by OOPS! - OntOlogy Pitfall Scanner). Returns a "
      "JSON report listing detected issues, their severity, and affected elements. 31 checks: P02 (synonym classes), "
      "P03 (\"is\" relationship), P04 (unconnected elements), P05 (wrong inverses), P06 (class hierarchy cycles), P07 "
      "(merged concepts), P08 (missing annotations), P10 (missing disjointness), P11 (missing domain/range), P12 "
      "(undeclared equivalent properties), P13 (missing inverses, with sub-variants Y/N/S), P19 (multiple "
      "domains/ranges), P20 (misused annotations), P21 (miscellaneous class), P22 (inconsistent naming), P24 "
      "(recursive definitions), P25 (self-inverse), P26 (inverse of symmetric), P27 (wrong equivalent properties), "
      "P28 (wrong symmetric), P29 (wrong transitive), P30 (undeclared equivalent classes), P31 (wrong equivalent "
      "classes), P32 (duplicate labels), P33 (single-property chain), P34 (untyped class), P35 (untyped property), "
      "P36 (URI file extension), P38 (no ontology declaration), P39 (ambiguous namespace), P41 (no license).",
      {path, {"pitfalls", Kind::OptionalText,
              "Comma-separated list of pitfall IDs to check (e.g. \"P04,P08,P11\"). If omitted, all checks run."}}));
  tools.push_back(descriptor(
      "sparql_query",
      "Run a SPARQL query over one or more OWL files. Each file is serialized to RDF and loaded together into an "
      "in-memory store (pass several paths to merge a schema with its ABox or imports before querying), then the "
      "query is evaluated against the merged graph. Returns SPARQL 1.1 JSON results for SELECT/ASK, and a list of "
      "N-Triples for CONSTRUCT/DESCRIBE. Queries run over asserted triples (no reasoning is applied).",
      {{"owl_file_paths", Kind::Texts,
        "Absolute paths to the OWL files to load and merge into one RDF graph before querying"},
       {"query", Kind::Text, "The SPARQL query string (SELECT, ASK, CONSTRUCT, or DESCRIBE)"}}));
  return tools;
}

}  // namespace tavoro
