// The store of loaded ontologies: LoadedOntology, OntologyManager, SharedManager, and loading by path.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <span>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/unordered/unordered_flat_map.hpp>

#include "ontology/error.hpp"
#include "owl2/component_order.hpp"
#include "owl2/component_set.hpp"
#include "owl2/prefix_mapping.hpp"
#include "runtime/async_shared_mutex.hpp"
#include "util/files.hpp"

namespace tavoro {

struct ParsedOntology {
  owl2::ComponentSet ontology;
  owl2::PrefixMapping prefix_mapping;
  std::size_t unused_triples = 0;  // RDF/XML: triples that map to no component, which a save does not keep
};

// Logs, at WARN, that a load of `path` left `unused_triples` RDF triples unmapped; nothing when there are none.
void warn_unused_triples(const std::filesystem::path& path, std::size_t unused_triples);

// One loaded file. Its operations on disk and in memory live in owl_api.
struct LoadedOntology {
  std::filesystem::path path;
  owl2::PrefixMapping prefix_mapping;
  owl2::ComponentSet ontology;
  owl2::IriCache iri_cache;
  // The version of the file that memory matches: the one read at load or reload, or the one the last save wrote.
  std::optional<FileStamp> modified;
  // A later version of the file that did not parse, and the reader's error. Memory is then older than the file:
  // a save would write over the outside change, so edits are refused until the file parses again; the watcher
  // reads that version only once.
  struct UnparsedVersion {
    FileStamp stamp;
    std::string reason;  // the reader's description
  };
  std::optional<UnparsedVersion> unparsed;
  bool read_only = false;
  bool is_rdf_xml = false;
  // What the load that made this entry created on disk, kept until the call that loaded it ends, so that a call
  // that fails can take it back: the new file's stamp and the folders made for it, outermost first.
  struct CreatedOnDisk {
    FileStamp stamp;
    std::vector<std::filesystem::path> directories;
  };
  std::optional<CreatedOnDisk> created_by_load;

  // Writing and reloading.
  std::expected<void, OntologyError> save();
  std::expected<std::string, OntologyError> to_rdf_xml() const;
  std::expected<bool, OntologyError> reload_if_changed();
  // reload_if_changed() before an edit; fails while the file on disk is a version that does not parse.
  std::expected<bool, OntologyError> reload_for_edit();

  // Editing with axiom texts.
  std::expected<std::string, OntologyError> add_axiom(std::string_view text);
  std::expected<std::string, OntologyError> add_axioms(const std::vector<std::string>& texts);
  std::expected<std::string, OntologyError> remove_axiom(std::string_view text);
  // Inserts the components and saves; a failed save removes again those that were new.
  std::expected<void, OntologyError> insert_and_save(std::span<const owl2::AnnotatedComponent> components);

  // Queries and header edits.
  std::expected<std::vector<std::string>, OntologyError> find_axioms(
      std::string_view pattern, std::size_t limit, bool include_labels,
      const std::optional<std::string>& annotation_property) const;
  std::string append_labels(std::string_view text, const std::optional<std::string>& annotation_property) const;
  std::vector<std::string> get_labels_for_iri(std::string_view iri,
                                              const std::optional<std::string>& annotation_property) const;
  std::expected<std::string, OntologyError> add_prefix(std::string_view prefix, std::string_view uri);
  std::expected<std::string, OntologyError> set_ontology_iri(const std::optional<std::string>& iri,
                                                             const std::optional<std::string>& version_iri);
  std::string resolve_iri(std::string_view text) const;

  // The one-line renderings, without annotations, of every component but the header, in the set's order. Made on
  // first use and dropped by every change: each change ends in save(), and a reload replaces the set.
  const std::vector<std::string>& rendered_axioms() const;
  // The annotation assertions on IRIs, by subject IRI text, in the set's order; made and dropped as the renderings.
  // Readers that share the store's lock may make either at once: `cache_mutex` lets one of them make it.
  struct IriTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return owl2::hash_iri_text(s); }
  };
  using LabelIndex = boost::unordered_flat_map<std::string_view, std::vector<const owl2::AnnotationAssertion*>,
                                               IriTextHash, std::equal_to<>>;
  const LabelIndex& label_index() const;
  void forget_renderings() {
    rendered_cache.reset();
    label_cache.reset();
  }
  mutable std::optional<std::vector<std::string>> rendered_cache;
  mutable std::optional<LabelIndex> label_cache;
  mutable std::mutex cache_mutex;

  // The components in their written order, kept in step by the edits above so that a save needs no sort. It checks
  // itself against `ontology` before each use, so a change made to the set directly only costs a rebuild.
  mutable owl2::ComponentOrder written_order;
};

