#pragma once
// Momentum coefficients and the old-level right-hand sides, fixed for one step.
#include "state/model_state.hpp"

namespace vq {

// Second half of the once-per-step routine: writes the terms of x and y
// (their link viscosities read).
void momentum_coefficients(const Grid &grid, const ModelConstants &constants, const Clock &clock, const Bed &bed,
                           const Flow &flow, const FaceFlow &faces, MomentumTerms &x, MomentumTerms &y);
// The whole once-per-step routine: step_terms, then momentum_coefficients.
void per_step_terms(const Grid &grid, const ModelConstants &constants, const SchemeOptions &scheme,
                    const ControlRecords &control, const Fronts &fronts, Clock &clock, Bed &bed, Flow &flow,
                    FaceFlow &faces, MomentumTerms &x, MomentumTerms &y);

} // namespace vq
