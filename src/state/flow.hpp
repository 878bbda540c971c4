#pragma once
// The flow: the surface, the depth and the flux and velocity of each
// direction, at the new level, at the previous one (suffix o) and as a pass
// of the inner iteration starts (suffix i); the flow at the faces; the
// flooding fronts.
#include "state/field.hpp"

namespace vq {

struct Flow {
    Field eta, D;                 // cells: surface and total depth, m
    Field qx, qy;                 // x and y faces: fluxes, m^2/s
    Field u, v;                   // x and y faces: velocities, m/s
    Field etao, qxo, qyo, uo, vo; // the previous level
    Field etai, qxi, qyi;         // the start of a pass
};

// What the momentum equations read at the faces besides the flux.
struct FaceFlow {
    Field hx, hy;   // face depths, m
    Field ufy, vfx; // the x-ward velocity at the y faces, the y-ward one at the x faces, m/s
    Field mx, my;   // wet masks: 1 open, 0 shut
};

// The share of each cell that a front moving east, west, south or north has
// crossed.
struct Fronts {
    Field fre, frw, frs, frn;
};

} // namespace vq
