#pragma once
// Horizontal eddy viscosity from the shear of the flow, and the link viscosities.
#include "state/model_state.hpp"

namespace vq {

// Writes the link viscosities of x and y, forming the eddy viscosity of the
// cells and corners on the way in the work rows of `eddy`.
void eddy_viscosity(const Grid &grid, const Flow &flow, const FaceFlow &faces, EddyViscosity &eddy, MomentumTerms &x,
                    MomentumTerms &y);

// The eddy viscosity of the cells of row j (m^2/s), i = 0..nx+1 into visc:
// 0 outside rows 3..ny-2 and in the halo, the edge columns 1 and nx copying
// their inner neighbours.
void cell_viscosity_row(const Grid &grid, const Flow &flow, int j, float *visc);

// The eddy viscosity of the corners between the cells of two rows, the mean
// of the four cells around each, i = 1..nx-1 (0 at i = 0 and nx, nx+1).
void corner_viscosity_row(const Grid &grid, const float *visc, const float *visc_north, float *viscc);

} // namespace vq
