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
inline float courant_time_step(const ModelState &s, int i, int j)
{
    const float h = std::max(s.D(i, j), s.hmin);
    const float qxc = s.qxo(i, j) + s.qxo(i + 1, j);
    const float qyc = s.qyo(i, j - 1) + s.qyo(i, j);
    const float sp = 0.5f * std::sqrt(qxc * qxc + qyc * qyc);
    return courant_number * s.dx / (std::sqrt(s.g * h) + sp / h);
}

} // namespace vq
