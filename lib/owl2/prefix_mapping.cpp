/*
 * Expands prefixed names to IRIs and shortens IRIs back to prefixed names, using a PrefixMapping.
 * Named prefixes are searched linearly in insertion order. add_named_prefix overwrites an existing
 * name in place, so its position stays fixed. abbreviate returns the first matching prefix in that
 * order.
 */
#include "owl2/prefix_mapping.hpp"

namespace owl2 {

const std::string* PrefixMapping::find(std::string_view name) const {
  for (const auto& [n, iri] : named)
    if (n == name) return &iri;
  return nullptr;
}

std::expected<void, OwlLibraryError> add_named_prefix(PrefixMapping& mapping, std::string_view name,
                                                      std::string_view iri) {
  if (name == "_") return std::unexpected(OwlLibraryError::command("ReservedPrefix"));
  for (auto& [n, value] : mapping.named) {
    if (n == name) {
      value = iri;
      return {};
    }
  }
  mapping.named.emplace_back(std::string(name), std::string(iri));
  return {};
}

std::expected<std::string, OwlLibraryError> expand_curie(const PrefixMapping& mapping, std::string_view curie) {
  // The split is at the first colon, so "a:b:c" gives prefix "a" and local part "b:c".
  auto colon = curie.find(':');
  if (colon == std::string_view::npos) {
    // The default prefix is used only when there is no colon at all, e.g. "Person" becomes default
    // + "Person".
    if (mapping.default_prefix) return *mapping.default_prefix + std::string(curie);
    return std::unexpected(OwlLibraryError::parsing("not a prefixed name: " + std::string(curie)));
  }
  auto name = curie.substr(0, colon);
  if (const auto* iri = mapping.find(name)) return *iri + std::string(curie.substr(colon + 1));
  return std::unexpected(OwlLibraryError::parsing("unknown prefix '" + std::string(name) + "' in " + std::string(curie)));
}

std::optional<std::pair<const std::string*, std::string_view>> abbreviate(const PrefixMapping& mapping,
                                                                          std::string_view iri) {
  for (const auto& [name, text] : mapping.named)
    if (iri.starts_with(text)) return std::pair{&name, iri.substr(text.size())};
  return std::nullopt;
}

}  // namespace owl2
