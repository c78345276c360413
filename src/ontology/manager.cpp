/*
 * Loads ontology files into the store by path, picks their syntax and parses them, and hands out
 * the store's lock. get_or_load keys each entry by canonical path, creates a missing file holding
 * an empty ontology when asked, reads it, chooses RDF/XML or functional syntax with
 * is_rdf_xml_file, and parses it through parse_ontology_text. The entry enters the map only once
 * reading and parsing have succeeded, so a failed load leaves the map as it was. lock_manager and
 * lock_manager_shared await the shared mutex and return guards that release it.
 */
#include "ontology/manager.hpp"

#include <random>

#include <fmt/format.h>

#include "logging/log.hpp"
#include "owl2/functional.hpp"
#include "owl2/rdf_xml.hpp"
#include "unicode/trim.hpp"
#include "unicode/utf8.hpp"

namespace tavoro {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view new_file_text = "Ontology()\n";
constexpr std::string_view manager_target = "tavoro::ontology::manager";
}  // namespace

void warn_unused_triples(const fs::path& path, std::size_t unused_triples) {
  if (unused_triples == 0) return;
  logging::log_event(logging::Level::warn, manager_target,
                     fmt::format("{} RDF triple(s) of {} map to no OWL 2 component; saving the file drops them",
                                 unused_triples, path.string()));
}

std::size_t OntologyManager::SeededHash::operator()(const std::string& s) const {
  // Mixes a per-map random seed into the standard string hash, so that the placement of keys in
  // buckets differs from one run to the next.
  return std::hash<std::string>{}(s) ^ (seed * 0x9e3779b97f4a7c15ULL);
}

// Starts with 16 buckets. The seed is drawn once for each manager.
OntologyManager::OntologyManager() : entries_(16, SeededHash{std::random_device{}()}) {}

std::vector<std::string> OntologyManager::keys() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  // The keys are canonical path texts, or the given text for a file that was missing, in the map's
  // own order.
  for (const auto& [key, entry] : entries_) out.push_back(key);
  return out;
}

LoadedOntology* OntologyManager::find(const std::string& key) {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : it->second.get();
}

namespace {

// The key of a path in the map: its canonical form, or the text as given when it has none (a missing file).
std::string entry_key(std::string_view path_text) {
  // Two spellings of one existing file, such as a relative path and an absolute path, thus share
  // one entry.
  if (auto canonical = canonical_path(fs::path{std::string(path_text)})) return canonical->string();
  return std::string(path_text);
}

}  // namespace

const LoadedOntology* OntologyManager::find_loaded(std::string_view path) const {
  auto it = entries_.find(entry_key(path));
  return it == entries_.end() ? nullptr : it->second.get();
}

std::expected<LoadedOntology*, OntologyError> OntologyManager::get_or_load(std::string_view path_text, bool read_only,
                                                                          bool create_if_missing) {
  std::string key = entry_key(path_text);
  // A found entry is returned as it is. read_only and create_if_missing are then ignored, and no
  // reload is done.
  if (auto it = entries_.find(key); it != entries_.end()) return it->second.get();

  auto entry = std::make_unique<LoadedOntology>();
  // The key is computed before any creation, so a file this load creates keeps the given text as
  // its key.
  entry->path = fs::path(key);
  entry->read_only = read_only;

  if (!file_stamp(entry->path)) {
    if (!create_if_missing) return std::unexpected(OntologyError::io("File not found: " + key));
    // The folders that are still missing are noted before they are made, so that a failed write,
    // or later a failed call, removes exactly those.
    LoadedOntology::CreatedOnDisk created{{}, missing_directories(entry->path.parent_path())};
    if (auto made = tavoro::create_directories(entry->path.parent_path()); !made)
      return std::unexpected(OntologyError::io(made.error().text));
    // Never over a file that appeared meanwhile: another process may have created and edited it.
    auto written = create_new_file(entry->path, new_file_text);
    if (!written) {
      remove_directories(created.directories);
      return std::unexpected(OntologyError::io(written.error().text));
    }
    // Only a file this load wrote itself is recorded. When another process created the file first,
    // nothing is noted, so end_file_edit never removes that file.
    if (*written) {
      if (auto stamp = file_stamp(entry->path)) {
        created.stamp = *stamp;
        entry->created_by_load = std::move(created);
      }
    }
  }

  // The file is read even when it was just created, so that modified holds the stamp of the text
  // that was actually parsed.
  auto read = read_regular_file(entry->path);
  if (!read) return std::unexpected(OntologyError::io(read.error().text));
  entry->modified = read->stamp;
  entry->is_rdf_xml = is_rdf_xml_file(entry->path, read->text);

  auto parsed = parse_ontology_text(std::move(read->text), entry->iri_cache, entry->is_rdf_xml);
  if (!parsed) return std::unexpected(parsed.error());
  entry->ontology = std::move(parsed->ontology);
  entry->prefix_mapping = std::move(parsed->prefix_mapping);
  warn_unused_triples(entry->path, parsed->unused_triples);

  auto [it, inserted] = entries_.emplace(std::move(key), std::move(entry));
  return it->second.get();
}

