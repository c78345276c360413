// The reasoner's part of the evaluation: the inferred class hierarchy reduced to direct parents.
#pragma once

#include "owl2/component_set.hpp"
#include "quality/class_hierarchy.hpp"
#include "quality/declarations.hpp"

namespace tavoro::quality {

// Classifies the components and gives the declared classes (`class_iris`, in the set's order, after owl:Thing)
// their direct parents: the known subsumers (declared classes other than the class itself) that lie above no other
// known subsumer. Two known subsumers that subsume each other (equivalent classes) both drop out. The children are
// left empty.
ClassHierarchy infer_class_hierarchy(const owl2::ComponentSet& components, const IriSet& class_iris);

}  // namespace tavoro::quality