// The components of an axiom text, written with the entry's prefixes (and owl, rdf, rdfs, xsd by default), without
// the wrapper's ontology ID and ontology annotations.
std::expected<std::vector<owl2::AnnotatedComponent>, OntologyError> parse_axiom_str(LoadedOntology& entry,
                                                                                    std::string_view text);

// An annotation value as users read it: an IRI's text, a blank node's id, "text@lang", or a literal's text alone.
std::string annotation_value_text(const owl2::AnnotationValue& value);

// The map from path to loaded file. Entries are never removed; references stay valid for the life of the map.
class OntologyManager {
 public:
  OntologyManager();

  std::expected<LoadedOntology*, OntologyError> get_or_load(std::string_view path, bool read_only,
                                                            bool create_if_missing);
  std::vector<std::string> keys() const;
  LoadedOntology* find(const std::string& key);
  // The entry of a file loaded already, found by its path as get_or_load finds it; nothing when it is not loaded.
  const LoadedOntology* find_loaded(std::string_view path) const;
  // Drops an entry whose file a failed call has taken back (see LoadedOntology::created_by_load).
  void forget(const std::string& key) { entries_.erase(key); }
  std::size_t size() const { return entries_.size(); }

 private:
  struct SeededHash {
    std::size_t seed;
    std::size_t operator()(const std::string& s) const;
  };
  std::unordered_map<std::string, std::unique_ptr<LoadedOntology>, SeededHash> entries_;
};

// True when the file is to be read as RDF/XML, false for functional syntax.
bool is_rdf_xml_file(const std::filesystem::path& path, std::string_view text);

std::expected<ParsedOntology, OntologyError> parse_ontology_text(std::string_view text, owl2::IriCache& iri_cache,
                                                                 bool is_rdf_xml);
// The same, taking the text over, so that a functional-syntax text is given back while it is read; `text` is left
// empty.
std::expected<ParsedOntology, OntologyError> parse_ontology_text(std::string&& text, owl2::IriCache& iri_cache,
                                                                 bool is_rdf_xml);

// The process-wide store behind one asynchronous readers-writer lock that serves waiters in arrival order: calls
// that only read loaded files share it, every change to the store holds it alone.
class SharedManagerState {
 public:
  AsyncSharedMutex mutex;
  OntologyManager manager;
};
using SharedManager = std::shared_ptr<SharedManagerState>;

SharedManager new_shared_manager();

// Holds the store's lock alone for as long as it lives.
class ManagerLock {
 public:
  explicit ManagerLock(SharedManager shared) : shared_(std::move(shared)) {}
  ManagerLock(ManagerLock&& o) noexcept : shared_(std::move(o.shared_)) {}
  ManagerLock& operator=(ManagerLock&&) = delete;
  ~ManagerLock() { release(); }

  OntologyManager& manager() const { return shared_->manager; }
  OntologyManager* operator->() const { return &shared_->manager; }
  void release() {
    if (shared_) {
      shared_->mutex.unlock();
      shared_.reset();
    }
  }

 private:
  SharedManager shared_;
};

// Holds the store's lock shared with other readers for as long as it lives; the store is read-only through it.
class ManagerReadLock {
 public:
  explicit ManagerReadLock(SharedManager shared) : shared_(std::move(shared)) {}
  ManagerReadLock(ManagerReadLock&& o) noexcept : shared_(std::move(o.shared_)) {}
  ManagerReadLock& operator=(ManagerReadLock&&) = delete;
  ~ManagerReadLock() { release(); }

  const OntologyManager* operator->() const { return &shared_->manager; }
  void release() {
    if (shared_) {
      shared_->mutex.unlock_shared();
      shared_.reset();
    }
  }

 private:
  SharedManager shared_;
};

// Wait for the lock in arrival order: alone, or shared with other readers.
boost::asio::awaitable<ManagerLock> lock_manager(SharedManager shared);
boost::asio::awaitable<ManagerReadLock> lock_manager_shared(SharedManager shared);

}  // namespace tavoro
