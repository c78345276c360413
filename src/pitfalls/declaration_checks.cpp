// Checks for entities that axioms use but no declaration types: classes, and object or data properties.
#include <string_view>

#include "pitfalls/catalogue.hpp"
#include "pitfalls/checks.hpp"
#include "pitfalls/helpers.hpp"

namespace tavoro {

namespace {

std::vector<PitfallRecord> record_of(std::string_view id, const std::vector<std::string_view>& iris) {
  if (iris.empty()) return {};
  std::vector<PitfallRecord> records;
  records.push_back(make_record(id, to_strings(iris)));
  return records;
}

// Adds the named classes of `expression` to `used`, through a buffer kept between calls.
void add_named_classes(IriSet& used, const owl2::ClassExpression& expression, std::vector<std::string_view>& buffer) {
  buffer.clear();
  append_named_classes(expression, buffer);
  used.insert(buffer.begin(), buffer.end());
}

}  // namespace

std::vector<PitfallRecord> check_untyped_classes(const owl2::ComponentSet& components) {
  IriSet declared;
  IriSet used;
  used.reserve(components.size() / 2);
  std::vector<std::string_view> buffer;
  for (const auto& ac : components) {
    std::visit(
        [&](const auto& c) {
          using T = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<T, owl2::DeclareClass>) {
            declared.insert(c.entity.iri.str());
          } else if constexpr (std::is_same_v<T, owl2::SubClassOf>) {
            add_named_classes(used, c.sub, buffer);
            add_named_classes(used, c.sup, buffer);
          } else if constexpr (std::is_same_v<T, owl2::EquivalentClasses> || std::is_same_v<T, owl2::DisjointClasses>) {
            for (const auto& operand : c.classes) add_named_classes(used, operand, buffer);
          } else if constexpr (std::is_same_v<T, owl2::ObjectPropertyDomain> ||
                               std::is_same_v<T, owl2::DataPropertyDomain>) {
            add_named_classes(used, c.domain, buffer);
          } else if constexpr (std::is_same_v<T, owl2::ObjectPropertyRange>) {
            add_named_classes(used, c.range, buffer);
          } else if constexpr (std::is_same_v<T, owl2::ClassAssertion>) {
            add_named_classes(used, c.cls, buffer);
          }
        },
        ac.component);
  }
  return record_of("P34", collect_filtered_iris(used, [&](std::string_view iri) {
                     return is_undeclared_non_builtin(iri, declared);
                   }));
}

std::vector<PitfallRecord> check_untyped_properties(const owl2::ComponentSet& components) {
  IriSet declared;  // object and data properties in one set
  IriSet used;
  for (const auto& ac : components) {
    std::visit(
        [&](const auto& c) {
          using T = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<T, owl2::DeclareObjectProperty> || std::is_same_v<T, owl2::DeclareDataProperty>) {
            declared.insert(c.entity.iri.str());
          } else if constexpr (std::is_same_v<T, owl2::SubObjectPropertyOf>) {
            used.insert(property_iri(c.sup).str());
            if (const auto* single = std::get_if<owl2::ObjectPropertyExpression>(&c.sub)) {
              used.insert(property_iri(*single).str());
            }
          } else if constexpr (std::is_same_v<T, owl2::InverseObjectProperties>) {
            used.insert(property_iri(c.first).str());
            used.insert(property_iri(c.second).str());
          } else if constexpr (std::is_same_v<T, owl2::ObjectPropertyDomain> ||
                               std::is_same_v<T, owl2::ObjectPropertyRange>) {
            used.insert(property_iri(c.property).str());
          } else if constexpr (std::is_same_v<T, owl2::SubDataPropertyOf>) {
            used.insert(c.sub.iri.str());
            used.insert(c.sup.iri.str());
          } else if constexpr (std::is_same_v<T, owl2::DataPropertyDomain> || std::is_same_v<T, owl2::DataPropertyRange>) {
            used.insert(c.property.iri.str());
          }
        },
        ac.component);
  }
  return record_of("P35", collect_filtered_iris(used, [&](std::string_view iri) {
                     return is_undeclared_non_builtin(iri, declared);
                   }));
}

}  // namespace tavoro
