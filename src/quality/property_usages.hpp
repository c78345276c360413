// The property-usage count: how many declared property IRIs each component's text mentions, beyond the declarations.
#pragma once

#include <cstdint>
#include <string>

#include "owl2/component_set.hpp"
#include "quality/declarations.hpp"

namespace tavoro::quality {

// The text searched for property IRIs: the component's one-line functional syntax without its annotations, every
// IRI written in full.
void render_for_usages(std::string& out, const owl2::Component& component);

// For every component, one for each IRI of the object-property set and one for each IRI of the data-property set
// that occurs in its text as a substring (a prefix of a longer IRI counts); then the sizes of both sets are taken
// off, each subtraction stopping at 0.
std::uint64_t count_property_usages(const owl2::ComponentSet& components, const DeclaredEntities& declared);

}  // namespace tavoro::quality
