// The flow's boundaries (boundaries.hpp): inflow, walls, explicit edge rows,
// radiation and corners.
#include "hydro/boundaries.hpp"

#include <algorithm>
#include <cmath>

#include "hydro/absorbing_inflow.hpp"
#include "hydro/face_operators.hpp"
#include "hydro/identity_row.hpp"
#include "hydro/long_wave_coupling.hpp"
#include "hydro/side_walls.hpp"

namespace vq {

// ---- momentum rows ----

namespace {

// Explicit rows i = i0..i1 of row j, written once over the direction:
//   q = (q_old - g/(2d) (D- + D+) (eta+ - eta-) dt) m.
template <class F> void explicit_rows(const RowInputs &in, MomentumSystem &sys, int i0, int i1, int j)
{
    const MomentumDirection &m = in.old;
    for (int i = i0; i <= i1; ++i) {
        const CellsOf<F> c(i, j);
        const float step = clipped_surface_difference(in.flow.eta(c.im, c.jm), in.flow.eta(c.ip, c.jp), m.zbf(i, j));
        const float rhs =
            (m.qo(i, j) - m.g2d * (in.flow.D(c.im, c.jm) + in.flow.D(c.ip, c.jp)) * step * in.clock.dt) * m.mask(i, j);
        identity_row(sys, i, j, rhs);
        if (in.scheme.courant.on) couple_explicit_row<F>(in, sys, i, j);
    }
}

// The explicit rows of the last two columns, which feed the eastern open
// boundary; the same in both directions.
template <class F> void last_columns(const RowInputs &in, MomentumSystem &sys, int j)
{
    explicit_rows<F>(in, sys, std::max(in.grid.nx - 1, 1), in.grid.nx, j);
}

// Rows (i0..i1, j) that solve to no flux.
void closed_rows(MomentumSystem &sys, int i0, int i1, int j)
{
    for (int i = i0; i <= i1; ++i)
        identity_row(sys, i, j, 0.0f);
}

// An open eastern edge: a long wave running east carries q = c eta, c =
// sqrt(g h), so the last face passes on the surface of the cell before it
// as that wave's flux, the mean of the old level and the pass's new one
// (trapezoidal in time, as the continuity that the flux feeds).
void open_east_row(const RowInputs &in, MomentumSystem &sys, int j)
{
    const int nx = in.grid.nx;
    const float c = std::sqrt(in.constants.g * in.faces.hx(nx, j));
    identity_row(sys, nx, j, c * 0.5f * (in.flow.eta(nx - 1, j) + in.flow.etao(nx - 1, j)) * in.faces.mx(nx, j));
}

} // namespace

// Row (1,j) carries the incoming long wave, sqrt(g h) eta, with the celerity
// and the mask of the first interior face. Then the explicit rows of the last
// two columns, and in rows 2, 3, ny-1 and ny the whole width (in column 1 the
// mask of face 1 is never opened, so those rows give no flux).
template <> void edge_rows<XFaces>(const RowInputs &in, MomentumSystem &sys, int j)
{
    const float inflow = std::sqrt(in.constants.g * in.faces.hx(2, j)) * in.flow.eta(1, j) * in.faces.mx(2, j);
    identity_row(sys, 1, j, inflow);
    last_columns<XFaces>(in, sys, j);
    const int ny = in.grid.ny;
    if (j == 2 || j == 3 || j == ny - 1 || j == ny) explicit_rows<XFaces>(in, sys, 1, in.grid.nx, j);
}

// Along every column: closed walls on the southern face 1 and the northern
// face ny, explicit rows next to them (2 and ny-1). Rows are taken in the
// order wall, explicit, explicit, wall, so on tiny grids the later one wins.
// Then column 1, the inflow column, which carries no y flux, and the last two
// columns, explicit up to and including the northern face.
template <> void edge_rows<YFaces>(const RowInputs &in, MomentumSystem &sys, int j)
{
    const int nx = in.grid.nx, ny = in.grid.ny;
    enum class Kind { wall, explicit_row };
    const struct {
        int j;
        Kind kind;
    } rows[] = {{1, Kind::wall}, {2, Kind::explicit_row}, {ny - 1, Kind::explicit_row}, {ny, Kind::wall}};
    for (const auto &row : rows) {
        if (row.j != j) continue;
        if (row.kind == Kind::wall)
            closed_rows(sys, 1, nx, j);
        else
            explicit_rows<YFaces>(in, sys, 1, nx, j);
    }
    if (j < 2) return;
    closed_rows(sys, 1, 1, j);
    last_columns<YFaces>(in, sys, j);
}

template <> void open_edge_rows<XFaces>(const RowInputs &in, MomentumSystem &sys, int j)
{
    if (in.scheme.open_east_edge && in.grid.nx >= 4) open_east_row(in, sys, j);
    if (!in.scheme.absorbing_inflow) return;
    if (in.scheme.courant.on)
        absorbing_inflow_row_in_line(in.grid, in.constants, in.clock, in.scheme, in.incident, in.flow, in.faces, sys,
                                     j);
    else
        absorbing_inflow_row(in.grid, in.constants, in.incident, in.flow, in.faces, sys, j);
}

// ---- surface ----

namespace {

// Radiation condition d(eta)/dt + sqrt(g h) d(eta)/dn = 0 for the boundary
// cell b with inner neighbour n, trapezoidal in time and upwind in space.
// h is the depth of the face between them and spacing the distance across it.
// A neighbour that was dry at the old level (by the sediment bed) has no wave
// to pass on, and the boundary cell falls to its bed. Over the subgrid bed
// (subgrid_bed.hpp) a cell is dry only below its lowest point, its bed zb: a
// cell the shoreline cuts holds water below its centre.
struct Radiation {
    const Flow &flow;
    const Bed &bed;
    const Field &dry_bed;
    float g, dt;

