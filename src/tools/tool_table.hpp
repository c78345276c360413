// The twelve tools, each described once, in tool order: the order of the catalogue, of the subcommands in help, and
// of the alternatives of OntologyTools.
//
// Adding a tool: its argument record (args.hpp), its tool function (functions.hpp), and one description here.
#pragma once

#include <array>
#include <string_view>
#include <tuple>
#include <variant>

#include "tools/tool_description.hpp"

namespace tavoro {

namespace tool_fields {

// The example namespace of the descriptions.
#define TAVORO_EXAMPLE_NS "http://example.org/"

// Shared by the catalogue's property description and the option's help, so both say the same about
// the file.
inline constexpr std::string_view file_text = "Absolute path to the OWL file";

// Each helper needs R to have a member of that name whose type is one of the five FieldMember
// types; that type fixes the field's kind. Here a std::string member makes the field a text,
// required in every call. The option id "file" is shown by help as FILE.
template <class R>
FieldDescription<R> owl_file_path() {
  return {"owl_file_path", &R::owl_file_path, file_text, {"file", "--file", file_text}};
}
// The "default: 100" is only description text; nothing here sets the value.
template <class R>
FieldDescription<R> limit() {
  return {"limit", &R::limit, "Maximum number of results to return (default: 100)",
          {"limit", "--limit", "Maximum number of results to return"}};
}
// As a bool member this is a flag, so it is false when a call leaves it out; the option help drops
// the "If true".
template <class R>
FieldDescription<R> include_labels() {
  return {"include_labels", &R::include_labels, "If true, append human-readable labels after ## comments",
          {"include_labels", "--include-labels", "Append human-readable labels after ## comments"}};
}
// The helper's name differs from the field it describes. The JSON key, property name and option id
// are all annotation_property. find_axioms and get_all_axioms use this helper; get_labels_for_iri
// spells out its own field with other wording.
template <class R>
FieldDescription<R> label_property() {
  return {"annotation_property", &R::annotation_property,
          "IRI or CURIE of the annotation property to use for labels (default: rdfs:label)",
          {"annotation_property", "--annotation-property", "IRI or CURIE of the annotation property to use for labels"}};
}

}  // namespace tool_fields

// A std::tuple whose element types are deduced from the twelve descriptions, so every record type
// must appear once: tool_description<R> looks a description up by type. The order sets the indices
// of OntologyTools that run_tool's switch relies on, so moving an entry means renumbering those
// cases. Default arguments are not part of a function's type, so run_add_axiom and the other tools
// declared with Turn* pick the second alternative of run. Adjacent string literals join the
// example namespace into the descriptions, and the macro is undefined after the table.
inline const std::tuple tool_table{
    ToolDescription<AddAxiom>{
        "add_axiom",
        "Add a single OWL axiom in functional syntax to the ontology file. E.g. SubClassOf(:Dog :Animal)",
        "add-axiom",
        "Add a single OWL axiom in functional syntax to an ontology file",
        {tool_fields::owl_file_path<AddAxiom>(),
         {"axiom_str", &AddAxiom::axiom_str, "Axiom in OWL functional syntax, e.g. SubClassOf(:Dog :Animal)",
          {"axiom", "--axiom", "Axiom in OWL functional syntax, e.g. SubClassOf(:Dog :Animal)"}}},
        run_add_axiom},
    ToolDescription<AddAxioms>{
        "add_axioms",
        "Add multiple OWL axioms in functional syntax to the ontology file. Stops on the first failure.",
        "add-axioms",
        "Add multiple OWL axioms in functional syntax (stops on first failure)",
        {tool_fields::owl_file_path<AddAxioms>(),
         {"axiom_strs", &AddAxioms::axiom_strs, "List of axioms in OWL functional syntax",
          {"axioms", "--axiom", "Axioms in OWL functional syntax (one per --axiom flag)"}}},
        run_add_axioms},
    ToolDescription<RemoveAxiom>{
        "remove_axiom",
        "Remove a single OWL axiom (given in functional syntax) from the ontology file.",
        "remove-axiom",
        "Remove a single OWL axiom from an ontology file",
        {tool_fields::owl_file_path<RemoveAxiom>(),
         {"axiom_str", &RemoveAxiom::axiom_str, "Axiom in OWL functional syntax to remove",
          {"axiom", "--axiom", "Axiom in OWL functional syntax to remove"}}},
        run_remove_axiom},
    ToolDescription<FindAxioms>{
        "find_axioms",
        "Search axioms in an OWL file using a regex pattern. Returns matching axioms (up to limit).",
        "find-axioms",
        "Search axioms in an OWL file using a regex pattern",
        {tool_fields::owl_file_path<FindAxioms>(),
         {"pattern", &FindAxioms::pattern, "Regex pattern to match against functional-syntax axiom strings",
          {"pattern", "--pattern", "Regex pattern to match against functional-syntax axiom strings"}},
         tool_fields::limit<FindAxioms>(), tool_fields::include_labels<FindAxioms>(),
         tool_fields::label_property<FindAxioms>()},
        run_find_axioms},
    ToolDescription<GetAllAxioms>{
        "get_all_axioms",
        "Return all axioms in the OWL file (up to limit).",
        "get-all-axioms",
        "Return all axioms in an OWL file (up to limit)",
        {tool_fields::owl_file_path<GetAllAxioms>(), tool_fields::limit<GetAllAxioms>(),
         tool_fields::include_labels<GetAllAxioms>(), tool_fields::label_property<GetAllAxioms>()},
        run_get_all_axioms},
    ToolDescription<AddPrefix>{
        "add_prefix",
        "Add a prefix mapping (e.g. prefix='ex:' uri='" TAVORO_EXAMPLE_NS "') to the ontology file.",
        "add-prefix",
        "Add a prefix mapping to an ontology file",
        {tool_fields::owl_file_path<AddPrefix>(),
         {"prefix", &AddPrefix::prefix, "Prefix name including colon, e.g. 'ex:'",
          {"prefix", "--prefix", "Prefix name including colon, e.g. 'ex:'"}},
         {"uri", &AddPrefix::uri, "The full IRI the prefix expands to, e.g. '" TAVORO_EXAMPLE_NS "'",
          {"uri", "--uri", "The full IRI the prefix expands to"}}},
        run_add_prefix},
    ToolDescription<OntologyMetadata>{
        "ontology_metadata",
        "Return the ontology-level annotation axioms (metadata header) for the given OWL file.",
        "ontology-metadata",
        "Return ontology-level annotation axioms (metadata header)",
        {tool_fields::owl_file_path<OntologyMetadata>()},
        run_ontology_metadata},
    ToolDescription<GetLabelsForIri>{
        "get_labels_for_iri",
        "Return all label values for a given IRI or CURIE in the ontology file. Defaults to rdfs:label.",
        "get-labels-for-iri",
        "Return all label values for a given IRI or CURIE",
        {tool_fields::owl_file_path<GetLabelsForIri>(),
         {"iri", &GetLabelsForIri::iri, "Full IRI or CURIE (e.g. 'ex:Dog' or '<" TAVORO_EXAMPLE_NS "Dog>')",
          {"iri", "--iri", "Full IRI or CURIE (e.g. 'ex:Dog' or '<" TAVORO_EXAMPLE_NS "Dog>')"}},
         {"annotation_property", &GetLabelsForIri::annotation_property,
          "IRI or CURIE of the annotation property (default: rdfs:label)",
          {"annotation_property", "--annotation-property",
           "IRI or CURIE of the annotation property (default: rdfs:label)"}}},
        run_get_labels_for_iri},
    ToolDescription<SetOntologyIri>{
        "set_ontology_iri",
        "Set or update the ontology IRI (and optional version IRI) for an OWL file. Pass iri=null to clear the "
        "ontology IRI.",
        "set-ontology-iri",
        "Set or update the ontology IRI (and optional version IRI)",
        {tool_fields::owl_file_path<SetOntologyIri>(),
         {"iri", &SetOntologyIri::iri, "The ontology IRI to set (e.g. '" TAVORO_EXAMPLE_NS "my-ontology')",
          {"iri", "--iri", "The ontology IRI to set"}},
         {"version_iri", &SetOntologyIri::version_iri,
          "Optional version IRI (e.g. '" TAVORO_EXAMPLE_NS "my-ontology/1.0')",
          {"version_iri", "--version-iri", "Optional version IRI"}}},
        run_set_ontology_iri},
    ToolDescription<TestQuality>{
        "test_quality",
        "Evaluate the quality of an OWL ontology using the OQuaRE framework (based on ISO/IEC 25000 SQuaRE). Uses the "
        "quorvel OWL EL reasoner for inferred class hierarchy. Returns a JSON report with: basic metrics "
        "(class/property counts, hierarchy stats), 19 raw + scaled metrics (ANOnto, AROnto, CBOOnto, CROnto, DITOnto, "
        "INROnto, LCOMOnto, NACOnto, NOCOnto, NOMOnto, RFCOnto, RROnto, TMOnto, WMCOnto, plus variants), 22 "
        "subcharacteristics, 7 quality characteristics (Structural, Functional Adequacy, Maintainability, "
        "Operability, Reliability, Transferability, Compatibility), and an overall OQuaRE score (1-5 scale, where "
        "1=not acceptable, 3=minimally acceptable, 5=exceeds requirements).",
        "test-quality",
        "Evaluate ontology quality using the OQuaRE framework",
        {tool_fields::owl_file_path<TestQuality>()},
        run_test_quality},
    ToolDescription<TestPitfalls>{
        "test_pitfalls",
        "Scan an OWL ontology for common modeling pitfalls (inspired by OOPS! - OntOlogy Pitfall Scanner). Returns a "
        "JSON report listing detected issues, their severity, and affected elements. 31 checks: P02 (synonym "
        "classes), P03 (\"is\" relationship), P04 (unconnected elements), P05 (wrong inverses), P06 (class hierarchy "
        "cycles), P07 (merged concepts), P08 (missing annotations), P10 (missing disjointness), P11 (missing "
        "domain/range), P12 (undeclared equivalent properties), P13 (missing inverses, with sub-variants Y/N/S), P19 "
        "(multiple domains/ranges), P20 (misused annotations), P21 (miscellaneous class), P22 (inconsistent naming), "
        "P24 (recursive definitions), P25 (self-inverse), P26 (inverse of symmetric), P27 (wrong equivalent "
        "properties), P28 (wrong symmetric), P29 (wrong transitive), P30 (undeclared equivalent classes), P31 (wrong "
        "equivalent classes), P32 (duplicate labels), P33 (single-property chain), P34 (untyped class), P35 (untyped "
        "property), P36 (URI file extension), P38 (no ontology declaration), P39 (ambiguous namespace), P41 (no "
        "license).",
        "test-pitfalls",
        "Scan an OWL ontology for common modeling pitfalls",
        {tool_fields::owl_file_path<TestPitfalls>(),
         {"pitfalls", &TestPitfalls::pitfalls,
          "Comma-separated list of pitfall IDs to check (e.g. \"P04,P08,P11\"). If omitted, all checks run.",
          {"pitfalls", "--pitfalls", "Comma-separated list of pitfall IDs to check (e.g. \"P04,P08,P11\")"}}},
        run_test_pitfalls},
    ToolDescription<SparqlQuery>{
        "sparql_query",
        "Run a SPARQL query over one or more OWL files. Each file is serialized to RDF and loaded together into an "
        "in-memory store (pass several paths to merge a schema with its ABox or imports before querying), then the "
        "query is evaluated against the merged graph. Returns SPARQL 1.1 JSON results for SELECT/ASK, and a list of "
        "N-Triples for CONSTRUCT/DESCRIBE. Queries run over asserted triples (no reasoning is applied).",
        "sparql",
        "Run a SPARQL query over one or more OWL files (merged into one RDF graph)",
        {{"owl_file_paths", &SparqlQuery::owl_file_paths,
          "Absolute paths to the OWL files to load and merge into one RDF graph before querying",
          {"files", "--file", "Absolute path to an OWL file. Repeat --file to merge several (e.g. schema + ABox)"}},
         {"query", &SparqlQuery::query, "The SPARQL query string (SELECT, ASK, CONSTRUCT, or DESCRIBE)",
          {"query", "--query", "SPARQL query string (SELECT, ASK, CONSTRUCT, or DESCRIBE)"}}},
        run_sparql_query},
};

#undef TAVORO_EXAMPLE_NS

// ---- derived from the table ----------------------------------------------------------------------------------

template <class Table>
struct RecordsOf;
// Unpacks the table's ToolDescription<R>... into std::variant<R...>, keeping table order. The
// primary template is left undefined, so a table of any other shape fails to compile. The
// remove_cvref_t below strips the const of tool_table so that this specialization matches.
template <class... R>
struct RecordsOf<std::tuple<ToolDescription<R>...>> {
  using type = std::variant<R...>;
};

// One typed tool call: the record of one tool.
using OntologyTools = RecordsOf<std::remove_cvref_t<decltype(tool_table)>>::type;

// std::get by type compiles only when R names exactly one description. The reference points into
// the inline table, so it stays valid for the whole program.
template <class R>
const ToolDescription<R>& tool_description() {
  return std::get<ToolDescription<R>>(tool_table);
}

// Calls f with each description in tool order until f gives true; tells whether one did.
template <class F>
bool find_tool(F&& f) {
  // The || fold stops at the first true, so later descriptions are never passed to f. For example,
  // if f gives true on the third description, f runs three times and the result is true. Every
  // description has its own type, so f must be generic.
  return std::apply([&](const auto&... tool) { return (f(tool) || ...); }, tool_table);
}

// Calls f with each description in tool order.
template <class F>
void for_each_tool(F&& f) {
  // The comma fold calls f on every description, left to right in tuple order, and ignores what f
  // returns.
  std::apply([&](const auto&... tool) { (f(tool), ...); }, tool_table);
}

// The MCP name of the tool a call holds.
inline std::string_view tool_name(const OntologyTools& call) {
  // Visits the call's record type R and reads the name from that record's description; for
  // example, a FindAxioms call gives "find_axioms".
  return std::visit([]<class R>(const R&) { return tool_description<R>().name; }, call);
}

// Whether the call edits a file: its tool function is the kind that is lent the call's turn.
inline bool edits_a_file(const OntologyTools& call) {
  // Decided by the type alone, with no argument looked at. In this table five tools take a Turn*:
  // add_axiom, add_axioms, remove_axiom, add_prefix and set_ontology_iri.
  return std::visit(
      []<class R>(const R&) {
        // run holds the three-parameter alternative exactly when the table's function was declared
        // with a Turn* parameter.
        return std::holds_alternative<Task<ToolResult> (*)(SharedManager, R, Turn*)>(tool_description<R>().run);
      },
      call);
}

// The tool names, in tool order.
inline const auto tool_names = std::apply(
    [](const auto&... tool) { return std::array<std::string_view, sizeof...(tool)>{tool.name...}; }, tool_table);

}  // namespace tavoro
