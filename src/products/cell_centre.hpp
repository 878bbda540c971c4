#pragma once
// The flow at a cell centre as the products report it.
#include "state/bed.hpp"
#include "state/flow.hpp"

namespace vq {

// A cell counts as wet from this depth on (m), in the snapshots and in every
// product.
inline constexpr float wet_depth = 0.1f;

// The depth eta - zb, the same as the snapshots show it: 0 below 0.1 m.
inline float shown_depth(const Flow &flow, const Bed &bed, int i, int j)
{
    const float h = flow.eta(i, j) - bed.zb(i, j);
    return h >= wet_depth ? h : 0.0f;
}

// x velocity at the centre of cell (i, j): the mean of its west and east face
// velocities. The model keeps no velocity on the inflow face of column 1 nor on
// the outflow face east of column nx; there the cell's one inner face stands
// for both (the mean of a value with itself is that value, exactly), so that
// the edge columns are not read at half their speed.
inline float centre_u(const Flow &flow, int nx, int i, int j)
{
    const int west = i == 1 ? 2 : i;
    const int east = i == nx ? nx : i + 1;
    return 0.5f * (flow.u(west, j) + flow.u(east, j));
}

// y velocity at the centre of cell (i, j): the mean of its south and north face
// velocities. The face between row 2 and the ghost row 1 keeps no velocity, so
// row 2 takes its northern face for both.
inline int south_face_row(int j)
{
    return j == 2 ? 2 : j - 1;
}

inline float centre_v(const Flow &flow, int i, int j)
{
    return 0.5f * (flow.v(i, south_face_row(j)) + flow.v(i, j));
}

} // namespace vq
