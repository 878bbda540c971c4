#pragma once
// Momentum coefficients and the old-level right-hand sides, fixed for one step.
#include "state/model_state.hpp"

namespace vq {

// Second half of the once-per-step routine.
void momentum_coefficients(ModelState &s);
// The whole once-per-step routine: step_terms, then momentum_coefficients.
void per_step_terms(ModelState &s);

} // namespace vq
