// Stands in for the RDF/XML reader and writer in builds that do not have them yet.
#include "owl2/rdf_xml.hpp"

namespace owl2 {

std::expected<ComponentSet, OwlLibraryError> read_rdf_xml(std::string_view, IriCache&, std::size_t*) {
  return std::unexpected(OwlLibraryError::parsing("RDF/XML documents are not supported by this build"));
}

std::expected<void, OwlLibraryError> write_rdf_xml(const ComponentIndex&, ByteSink&) {
  return std::unexpected(OwlLibraryError::command("RDF/XML output is not supported by this build"));
}

}  // namespace owl2
