#pragma once
// Per-step terms: old surface, bed friction, the time step, wet masks, face depths.
#include <algorithm>
#include <cmath>

#include "state/model_state.hpp"

namespace vq {

// First half of the once-per-step routine.
void step_terms(ModelState &s);

// The time step: the long wave and the flow cross at most courant_number of
// a cell per step.
inline constexpr float courant_number = 0.45f;

// The time step the Courant limit of the long wave plus the old flow speed
// allows in cell (i, j).
inline float courant_time_step(const Grid &grid, const ModelConstants &constants, const Flow &flow, int i, int j)
{
    const float h = std::max(flow.D(i, j), constants.hmin);
    const float qxc = flow.qxo(i, j) + flow.qxo(i + 1, j);
    const float qyc = flow.qyo(i, j - 1) + flow.qyo(i, j);
    const float sp = 0.5f * std::sqrt(qxc * qxc + qyc * qyc);
    return courant_number * grid.dx / (std::sqrt(constants.g * h) + sp / h);
}

} // namespace vq
