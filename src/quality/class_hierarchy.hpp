// ClassHierarchy: the declared classes with their direct parents and children, and the counts read off it.
//
// Classes are named by position: position 0 is owl:Thing, the root, and the others are the declared classes that
// the reasoner has a term for, each once.
#pragma once

#include <cstdint>
#include <vector>

#include "quality/basic_metrics.hpp"

namespace tavoro::quality {

inline constexpr std::uint32_t thing_position = 0;

using PositionLists = std::vector<std::vector<std::uint32_t>>;

struct ClassHierarchy {
  std::vector<std::uint32_t> class_ids;  // the reasoner's term ids by position
  PositionLists direct_parents;          // by position: the positions of its direct parents (owl:Thing's is empty)
  PositionLists direct_children;         // by position: the inverse of direct_parents
};

// The direct parents of every class, from its known subsumers (the other classes among its inferred subsumers):
// a known subsumer s of x drops out when it is a known subsumer of another known subsumer t of x. The test reads the
// known subsumers, never the shrinking candidates, so two that subsume each other (equivalent classes) both drop out.
PositionLists reduce_to_direct_parents(const PositionLists& known_subsumers);

// The inverse of the parent lists, with a list (possibly empty) for every position.
PositionLists collect_direct_children(const PositionLists& direct_parents);

// In position order, every class but owl:Thing without direct children.
std::vector<std::uint32_t> collect_leaf_ids(const ClassHierarchy& hierarchy);
// In position order, every class but owl:Thing with more than one direct parent.
std::vector<std::uint32_t> collect_multi_parent_ids(const ClassHierarchy& hierarchy);

// Fills the counts of leaves, direct parents and children and multiple parents into `metrics`.
void count_hierarchy_relations(const ClassHierarchy& hierarchy, const std::vector<std::uint32_t>& leaves,
                               BasicMetrics& metrics);

}  // namespace tavoro::quality
