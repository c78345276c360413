// Checks for entities that axioms use but no declaration types: classes, and object or data properties.
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <boost/unordered/unordered_flat_set.hpp>

#include "pitfalls/catalogue.hpp"
#include "pitfalls/checks.hpp"
#include "pitfalls/helpers.hpp"

namespace tavoro {

namespace {

// The named classes of class expressions, gathered into a set of texts. Most mentions repeat an IRI met before,
// and the IRIs of one parse share their text, so a set of text addresses skips those repeats before the text is
// hashed; a repeat that does not share its text still meets its equal in the set of texts.
class UsedClasses {
 public:
  explicit UsedClasses(std::size_t expected) { seen_.reserve(expected); }
  void add(const owl2::ClassExpression& expression) {
    buffer_.clear();
    append_named_classes(expression, buffer_);
    for (const std::string_view iri : buffer_) {
      if (seen_.insert(iri.data()).second) used_.insert(iri);
    }
  }
  const IriSet& set() const { return used_; }

 private:
  boost::unordered_flat_set<const char*> seen_;
  IriSet used_;
  std::vector<std::string_view> buffer_;
};

}  // namespace

std::vector<PitfallRecord> check_untyped_classes(const owl2::ComponentSet& components) {
  IriSet declared;
  UsedClasses used(components.size());
  for (const auto& ac : components) {
    std::visit(
        [&](const auto& c) {
          using T = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<T, owl2::DeclareClass>) {
            declared.insert(c.entity.iri.str());
          } else if constexpr (std::is_same_v<T, owl2::SubClassOf>) {
            used.add(c.sub);
            used.add(c.sup);
          } else if constexpr (std::is_same_v<T, owl2::EquivalentClasses> || std::is_same_v<T, owl2::DisjointClasses>) {
            for (const auto& operand : c.classes) used.add(operand);
          } else if constexpr (std::is_same_v<T, owl2::ObjectPropertyDomain> ||
                               std::is_same_v<T, owl2::DataPropertyDomain>) {
            used.add(c.domain);
          } else if constexpr (std::is_same_v<T, owl2::ObjectPropertyRange>) {
            used.add(c.range);
          } else if constexpr (std::is_same_v<T, owl2::ClassAssertion>) {
            used.add(c.cls);
          }
        },
        ac.component);
  }
  return record_if_any("P34", to_strings(collect_filtered_iris(used.set(), [&](std::string_view iri) {
                         return is_undeclared_non_builtin(iri, declared);
                       })));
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
  return record_if_any("P35", to_strings(collect_filtered_iris(used, [&](std::string_view iri) {
                         return is_undeclared_non_builtin(iri, declared);
                       })));
}

}  // namespace tavoro
