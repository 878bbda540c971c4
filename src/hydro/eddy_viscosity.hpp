#pragma once
// Horizontal eddy viscosity from the shear of the flow, and the link viscosities.
#include "state/model_state.hpp"

namespace vq {

void eddy_viscosity(ModelState &s);

} // namespace vq
