// PrefixMapping: named prefixes in insertion order (a name may be empty), plus a default prefix.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "owl2/error.hpp"

namespace owl2 {

struct PrefixMapping {
  std::vector<std::pair<std::string, std::string>> named;  // (name, IRI text)
  std::optional<std::string> default_prefix;

  const std::string* find(std::string_view name) const;
  friend bool operator==(const PrefixMapping&, const PrefixMapping&) = default;
};

// Adds `name` -> `iri`; an existing name keeps its place and takes the new IRI. The name "_" is reserved for blank
// nodes and refused.
std::expected<void, OwlLibraryError> add_named_prefix(PrefixMapping& mapping, std::string_view name, std::string_view iri);

// Expands "name:local" with the mapping; an unknown prefix is an error.
std::expected<std::string, OwlLibraryError> expand_curie(const PrefixMapping& mapping, std::string_view curie);

// The shortest form of `iri` for writing: "name:rest" with the first prefix in mapping order whose IRI text starts
// `iri`, or nullopt when none does.
std::optional<std::pair<const std::string*, std::string_view>> abbreviate(const PrefixMapping& mapping,
                                                                          std::string_view iri);

}  // namespace owl2
