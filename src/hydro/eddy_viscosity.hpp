#pragma once
// Horizontal eddy viscosity from the shear of the flow, and the link viscosities.
#include "state/model_state.hpp"

namespace vq {

// Writes the eddy viscosity and the link viscosities of x and y.
void eddy_viscosity(const Grid &grid, const Flow &flow, const FaceFlow &faces, EddyViscosity &eddy, MomentumTerms &x,
                    MomentumTerms &y);

} // namespace vq
