#pragma once
// x-momentum: assembles and relaxes the system of the x fluxes.
#include "state/model_state.hpp"

namespace vq {

void x_momentum(ModelState& s);
// The assembly alone, its rows shared among the threads of the enclosing
// parallel region (all of them on the calling thread outside one).
void assemble_x_momentum(ModelState& s);

} // namespace vq
