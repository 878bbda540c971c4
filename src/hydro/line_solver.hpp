#pragma once
// Alternating-direction line relaxation of a momentum system.
#include "state/model_state.hpp"

namespace vq {

// Relaxes q in place with npass passes of an x sweep and a y sweep over
// i = 1..nx, j = 2..ny; each line is solved exactly by the Thomas algorithm.
void relax_lines(ModelState& s, MomentumSystem& sys, Field& q);

} // namespace vq
