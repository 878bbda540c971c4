#pragma once
// Both momentum equations of one pass of the inner iteration.
#include "state/model_state.hpp"

namespace vq {

// x-momentum and y-momentum: assembly and factorisation on all threads, then
// the sweeps of the two line solves as two concurrent tasks. Neither system
// reads what the other writes (x reads qx, u, vfx, hx, mx, rqx and the x
// coefficients and writes xsys and qx; y the same with y), so the result is
// that of x_momentum followed by y_momentum.
void momentum(ModelState& s);

} // namespace vq
