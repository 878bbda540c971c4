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
#include "hydro/momentum_direction.hpp"

namespace vq {

// ---- momentum rows ----

// The rows of row j of a direction's system along the edges that its
// implicit interior rows may overwrite: the explicit bands, the walls, the
// inflow face (x, rows 2..ny; y, rows 1..ny).
template <class F> void edge_rows(const RowInputs &in, MomentumSystem &sys, int j);
// The faces of the open edges in row j, set over the interior rows: the
// open eastern face and the face of the absorbing inflow (x only).
template <class F> void open_edge_rows(const RowInputs &in, MomentumSystem &sys, int j);

// The two directions' edges are not alike (an inflow face and an open eastern
// edge cross the x faces, walls the y faces), so each has its own list.
template <> void edge_rows<XFaces>(const RowInputs &in, MomentumSystem &sys, int j);
template <> void edge_rows<YFaces>(const RowInputs &in, MomentumSystem &sys, int j);
template <> void open_edge_rows<XFaces>(const RowInputs &in, MomentumSystem &sys, int j);
template <> inline void open_edge_rows<YFaces>(const RowInputs &, MomentumSystem &, int) {}

// ---- surface ----

// Radiation of the eastern, southern and northern edges, then the corners;
// with slip side walls the rows along them by continuity (writing their
// halves of the divergence in x and y), and with an absorbing inflow the
// surface of column 1. On the calling thread.
void open_boundaries(const Grid &grid, const ModelConstants &constants, const Clock &clock, const SchemeOptions &scheme,
                     const Bed &bed, const FaceFlow &faces, const IncidentWave &incident, Flow &flow, MomentumTerms &x,
                     MomentumTerms &y);

} // namespace vq
