// evaluate_quality: the OQuaRE quality report of one ontology, from its components and its inferred hierarchy.
#pragma once

#include "owl2/component_set.hpp"
#include "quality/quality_report.hpp"

namespace tavoro::quality {

// Reads the components only; never fails. The numbers do not depend on the set's iteration order.
QualityReport evaluate_quality(const owl2::ComponentSet& components);

}  // namespace tavoro::quality
