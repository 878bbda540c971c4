// Slip walls along the southern and northern edges:
//   q_y = 0 on the wall faces (j = 1 and j = ny), d(q_x)/dy = 0 at the wall,
// so the edge rows are cells like any other, their surface advanced by
//   d(eta)/dt + d(q_x)/dx + d(q_y)/dy = 0
// with the trapezoidal halves of the interior (over the subgrid bed, for the
// volume of the cell: subgrid_bed.hpp), instead of being radiated.
// The wall faces keep no flux (the y momentum holds them at 0), the link
// viscosities towards them are 0 (their masks are never opened), and the
// eddy viscosity vanishes on the two rows next to each edge: the wall exerts
// no shear on the flow along it.
#include "hydro/side_walls.hpp"

#include <algorithm>

#include "hydro/subgrid_bed.hpp"

namespace vq {

namespace {

void wall_row_surface(const Grid &grid, const Clock &clock, const SchemeOptions &scheme, const Bed &bed, Flow &flow,
                      MomentumTerms &x, MomentumTerms &y, int j)
{
    const int last = scheme.open_east_edge ? grid.nx - 1 : grid.nx - 2;
    for (int i = 2; i <= last; ++i) {
        const float dqxo = (flow.qxo(i + 1, j) - flow.qxo(i, j)) * clock.dt2dx;
        const float dqyo = (flow.qyo(i, j) - flow.qyo(i, j - 1)) * clock.dt2dy;
        x.divergence(i, j) = (flow.qx(i + 1, j) - flow.qx(i, j)) * clock.dt2dx;
        y.divergence(i, j) = (flow.qy(i, j) - flow.qy(i, j - 1)) * clock.dt2dy;
        if (scheme.shoreline.subgrid)
            flow.eta(i, j) = subgrid_surface(cell_beds_at(bed, i, j), flow.etao(i, j), dqxo, x.divergence(i, j), dqyo,
                                             y.divergence(i, j));
        else
            flow.eta(i, j) =
                std::max(flow.etao(i, j) - dqxo - x.divergence(i, j) - dqyo - y.divergence(i, j), bed.zb(i, j));
    }
}

} // namespace

void wall_rows_surface(const Grid &grid, const Clock &clock, const SchemeOptions &scheme, const Bed &bed, Flow &flow,
                       MomentumTerms &x, MomentumTerms &y)
{
    if (grid.ny < 3) return;
    wall_row_surface(grid, clock, scheme, bed, flow, x, y, 2);
    wall_row_surface(grid, clock, scheme, bed, flow, x, y, grid.ny);
}

} // namespace vq
