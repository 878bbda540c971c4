#pragma once
// The bed known finer than a cell (a subgrid bed), for the subgrid choice of
// the shoreline treatment (shoreline.hpp), after Casulli (2009), "A
// high-resolution wetting and drying algorithm for free-surface
// hydrodynamics", Int. J. Numer. Meth. Fluids 60, 391-408, and Volp, van
// Prooijen and Stelling (2013), "A finite volume approach for shallow water
// flow accounting for high-resolution bathymetry and roughness data", Water
// Resour. Res. 49, 4126-4135.
//
// The model knows the bed at the centre of each cell and at its corners (the
// mean of the four cells around each). Inside a cell the bed is the four plane
// triangles that join the centre to each side's two corners; along a face it
// is the straight line between the face's two corners. The surface eta of a
// cell is a true water level over that bed: in a cell the shoreline cuts it
// lies below the centre, over the part of the cell that is wet.
//
// Over a plane triangle with vertex beds z1 <= z2 <= z3 the water of level eta
// has the mean depth (volume over area)
//   V = 0                                                    eta <= z1
//   V = (eta - z1)^3 / (3 (z2 - z1) (z3 - z1))               z1 < eta <= z2
//   V = eta - zm + (z3 - eta)^3 / (3 (z3 - z1) (z3 - z2))    z2 < eta < z3
//   V = eta - zm,   zm = (z1 + z2 + z3) / 3                  z3 <= eta
// and covers the share dV/d(eta) of it. A cell's V(eta) is the mean of its
// four triangles'. Along a face of beds c1 <= c2 at its ends the wetted
// cross-section per unit width (the face's depth) is
//   H = 0,   (eta - c1)^2 / (2 (c2 - c1)),   eta - (c1 + c2) / 2.
// So a face on a slope carries the water that stands over the part of it that
// is wet, and a cell holds the volume that lies over its own bed, instead of
// the staircase of one bed per cell.
#include <algorithm>
#include <limits>

#include "hydro/momentum_direction.hpp"
#include "state/bed.hpp"
#include "state/field.hpp"

namespace vq {

// The beds that make the subgrid of cell (i, j): its centre and its corners.
struct CellBeds {
    float centre, sw, se, nw, ne;
};

inline CellBeds cell_beds_at(const Bed &bed, int i, int j)
{
    return {bed.dep(i, j), bed.zbc(i - 1, j - 1), bed.zbc(i, j - 1), bed.zbc(i - 1, j), bed.zbc(i, j)};
}

// The mean depth V(eta) of the water over a cell's subgrid bed.
float cell_mean_depth(const CellBeds &beds, float eta);

// The level of a cell after the volume change of a step: continuity
//   V(eta) = V(etao) - dqxo - dqx - dqyo - dqy
// (the trapezoidal halves of the flux divergence, as in continuity.cpp),
// never below an empty cell. Where the cell is wet over all its bed at both
// levels V has unit slope and eta = etao - dqxo - dqx - dqyo - dqy exactly.
float subgrid_surface(const CellBeds &beds, float etao, float dqxo, float dqx, float dqyo, float dqy);

// The highest point of a cell's subgrid, above which V has unit slope.
inline float highest_bed(const CellBeds &c)
{
    return std::max(std::max(std::max(c.sw, c.se), std::max(c.nw, c.ne)), c.centre);
}

// subgrid_surface for the cells i = 2..last of row j, from the old surface
// and the four halves of the divergence, into eta. The cells wet over all
// their bed at both levels are done first, for the whole row in the vector
// lanes; the others, where the shoreline is, one by one.
void subgrid_surface_row(const Bed &bed, const Field &etao, const Field &dqxo, const Field &dqx, const Field &dqyo,
                         const Field &dqy, int last, int j, Field &eta);

// The wetted cross-section per unit width of a face whose bed runs straight
// between end beds a and b, under the level eta. Each case is formed and one
// chosen, so that a row of faces runs in the vector lanes; the divisor of the
// partly wet face is kept from 0 where that case is not the one chosen.
inline float line_mean_depth(float eta, float a, float b)
{
    const float lo = std::min(a, b), hi = std::max(a, b);
    const float r = eta - lo;
    const float partly = r * r / std::max(2.0f * (hi - lo), std::numeric_limits<float>::min());
    const float whole = eta - 0.5f * (lo + hi);
    return eta >= hi ? whole : (eta <= lo ? 0.0f : partly);
}

// The corners at the ends of face (i, j): an x face runs from the south-west
// corner of its plus cell to the north-west one, a y face from the north-west
// corner of its minus cell to the north-east one (corner (i, j) is the
// north-east corner of cell (i, j)).
template <class F> struct FaceEnds;
template <> struct FaceEnds<XFaces> {
    static constexpr int a_i = -1, a_j = -1, b_i = -1, b_j = 0;
};
template <> struct FaceEnds<YFaces> {
    static constexpr int a_i = -1, a_j = 0, b_i = 0, b_j = 0;
};

// The depth of face (i, j) under the level of the cell its flux q comes from
// (the upwind level of the head front), never below the floor hmin (m).
template <class F>
float subgrid_face_depth_at(const Field &zbc, const Field &eta, const Field &q, float hmin, int i, int j)
{
    const CellsOf<F> c(i, j);
    const float up = upwind_level(eta(c.im, c.jm), eta(c.ip, c.jp), q(i, j));
    const float a = zbc(i + FaceEnds<F>::a_i, j + FaceEnds<F>::a_j);
    const float b = zbc(i + FaceEnds<F>::b_i, j + FaceEnds<F>::b_j);
    return std::max(line_mean_depth(up, a, b), hmin);
}

// The beds of the subgrid choice: a cell's bed is the lowest point of its
// subgrid (where its water starts), a face's the lower of its two ends (where
// it starts to carry water, and the level below which a surface pushes
// nothing through it), for the cells and faces whose subgrid the grid holds.
void subgrid_beds(const Grid &grid, Bed &bed);

} // namespace vq
