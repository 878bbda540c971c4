#pragma once
// Per-step terms: old surface, bed friction, the time step, wet masks, face depths.
#include <algorithm>
#include <cmath>

#include "state/model_state.hpp"

namespace vq {

// First half of the once-per-step routine: writes the old surface and the
// depth of the flow, the friction of the bed, the step of the clock, and the
// wet masks and depths of the faces.
void step_terms(const Grid &grid, const ModelConstants &constants, const SchemeOptions &scheme,
                const ControlRecords &control, const Fronts &fronts, Clock &clock, Bed &bed, Flow &flow,
                FaceFlow &faces);

// The time step: the long wave and the flow cross at most courant_number of
// a cell per step.
inline constexpr float courant_number = 0.45f;

// The first estimate of the step, and its longest: the long wave over the
// deepest water of the input crosses this share of a cell (initial_state.cpp
// in run/). A rule of two Courant numbers scales it to its wave number.
inline constexpr float first_estimate_courant = 0.5f;

// Magnitude of the old flux at the centre of cell (i, j), m^2/s.
inline float centre_flux(const Flow &flow, int i, int j)
{
    const float qxc = flow.qxo(i, j) + flow.qxo(i + 1, j);
    const float qyc = flow.qyo(i, j - 1) + flow.qyo(i, j);
    return 0.5f * std::sqrt(qxc * qxc + qyc * qyc);
}

// The time step the Courant limit of the long wave plus the old flow speed
// allows in cell (i, j).
inline float courant_time_step(const Grid &grid, const ModelConstants &constants, const Flow &flow, int i, int j)
{
    const float h = std::max(flow.D(i, j), constants.hmin);
    const float sp = centre_flux(flow, i, j);
    return courant_number * grid.dx / (std::sqrt(constants.g * h) + sp / h);
}

// The time step a rule of two Courant numbers allows in cell (i, j): the
// flow crosses at most rule.flow of the smaller spacing, the long wave at
// most rule.wave,
//   dt = min(dx, dy) / max(|U| / flow, sqrt(g h) / wave).
inline float rule_time_step(const Grid &grid, const ModelConstants &constants, const TimeStepRule &rule,
                            const Flow &flow, int i, int j)
{
    const float h = std::max(flow.D(i, j), constants.hmin);
    const float speed = centre_flux(flow, i, j) / h;
    const float wave = std::sqrt(constants.g * h);
    return std::min(grid.dx, grid.dy) / std::max(speed / rule.flow, wave / rule.wave);
}

// The time step cell (i, j) allows under the run's rule.
inline float cell_time_step(const Grid &grid, const ModelConstants &constants, const TimeStepRule &rule,
                            const Flow &flow, int i, int j)
{
    return rule.on ? rule_time_step(grid, constants, rule, flow, i, j) : courant_time_step(grid, constants, flow, i, j);
}

} // namespace vq