bool is_rdf_xml_file(const fs::path& path, std::string_view text) {
  const std::string name = path.filename().string();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string_view ext = std::string_view(name).substr(dot + 1);
  if (ext.size() != 3 || !unicode::is_valid_utf8(ext)) return false;
  if (ext != "owl" && ext != "rdf") return false;

  // Only the first 200 bytes are looked at. A window that is not valid UTF-8, for example one cut
  // in the middle of a character, counts as empty and gives false.
  std::string_view window = text.substr(0, std::min<std::size_t>(text.size(), 200));
  if (!unicode::is_valid_utf8(window)) window = {};
  const std::string_view trimmed = unicode::trim_start_white_space(window);
  if (trimmed.size() >= 5 && trimmed.starts_with("<?xml")) return true;
  // Without an XML declaration, an rdf:RDF tag anywhere in the window is enough.
  return window.find("<rdf:RDF") != std::string_view::npos;
}

std::expected<ParsedOntology, OntologyError> parse_ontology_text(std::string_view text, owl2::IriCache& iri_cache,
                                                                 bool is_rdf_xml) {
  if (is_rdf_xml) {
    std::size_t unused = 0;
    auto set = owl2::read_rdf_xml(text, iri_cache, &unused);
    if (!set) return std::unexpected(OntologyError::parse(set.error().display()));
    // RDF/XML brings no prefix mapping. Functional syntax reports no unused triples, so the count
    // stays 0.
    return ParsedOntology{std::move(*set), owl2::PrefixMapping{}, unused};
  }
  auto doc = owl2::read_functional_syntax(text, iri_cache);
  if (!doc) return std::unexpected(OntologyError::parse(doc.error().display()));
  return ParsedOntology{std::move(doc->components), std::move(doc->prefixes)};
}

std::expected<ParsedOntology, OntologyError> parse_ontology_text(std::string&& text, owl2::IriCache& iri_cache,
                                                                 bool is_rdf_xml) {
  if (is_rdf_xml) {
    // The RDF/XML reader only takes a view, so the text moves into a local, and clearing the
    // moved-from string keeps the promise that the caller's string is left empty.
    const std::string owned = std::move(text);
    text.clear();
    return parse_ontology_text(std::string_view(owned), iri_cache, true);
  }
  auto doc = owl2::read_functional_syntax_consuming(std::move(text), iri_cache);
  if (!doc) return std::unexpected(OntologyError::parse(doc.error().display()));
  return ParsedOntology{std::move(doc->components), std::move(doc->prefixes)};
}

SharedManager new_shared_manager() { return std::make_shared<SharedManagerState>(); }

boost::asio::awaitable<ManagerLock> lock_manager(SharedManager shared) {
  // Suspends until the mutex is held alone. The returned guard then owns the unlock.
  co_await shared->mutex.lock();
  co_return ManagerLock(std::move(shared));
}

boost::asio::awaitable<ManagerReadLock> lock_manager_shared(SharedManager shared) {
  co_await shared->mutex.lock_shared();
  co_return ManagerReadLock(std::move(shared));
}

}  // namespace tavoro
