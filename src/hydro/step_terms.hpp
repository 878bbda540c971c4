#pragma once
// Per-step terms: old surface, bed friction, the time step, wet masks, face depths.
#include "state/model_state.hpp"

namespace vq {

// First half of the once-per-step routine.
void step_terms(ModelState& s);

} // namespace vq
