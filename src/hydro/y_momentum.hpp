#pragma once
// y-momentum: assembles and relaxes the system of the y fluxes.
#include "state/model_state.hpp"

namespace vq {

void y_momentum(ModelState& s);

} // namespace vq
