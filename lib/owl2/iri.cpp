#include "owl2/iri.hpp"

#include <new>

#include <xxhash.h>

#include "owl2/node_pool.hpp"

namespace owl2 {

std::size_t hash_iri_text(std::string_view text) { return XXH3_64bits(text.data(), text.size()); }

const IriData* Iri::empty_data() {
  // One handle more than any count can reach, so that it is never released.
  static const IriData* empty = [] {
    auto* d = new IriData{std::string(), hash_iri_text({}), {}};
    d->handles.store(std::uint64_t{1} << 62, std::memory_order_relaxed);
    return d;
  }();
  return empty;
}

Iri::Iri() : data_(empty_data()) { retain(); }

void Iri::destroy(const IriData* data) {
  data->~IriData();
  release_node(const_cast<IriData*>(data), sizeof(IriData));
}

Iri IriCache::intern(std::string_view text) {
  if (auto it = set_.find(text); it != set_.end()) return *it;
  // From the node pool, like the other small blocks of a parsed ontology.
  auto* data = new (allocate_node(sizeof(IriData))) IriData{std::string(text), hash_iri_text(text), {}};
  data->id = static_cast<std::uint32_t>(set_.size());
  Iri iri(data);
  set_.insert(iri);
  return iri;
}

Iri make_iri(IriCache& cache, std::string_view text) { return cache.intern(text); }

}  // namespace owl2
