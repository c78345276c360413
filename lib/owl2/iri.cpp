#include "owl2/iri.hpp"

#include <xxhash.h>

#include "owl2/node_pool.hpp"

namespace owl2 {

std::size_t hash_iri_text(std::string_view text) { return XXH3_64bits(text.data(), text.size()); }

Iri::Iri() {
  static const auto empty = std::make_shared<const IriData>(IriData{std::string(), hash_iri_text({})});
  data_ = empty;
}

Iri IriCache::intern(std::string_view text) {
  if (auto it = set_.find(text); it != set_.end()) return Iri(*it);
  // From the node pool, like the other small blocks of a parsed ontology.
  auto data = std::allocate_shared<const IriData>(NodePoolAllocator<IriData>(),
                                                  IriData{std::string(text), hash_iri_text(text)});
  set_.insert(data);
  return Iri(std::move(data));
}

Iri make_iri(IriCache& cache, std::string_view text) { return cache.intern(text); }

}  // namespace owl2
