#pragma once
// x-momentum: assembles and relaxes the system of the x fluxes.
#include "state/model_state.hpp"

namespace vq {

void x_momentum(ModelState& s);

} // namespace vq
