// Helpers shared by the functional-syntax tests.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "owl2/functional.hpp"

namespace owl2::testing {

inline std::string corpus_path(const std::string& relative) { return std::string(TAVORO_CORPUS_DIR) + "/" + relative; }

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The text of a corpus file; a ".gz" file is unpacked once into the test scratch folder with gzip -dc.
inline std::string corpus_text(const std::string& relative) {
  std::string path = corpus_path(relative);
  if (relative.ends_with(".gz")) {
    std::filesystem::create_directories(TAVORO_TEST_TMP);
    std::string name = std::filesystem::path(relative).stem().string();
    std::string unpacked = std::string(TAVORO_TEST_TMP) + "/" + name;
    if (!std::filesystem::exists(unpacked)) {
      std::string partial = unpacked + ".part" + std::to_string(::getpid());
      std::string command = "gzip -dc '" + path + "' > '" + partial + "'";
      if (std::system(command.c_str()) != 0) return {};
      std::filesystem::rename(partial, unpacked);
    }
    path = unpacked;
  }
  return read_text(path);
}

// Components that count as axioms: all but the ontology ID, document IRIs, ontology annotations and imports.
inline std::size_t axiom_count(const ComponentSet& set) {
  std::size_t n = 0;
  for (const auto& c : set) {
    switch (kind_of(c.component)) {
      case ComponentKind::OntologyID:
      case ComponentKind::DocIRI:
      case ComponentKind::OntologyAnnotation:
      case ComponentKind::Import: break;
      default: ++n;
    }
  }
  return n;
}

inline std::string write_document(const FunctionalDocument& doc) {
  std::string out;
  auto written = write_functional_syntax(index_components_by_kind(doc.components), doc.prefixes, out);
  if (!written) return "write failed: " + written.error().display();
  return out;
}

}  // namespace owl2::testing
