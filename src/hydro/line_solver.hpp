#pragma once
// Alternating-direction line relaxation of a momentum system.
#include "state/model_state.hpp"

namespace vq {

// Relaxes q in place with npass passes of an x sweep and a y sweep over
// i = 1..nx, j = 2..ny; each line is solved exactly by the Thomas algorithm.
// The factorisation runs on all threads, the sweeps on the calling one.
void relax_lines(ModelState& s, MomentumSystem& sys, Field& q);

// The two halves of relax_lines, for callers that solve both directions at
// once. factorize_lines shares its loops among the threads of the enclosing
// parallel region (or runs them all when called outside one); sweep_lines then
// needs nothing but the calling thread.
void factorize_lines(MomentumSystem& sys, int nx, int ny);
void sweep_lines(const ModelState& s, MomentumSystem& sys, Field& q);

} // namespace vq
