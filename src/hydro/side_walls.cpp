// Slip walls along the southern and northern edges:
//   q_y = 0 on the wall faces (j = 1 and j = ny), d(q_x)/dy = 0 at the wall,
// so the edge rows are cells like any other, their surface advanced by
//   d(eta)/dt + d(q_x)/dx + d(q_y)/dy = 0
// with the trapezoidal halves of the interior, instead of being radiated.
// The wall faces keep no flux (the y momentum holds them at 0), the link
// viscosities towards them are 0 (their masks are never opened), and the
// eddy viscosity vanishes on the two rows next to each edge: the wall exerts
// no shear on the flow along it.
#include "hydro/side_walls.hpp"

#include <algorithm>

namespace vq {

namespace {

void wall_row_surface(ModelState &s, int j)
{
    const int last = s.scheme.open_east_edge ? s.grid.nx - 1 : s.grid.nx - 2;
    for (int i = 2; i <= last; ++i) {
        const float dqxo = (s.flow.qxo(i + 1, j) - s.flow.qxo(i, j)) * s.clock.dt2dx;
        const float dqyo = (s.flow.qyo(i, j) - s.flow.qyo(i, j - 1)) * s.clock.dt2dy;
        s.x.divergence(i, j) = (s.flow.qx(i + 1, j) - s.flow.qx(i, j)) * s.clock.dt2dx;
        s.y.divergence(i, j) = (s.flow.qy(i, j) - s.flow.qy(i, j - 1)) * s.clock.dt2dy;
        s.flow.eta(i, j) =
            std::max(s.flow.etao(i, j) - dqxo - s.x.divergence(i, j) - dqyo - s.y.divergence(i, j), s.bed.zb(i, j));
    }
}

} // namespace

void wall_rows_surface(ModelState &s)
{
    if (s.grid.ny < 3) return;
    wall_row_surface(s, 2);
    wall_row_surface(s, s.grid.ny);
}

} // namespace vq
