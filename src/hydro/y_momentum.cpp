// y-momentum of the depth-averaged shallow-water equations, in flux form, on
// the y faces:
//   dqy/dt + d(u qy)/dx + d(v qy)/dy + g D d(eta)/dy
//       = d/dx(nu dqy/dx) + d/dy(nu dqy/dy) - cf |U| qy / h,
// discretised as x-momentum is (x_momentum.cpp), with the roles of x and y
// exchanged: the interior rows are the same template (interior_row.hpp),
// whose terms are in the same order in role terms. The rows along the edges
// come from the boundaries (boundaries.cpp).
#include "hydro/y_momentum.hpp"

#include <algorithm>
#include <cmath>

#include "hydro/boundaries.hpp"
#include "hydro/interior_row.hpp"
#include "hydro/line_solver.hpp"
#include "hydro/side_walls.hpp"
#include "state/parallel.hpp"

namespace vq {

// Rows j0..j1 (within 1..ny), each row's rules in their order, so that a
// later rule overwrites an earlier one exactly as if every rule swept the
// whole grid; the rows do not depend on one another.
// Apart from the x rows: y starts at its southern wall, face 1, and has no
// inflow face.
void assemble_y_momentum_rows(ModelState &s, int j0, int j1)
{
    for (int j = std::max(j0, 1); j <= std::min(j1, s.grid.ny); ++j) {
        y_momentum_boundary_rows(s, j);
        if (y_row_implicit(s, j))
            interior_row<YFaces>(y_interior_inputs(s), s.flow, s.bed.fric, s.clock.dt, s.grid.nx, s.y.system, j);
    }
}

void assemble_y_momentum(ModelState &s)
{
#pragma omp for schedule(static)
    for (int j = 1; j <= s.grid.ny; ++j)
        assemble_y_momentum_rows(s, j, j);
}

void y_momentum(ModelState &s)
{
#pragma omp parallel num_threads(team_size(s))
    assemble_y_momentum(s);
    relax_lines(s, s.y.system, s.flow.qy);
}

} // namespace vq
