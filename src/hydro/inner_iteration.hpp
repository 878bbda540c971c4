#pragma once
// The inner iteration of a time step: the momentum equations and continuity
// solved again and again, each pass from the last one's fluxes and surface,
// until a pass changes no flux by more than tolq and no surface by more than
// tole (over the window), or max_inner_passes passes have run.
#include "state/model_state.hpp"

namespace vq {

// Passes of the inner iteration at most; the last one is accepted as it is.
inline constexpr int max_inner_passes = 16;

// The passes of one step; returns their number.
int inner_iteration(ModelState &s);

// Whether no flux or surface of the window differs from the copy taken at
// the start of the pass (qxi, qyi, etai) by more than its tolerance.
bool converged(const Grid &grid, const ModelConstants &constants, const Flow &flow);

} // namespace vq
