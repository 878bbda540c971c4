// x-momentum of the depth-averaged shallow-water equations, in flux form, on
// the x faces:
//   dqx/dt + d(u qx)/dx + d(v qx)/dy + g D d(eta)/dx
//       = d/dx(nu dqx/dx) + d/dy(nu dqx/dy) - cf |U| qx / h.
// Semi-implicit in time: advection and pressure enter half at the new level
// (here) and half at the old one (x.rhs_old), the viscous exchange in full at both,
// the friction on the new flux: the interior rows (interior_row.hpp) are
// written once for both directions. The rows along the edges come from the
// boundaries (boundaries.cpp).
#include "hydro/x_momentum.hpp"

#include <algorithm>
#include <cmath>

#include "hydro/absorbing_inflow.hpp"
#include "hydro/boundaries.hpp"
#include "hydro/interior_row.hpp"
#include "hydro/line_solver.hpp"
#include "hydro/side_walls.hpp"
#include "state/parallel.hpp"

namespace vq {

// Rows j0..j1 (within 2..ny), each row's rules in their order, so that a
// later rule overwrites an earlier one exactly as if every rule swept the
// whole grid; the rows do not depend on one another.
// Apart from the y rows: x starts above the ghost row 1 and ends each row
// with the absorbing inflow's face; y starts at its southern wall.
void assemble_x_momentum_rows(ModelState &s, int j0, int j1)
{
    for (int j = std::max(j0, 2); j <= std::min(j1, s.grid.ny); ++j) {
        x_momentum_boundary_rows(s, j);
        if (x_row_implicit(s, j))
            interior_row<XFaces>(x_interior_inputs(s), s.flow, s.bed.fric, s.clock.dt, s.grid.nx, s.x.system, j);
        if (s.scheme.absorbing_inflow) absorbing_inflow_row(s, j);
    }
}

void assemble_x_momentum(ModelState &s)
{
#pragma omp for schedule(static)
    for (int j = 2; j <= s.grid.ny; ++j)
        assemble_x_momentum_rows(s, j, j);
}

void x_momentum(ModelState &s)
{
#pragma omp parallel num_threads(team_size(s))
    assemble_x_momentum(s);
    relax_lines(s, s.x.system, s.flow.qx);
}

} // namespace vq
