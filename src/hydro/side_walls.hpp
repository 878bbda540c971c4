#pragma once
// Slip walls along the southern and northern edges (a run's choice).
#include "hydro/momentum_direction.hpp"

namespace vq {

// Rows of a direction's momentum solved implicitly: away from the side edges,
// or, between walls, all the way to them.
template <class F> bool row_implicit(const SchemeOptions &scheme, int ny, int j);

// Apart in x and y: the explicit bands lie on other rows (x: the cell rows 2,
// 3, ny-1 and ny; y: the wall faces 1 and ny and the rows next to them).
template <> inline bool row_implicit<XFaces>(const SchemeOptions &scheme, int ny, int j)
{
    return scheme.side_walls ? j >= 2 && j <= ny : j >= 4 && j <= ny - 2;
}
template <> inline bool row_implicit<YFaces>(const SchemeOptions &scheme, int ny, int j)
{
    return scheme.side_walls ? j >= 2 && j <= ny - 1 : j >= 3 && j <= ny - 2;
}

// Surface of the two rows along the walls, rows 2 and ny, by continuity, with
// their new-level halves of the divergence in x and y.
void wall_rows_surface(const Grid &grid, const Clock &clock, const SchemeOptions &scheme, const Bed &bed, Flow &flow,
                       MomentumTerms &x, MomentumTerms &y);

} // namespace vq
