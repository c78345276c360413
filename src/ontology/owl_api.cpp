// Writing a loaded ontology back to its file, rendering it as RDF/XML, and reloading it after an outside change.
#include <fmt/format.h>

#include "ontology/manager.hpp"
#include "owl2/functional.hpp"
#include "owl2/rdf_xml.hpp"

namespace tavoro {

namespace {

// Streams the writer's bytes into the temporary file of an atomic save.
class FileSink final : public owl2::ByteSink {
 public:
  explicit FileSink(AtomicFileWriter& writer) : writer_(writer) {}
  bool write(std::string_view bytes) override { return writer_.write(bytes); }

 private:
  AtomicFileWriter& writer_;
};

}  // namespace

std::expected<void, OntologyError> LoadedOntology::save() {
  forget_renderings();
  // Edits hold the file's lock while they save, so no other save of this file is under way.
  remove_stale_temporaries(path);
  const owl2::ComponentIndex& index = written_order.index_of(ontology);
  auto writer = AtomicFileWriter::open(path);
  if (!writer) return std::unexpected(OntologyError::io(writer.error().text));
  // The text streams into the temporary file; a refusal drops that file, so the previous file stays.
  FileSink sink(*writer);
  auto written = is_rdf_xml ? owl2::write_rdf_xml(index, sink)
                            : owl2::write_functional_syntax(index, prefix_mapping, sink);
  if (!written) {
    // A refusal of the file itself is an I/O error.
    if (const auto* io = writer->error()) return std::unexpected(OntologyError::io(io->text));
    return std::unexpected(OntologyError::parse(written.error().display()));
  }
  auto done = writer->commit();
  if (!done) return std::unexpected(OntologyError::io(done.error().text));
  // Memory now matches the file this save wrote: only a change by someone else makes it differ again.
  modified = *done;
  return {};
}

std::expected<std::string, OntologyError> LoadedOntology::to_rdf_xml() const {
  const owl2::ComponentIndex& index = written_order.index_of(ontology);
  // Room for the text at once (ontologies run at about 350 bytes per component): pages that stay unused cost
  // nothing, and a growing string would copy the text several times.
  std::string out;
  out.reserve(ontology.size() * 512 + 4096);
  owl2::StringSink sink(out);
  if (auto written = owl2::write_rdf_xml(index, sink); !written)
    return std::unexpected(OntologyError::parse(written.error().display()));
  return out;
}

std::expected<bool, OntologyError> LoadedOntology::reload_if_changed() {
  auto now = file_stamp(path);
  if (!now) {
    if (!modified) return false;
  } else if (modified && *modified == *now) {
    unparsed.reset();  // the file is back at the version memory holds
    return false;
  } else if (unparsed && unparsed->stamp == *now) {
    return false;  // reported when it was read; read again once it changes again
  }
  auto read = read_regular_file(path);
  if (!read) return std::unexpected(OntologyError::io(read.error().text));
  const bool rdf = is_rdf_xml_file(path, read->text);
  auto parsed = parse_ontology_text(std::move(read->text), iri_cache, rdf);
  if (!parsed) {
    const auto* parse = std::get_if<OntologyError::Parse>(&parsed.error().error);
    unparsed = UnparsedVersion{read->stamp, parse ? parse->message : parsed.error().display()};
    return std::unexpected(parsed.error());
  }
  owl2::clear_component_set(ontology);
  forget_renderings();
  written_order.forget();
  ontology = std::move(parsed->ontology);
  prefix_mapping = std::move(parsed->prefix_mapping);
  is_rdf_xml = rdf;
  modified = read->stamp;
  unparsed.reset();
  warn_unused_triples(path, parsed->unused_triples);
  return true;
}

std::expected<bool, OntologyError> LoadedOntology::reload_for_edit() {
  auto fresh = reload_if_changed();
  const bool unreadable = !fresh && !std::holds_alternative<OntologyError::Parse>(fresh.error().error);
  if (!unparsed || unreadable) return fresh;
  // Memory is older than the file: saving it would write over what was changed on disk.
  return std::unexpected(OntologyError::parse(fmt::format(
      "{} was changed on disk and does not parse, so it is not edited until it parses again: {}", path.string(),
      unparsed->reason)));
}

}  // namespace tavoro
