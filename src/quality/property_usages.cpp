// One pass over each component's text finds all the declared property IRIs in it at once.
#include "quality/property_usages.hpp"

#include <vector>

#include "owl2/functional.hpp"
#include "owl2/prefix_mapping.hpp"
#include "quality/substring_set.hpp"

namespace tavoro::quality {

void render_for_usages(std::string& out, const owl2::Component& component) {
  static const owl2::PrefixMapping no_prefixes;
  owl2::render_unannotated_component_into(out, component, no_prefixes);
}

std::uint64_t count_property_usages(const owl2::ComponentSet& components, const DeclaredEntities& declared) {
  const auto& object_iris = declared.object_property_iris;
  const auto& data_iris = declared.data_property_iris;
  if (object_iris.empty() && data_iris.empty()) return 0;
  // An IRI declared both ways is one pattern of weight 2, as it counts once in each set.
  std::vector<SubstringSet::Pattern> patterns;
  patterns.reserve(object_iris.size() + data_iris.size());
  for (const auto& iri : object_iris) patterns.push_back({iri.text(), 1});
  for (const auto& iri : data_iris) patterns.push_back({iri.text(), 1});
  SubstringSet matcher(patterns);

  std::uint64_t found = 0;
  std::string text;
  for (const auto& annotated : components) {
    text.clear();
    render_for_usages(text, annotated.component);
    found += matcher.weight_present(text);
  }
  found = found > data_iris.size() ? found - data_iris.size() : 0;
  found = found > object_iris.size() ? found - object_iris.size() : 0;
  return found;
}

}  // namespace tavoro::quality
