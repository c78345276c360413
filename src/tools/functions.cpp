/*
 * Implements the file tools and the builders that wrap text into an MCP tool result. Reading tools
 * run their work through with_entry on a const entry. Editing tools run it through
 * with_entry_for_edit, which begins a file edit before the work and ends it after. Each work
 * lambda turns the entry's answer into a ToolResult, mapping an OntologyError to
 * ToolCallError::ontology. is_header tells header components from axioms, and both are rendered
 * without their annotations.
 */
#include "tools/functions.hpp"

#include "ontology/file_edit.hpp"
#include "owl2/functional.hpp"

namespace tavoro {

namespace {

// Header components are the ontology ID and the ontology annotations. render_all_axioms skips
// exactly these and render_ontology_header keeps only these, so each component lands in one of the
// two lists.
bool is_header(const owl2::Component& c) {
  return std::holds_alternative<owl2::OntologyID>(c) || std::holds_alternative<owl2::OntologyAnnotation>(c);
}

// With no annotations, c is rendered as it is. Otherwise a copy of its component with an empty
// annotation list is rendered, so annotations never reach the text.
void render_bare(std::string& out, const owl2::AnnotatedComponent& c, const owl2::PrefixMapping& prefixes) {
  if (c.annotations.empty()) {
    owl2::render_component_into(out, c, prefixes);
  } else {
    owl2::render_component_into(out, owl2::AnnotatedComponent{c.component, {}}, prefixes);
  }
}

// The frame of the editing tools: the same, with the file's lock held from loading to saving (see file_edit).
template <class Work>
Task<ToolResult> with_entry_for_edit(SharedManager manager, const std::string& path, bool create_if_missing, Turn* turn,
                                     Work work) {
  // When the edit cannot begin, its error is returned at once: the work is not run and
  // end_file_edit is not called.
  auto edit = co_await begin_file_edit(std::move(manager), path, create_if_missing, turn);
  if (!edit) co_return std::unexpected(ToolCallError::ontology(edit.error()));
  ToolResult result = work(*edit->edit.entry);
  // end_file_edit runs after the work and is told whether the work succeeded; only then is the
  // result handed back.
  end_file_edit(edit->store.manager(), edit->edit, result.has_value());
  co_return result;
}

// A std::string answer becomes one text block. Any other T is moved into text_lines_result, one
// block per element, so T must convert to a vector of strings.
template <class T>
ToolResult text_or_error(std::expected<T, OntologyError> r) {
  if (!r) return std::unexpected(ToolCallError::ontology(r.error()));
  if constexpr (std::is_same_v<T, std::string>) {
    return text_result(std::move(*r));
  } else {
    return text_lines_result(std::move(*r));
  }
}

}  // namespace

mcp::CallToolResult text_result(std::string text) {
  // Not a braced list: its elements would be copied, and a SPARQL answer may be hundreds of MB.
  std::vector<mcp::TextContent> blocks;
  blocks.push_back(mcp::text_content(std::move(text)));
  return mcp::call_tool_result(std::move(blocks));
}

mcp::CallToolResult text_lines_result(std::vector<std::string> lines) {
  std::vector<mcp::TextContent> blocks;
  blocks.reserve(lines.size());
  for (auto& l : lines) blocks.push_back(mcp::text_content(std::move(l)));
  return mcp::call_tool_result(std::move(blocks));
}

// Example: limit 2 over [ontology ID, A, B, C] skips the ID, renders A and B, then breaks. The
// size check comes after the push, so limit 0 needs the early return; without it, one axiom would
// still be pushed.
std::vector<std::string> render_all_axioms(const LoadedOntology& entry, std::size_t limit, bool include_labels,
                                           const std::optional<std::string>& annotation_property) {
  std::vector<std::string> out;
  if (limit == 0) return out;
  for (const auto& c : entry.ontology) {
    if (is_header(c.component)) continue;
    std::string text;
    render_bare(text, c, entry.prefix_mapping);
    out.push_back(include_labels ? entry.append_labels(text, annotation_property) : std::move(text));
    if (out.size() >= limit) break;
  }
  return out;
}

std::vector<std::string> render_ontology_header(const LoadedOntology& entry) {
  std::vector<std::string> out;
  for (const auto& c : entry.ontology) {
    if (!is_header(c.component)) continue;
    std::string text;
    render_bare(text, c, entry.prefix_mapping);
    out.push_back(std::move(text));
  }
  return out;
}

// The lambda captures args by reference. args lives in this coroutine's frame until the coroutine
// returns, so the reference holds across the awaits. create_if_missing is true, so adding to a
// missing file creates it.
Task<ToolResult> run_add_axiom(SharedManager manager, AddAxiom args, Turn* turn) {
  co_return co_await with_entry_for_edit(std::move(manager), args.owl_file_path, true, turn,
                                [&](LoadedOntology& e) { return text_or_error(e.add_axiom(args.axiom_str)); });
}

Task<ToolResult> run_add_axioms(SharedManager manager, AddAxioms args, Turn* turn) {
  co_return co_await with_entry_for_edit(std::move(manager), args.owl_file_path, true, turn,
                                [&](LoadedOntology& e) { return text_or_error(e.add_axioms(args.axiom_strs)); });
}

// create_if_missing is false here, so removing from a missing file is an error rather than a new
// file.
Task<ToolResult> run_remove_axiom(SharedManager manager, RemoveAxiom args, Turn* turn) {
  co_return co_await with_entry_for_edit(std::move(manager), args.owl_file_path, false, turn,
                                [&](LoadedOntology& e) { return text_or_error(e.remove_axiom(args.axiom_str)); });
}

Task<ToolResult> run_find_axioms(SharedManager manager, FindAxioms args) {
  co_return co_await with_entry(std::move(manager), args.owl_file_path, false, [&](const LoadedOntology& e) {
    return text_or_error(e.find_axioms(args.pattern, args.limit, args.include_labels, args.annotation_property));
  });
}

Task<ToolResult> run_get_all_axioms(SharedManager manager, GetAllAxioms args) {
  co_return co_await with_entry(std::move(manager), args.owl_file_path, false, [&](const LoadedOntology& e) -> ToolResult {
    return text_lines_result(render_all_axioms(e, args.limit, args.include_labels, args.annotation_property));
  });
}

Task<ToolResult> run_add_prefix(SharedManager manager, AddPrefix args, Turn* turn) {
  co_return co_await with_entry_for_edit(std::move(manager), args.owl_file_path, true, turn,
                                [&](LoadedOntology& e) { return text_or_error(e.add_prefix(args.prefix, args.uri)); });
}

Task<ToolResult> run_ontology_metadata(SharedManager manager, OntologyMetadata args) {
  co_return co_await with_entry(std::move(manager), args.owl_file_path, false, [&](const LoadedOntology& e) -> ToolResult {
    return text_lines_result(render_ontology_header(e));
  });
}

Task<ToolResult> run_get_labels_for_iri(SharedManager manager, GetLabelsForIri args) {
  co_return co_await with_entry(std::move(manager), args.owl_file_path, false, [&](const LoadedOntology& e) -> ToolResult {
    return text_lines_result(e.get_labels_for_iri(args.iri, args.annotation_property));
  });
}

Task<ToolResult> run_set_ontology_iri(SharedManager manager, SetOntologyIri args, Turn* turn) {
  co_return co_await with_entry_for_edit(std::move(manager), args.owl_file_path, true, turn, [&](LoadedOntology& e) {
    return text_or_error(e.set_ontology_iri(args.iri, args.version_iri));
  });
}

}  // namespace tavoro
