// Classification: run_saturation builds the role tables and the initial state for a translated ontology and
// saturates it with all told subclass pairs; saturate applies the completion rules until nothing new follows.
#pragma once

#include "quorvel/model/id_lists.hpp"
#include "quorvel/model/id_tuples.hpp"
#include "quorvel/owl/translate.hpp"
#include "quorvel/reasoner/saturation_state.hpp"

namespace quorvel {

struct SaturationOptions {
  // Threads that run the rules; 0 takes them from the hardware, and then a small input runs on one thread. The
  // subsumers come out the same for every count. (Which edges are recorded may differ: an existential that a term
  // reaches by propagation before it reaches it as a told superclass is not turned into an edge of its own.)
  std::uint32_t threads = 0;
};

// Reads its argument only; never fails; always ends.
SaturationState run_saturation(const TranslatedAxioms& axioms, SaturationOptions options = {});

// Files the told pairs and the terms in them in the state's indexes, then applies the rules until no work is left.
// The state is taken by value: the caller's state is left as it was and the extended copy is returned. Interns
// nothing, so every id in `told` must come from the state's table.
SaturationState saturate(SaturationState state, const PairSet& told, SaturationOptions options = {});

// The reverse of `subsumers`: b -> every a with a ⊑ b, each list ascending; owl:Nothing is below b when b is in
// nothing_subsumers. Derived in one pass over the subsumer sets; saturate needs it only when it extends a state.
IdLists subsumees_of(const SaturationState& state);

}  // namespace quorvel
