#pragma once
// The boundaries of the flow, all in one place.
//
//   west    the incoming long wave: face 1 carries the flux sqrt(g h) eta of
//           a wave travelling east, eta the surface of column 1, which the
//           run sets from the inflow series or record (run/inflow.hpp);
//   south,  closed walls on the outer y faces (1 and ny), with explicit rows
//   north   along them in both momentum equations;
//   east    explicit momentum rows in the last two columns, and a radiation
//           condition on the surface of the last column;
//   south,  radiation conditions on the surfaces of rows 2 and ny as well,
//   north   and the four corner cells from their edge neighbours.
//
// Opt-in choices change some of these (state/scheme_options.hpp): an
// absorbing western edge (absorbing_inflow.hpp) and slip side walls
// (side_walls.hpp), which make rows 2 and ny cells like the interior.
//
// An explicit row gives the old flux pushed by the full pressure gradient
// over one step, without advection, viscosity or friction:
//   q = (q_old - g/(2d) (D- + D+) (eta+ - eta-) dt) m.
#include "state/model_state.hpp"

namespace vq {

// ---- momentum rows ----

// The boundary rows of row j (2..ny) of the x system: the inflow face, the
// explicit last two columns, and the explicit rows 2, 3, ny-1 and ny.
void x_momentum_boundary_rows(ModelState &s, int j);
// Row (nx, j) of the x momentum on an open eastern edge: the flux of the wave
// that leaves.
void open_east_row(ModelState &s, int j);
// The boundary rows of row j (1..ny) of the y system: the walls, the
// explicit rows next to them, column 1 and the explicit last two columns.
void y_momentum_boundary_rows(ModelState &s, int j);

// ---- surface ----

// Radiation of the eastern, southern and northern edges, then the corners;
// on the calling thread.
void open_boundaries(ModelState &s);

} // namespace vq
