// Every pitfall check, grouped by the file that holds it. A check walks the component set itself, builds its own
// collections and returns the records it makes (none, one, or for P08 and P13 up to three, in their fixed order).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "owl2/component_set.hpp"
#include "pitfalls/report.hpp"

namespace tavoro {

// naming_checks.cpp
std::vector<PitfallRecord> check_synonym_classes(const owl2::ComponentSet& components);             // P02
std::vector<PitfallRecord> check_is_relationships(const owl2::ComponentSet& components);            // P03
std::vector<PitfallRecord> check_merged_concepts(const owl2::ComponentSet& components);             // P07
std::vector<PitfallRecord> check_undeclared_equivalent_properties(const owl2::ComponentSet& components);  // P12

// connectivity_checks.cpp
std::vector<PitfallRecord> check_unconnected_elements(const owl2::ComponentSet& components);  // P04
std::vector<PitfallRecord> check_hierarchy_cycles(const owl2::ComponentSet& components);      // P06
std::vector<PitfallRecord> check_missing_disjointness(const owl2::ComponentSet& components);  // P10

// domain_range_checks.cpp
std::vector<PitfallRecord> check_wrong_inverses(const owl2::ComponentSet& components);            // P05
std::vector<PitfallRecord> check_missing_domain_or_range(const owl2::ComponentSet& components);   // P11
std::vector<PitfallRecord> check_missing_inverses(const owl2::ComponentSet& components);          // P13

// annotation_checks.cpp
std::vector<PitfallRecord> check_missing_annotations(const owl2::ComponentSet& components);  // P08

// property_axiom_checks.cpp
std::vector<PitfallRecord> check_multiple_domains_or_ranges(const owl2::ComponentSet& components);       // P19
std::vector<PitfallRecord> check_self_inverse_properties(const owl2::ComponentSet& components);          // P25
std::vector<PitfallRecord> check_inverse_of_symmetric_properties(const owl2::ComponentSet& components);  // P26
std::vector<PitfallRecord> check_wrong_equivalent_properties(const owl2::ComponentSet& components);      // P27
std::vector<PitfallRecord> check_wrong_symmetric_properties(const owl2::ComponentSet& components);       // P28
std::vector<PitfallRecord> check_wrong_transitive_properties(const owl2::ComponentSet& components);      // P29
std::vector<PitfallRecord> check_single_property_chains(const owl2::ComponentSet& components);           // P33

// naming_text_checks.cpp
std::vector<PitfallRecord> check_misused_annotations(const owl2::ComponentSet& components);       // P20
std::vector<PitfallRecord> check_miscellaneous_classes(const owl2::ComponentSet& components);     // P21
std::vector<PitfallRecord> check_mixed_naming_conventions(const owl2::ComponentSet& components);  // P22

// The naming style of a local name, tested in this order.
enum class NamingStyle {
  Kebab,       // contains '-'
  Snake,       // contains '_' (and no '-')
  UpperCamel,  // begins with an upper-case letter
  LowerCamel,  // does not, but a later character is an upper-case letter
};
inline constexpr std::size_t naming_style_count = 4;
// The style of a local name, or none (all lower case, digits, the empty text). An upper-case letter is A to Z, or
// from U+00C0 up a character that Unicode counts as upper case.
std::optional<NamingStyle> naming_style(std::string_view local_name);

// definition_checks.cpp
std::vector<PitfallRecord> check_recursive_definitions(const owl2::ComponentSet& components);          // P24
std::vector<PitfallRecord> check_undeclared_equivalent_classes(const owl2::ComponentSet& components);  // P30
std::vector<PitfallRecord> check_wrong_equivalent_classes(const owl2::ComponentSet& components);       // P31
std::vector<PitfallRecord> check_classes_with_same_label(const owl2::ComponentSet& components);        // P32

// declaration_checks.cpp
std::vector<PitfallRecord> check_untyped_classes(const owl2::ComponentSet& components);     // P34
std::vector<PitfallRecord> check_untyped_properties(const owl2::ComponentSet& components);  // P35

// header_checks.cpp
std::vector<PitfallRecord> check_file_extension_in_uri(const owl2::ComponentSet& components);         // P36
std::vector<PitfallRecord> check_missing_ontology_declaration(const owl2::ComponentSet& components);  // P38
std::vector<PitfallRecord> check_ambiguous_namespace(const owl2::ComponentSet& components);           // P39
std::vector<PitfallRecord> check_missing_license(const owl2::ComponentSet& components);               // P41

}  // namespace tavoro