    float surface(int bi, int bj, int ni, int nj, float h, float spacing) const
    {
        if (flow.etao(ni, nj) <= dry_bed(ni, nj) || flow.etao(ni, nj) <= dry_bed(bi, bj)) return bed.zb(bi, bj);
        const float c = 0.5f * std::sqrt(g * h) / spacing;
        const float r = 1.0f / dt;
        return std::max(((flow.eta(ni, nj) + flow.etao(ni, nj)) * c + (r - c) * flow.etao(bi, bj)) / (c + r),
                        bed.zb(bi, bj));
    }
};

// A corner cell takes the mean of its two edge neighbours, clipped to its bed,
// as long as at least one of them holds water; between two dry neighbours it
// keeps what it had.
void corner_surface(const Bed &bed, Flow &flow, int ci, int cj, int ai, int aj, int bi, int bj)
{
    const bool wet = flow.eta(ai, aj) != bed.zb(ai, aj) || flow.eta(bi, bj) != bed.zb(bi, bj);
    if (wet) flow.eta(ci, cj) = std::max(0.5f * (flow.eta(ai, aj) + flow.eta(bi, bj)), bed.zb(ci, cj));
}

} // namespace

// East, then south, then north: where the edges meet, the later one stands
// until the corner rule settles the corner cells.
void open_boundaries(const Grid &grid, const ModelConstants &constants, const Clock &clock, const SchemeOptions &scheme,
                     const Bed &bed, const FaceFlow &faces, const IncidentWave &incident, Flow &flow, MomentumTerms &x,
                     MomentumTerms &y)
{
    const int nx = grid.nx, ny = grid.ny;
    if (ny < 2) return; // no window row: the neighbour rows lie outside the grid
    const Radiation radiation{flow, bed, scheme.shoreline.subgrid ? bed.zb : bed.dep, constants.g, clock.dt};
    for (int j = 2; j <= ny; ++j)
        flow.eta(nx, j) = radiation.surface(nx, j, nx - 1, j, faces.hx(nx, j), grid.dx);
    if (scheme.side_walls) {
        // rows 2 and ny are cells like the interior; no two open edges meet
        wall_rows_surface(grid, clock, scheme, bed, flow, x, y);
        if (scheme.absorbing_inflow) absorbing_inflow_surface(grid, incident, bed, flow);
        return;
    }
    for (int i = 1; i <= nx; ++i)
        flow.eta(i, 2) = radiation.surface(i, 2, i, 3, faces.hy(i, 2), grid.dy);
    for (int i = 1; i <= nx; ++i)
        flow.eta(i, ny) = radiation.surface(i, ny, i, ny - 1, faces.hy(i, ny - 1), grid.dy);
    if (scheme.absorbing_inflow) absorbing_inflow_surface(grid, incident, bed, flow);

    corner_surface(bed, flow, nx, ny, nx - 1, ny, nx, ny - 1);
    corner_surface(bed, flow, nx, 2, nx - 1, 2, nx, 3);
    corner_surface(bed, flow, 1, ny, 2, ny, 1, ny - 1);
    corner_surface(bed, flow, 1, 2, 2, 2, 1, 3);
}

} // namespace vq
