#pragma once
// The inner iteration of a time step: the momentum equations and continuity
// solved again and again, each pass from the last one's fluxes and surface,
// until a pass changes no flux by more than tolq and no surface by more than
// tole (over the window), or max_inner_passes passes have run.
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/flow.hpp"
#include "state/grid.hpp"
#include "state/inflow_state.hpp"
#include "state/momentum_terms.hpp"
#include "state/scheme_options.hpp"

namespace vq {

// Passes of the inner iteration at most; the last one is accepted as it is.
inline constexpr int max_inner_passes = 16;

// The passes of one step; returns their number. Reads the settings of the
// run, its clock, the bed and the incident wave of an absorbing edge; writes
// the flow and the faces, and of each direction's terms its system (the
// momentum pass) and the divergence (continuity).
int inner_iteration(const Grid &grid, const ModelConstants &constants, const Clock &clock, const SchemeOptions &scheme,
                    const Bed &bed, const IncidentWave &incident, Flow &flow, FaceFlow &faces, MomentumTerms &x,
                    MomentumTerms &y);

// Whether no flux or surface of the window differs from the copy taken at
// the start of the pass (qxi, qyi, etai) by more than its tolerance.
bool converged(const Grid &grid, const ModelConstants &constants, const Flow &flow);

} // namespace vq
