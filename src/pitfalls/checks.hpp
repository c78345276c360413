// Every pitfall check, grouped by the file that holds it. A check walks the component set itself, builds its own
// collections and returns the records it makes (none, one, or for P08 and P13 up to three, in their fixed order).
#pragma once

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

}  // namespace tavoro
