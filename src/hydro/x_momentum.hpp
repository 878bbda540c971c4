#pragma once
// x-momentum: assembles and relaxes the system of the x fluxes.
#include "state/model_state.hpp"

namespace vq {

void x_momentum(ModelState &s);
// The assembly alone, its rows shared among the threads of the enclosing
// parallel region (all of them on the calling thread outside one).
void assemble_x_momentum(ModelState &s);
// Rows j0..j1 of the assembly, on the calling thread.
void assemble_x_momentum_rows(ModelState &s, int j0, int j1);

} // namespace vq
