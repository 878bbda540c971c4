#pragma once
// Both momentum equations of one pass of the inner iteration.
#include "hydro/momentum_rows.hpp"

namespace vq {

// x-momentum and y-momentum of one pass. The recurrences of the two line
// solves run on two threads side by side, while the other threads assemble
// and factorise the rows ahead of them and copy the columns of the y sweeps
// (see assemble_and_relax_both). Neither system reads what the other writes
// (x reads qx, u, vfx, hx, mx and the momentum terms x and writes x.system
// and qx; y the same with y), so the result is that of x_momentum followed by
// y_momentum.
void momentum(const MomentumInputs &in, const MomentumSolution &x, const MomentumSolution &y);

} // namespace vq
