// The flow's boundaries (boundaries.hpp): inflow, walls, explicit edge rows,
// radiation and corners.
#include "hydro/boundaries.hpp"

#include <algorithm>
#include <cmath>

#include "hydro/absorbing_inflow.hpp"
#include "hydro/face_operators.hpp"
#include "hydro/identity_row.hpp"
#include "hydro/momentum_direction.hpp"
#include "hydro/side_walls.hpp"

namespace vq {

// ---- momentum rows ----

namespace {

template <class F> void explicit_row(const ModelState &s, const MomentumDirection &m, int i, int j)
{
    const CellsOf<F> c(i, j);
    const float step = clipped_surface_difference(s.flow.eta(c.im, c.jm), s.flow.eta(c.ip, c.jp), m.zbf(i, j));
    const float rhs =
        (m.qo(i, j) - m.g2d * (s.flow.D(c.im, c.jm) + s.flow.D(c.ip, c.jp)) * step * s.clock.dt) * m.mask(i, j);
    identity_row(m.t.system, i, j, rhs);
}

} // namespace

// The x and y rows are set apart: face 1 of the x system carries the inflow
// and column 1 of the y system carries nothing, and x has explicit rows where
// y has walls.

// Row (1,j) carries the incoming long wave, sqrt(g h) eta, with the celerity
// and the mask of the first interior face. Then the explicit rows of the last
// two columns, which feed the eastern open boundary, and in rows 2, 3, ny-1
// and ny the whole width (in column 1 the mask of face 1 is never opened, so
// those rows give no flux).
void x_momentum_boundary_rows(ModelState &s, int j)
{
    const MomentumDirection x = x_direction(s);
    const float inflow = std::sqrt(s.constants.g * s.faces.hx(2, j)) * s.flow.eta(1, j) * s.faces.mx(2, j);
    identity_row(s.x.system, 1, j, inflow);
    for (int i = std::max(s.grid.nx - 1, 1); i <= s.grid.nx; ++i)
        explicit_row<XFaces>(s, x, i, j);
    if (j == 2 || j == 3 || j == s.grid.ny - 1 || j == s.grid.ny)
        for (int i = 1; i <= s.grid.nx; ++i)
            explicit_row<XFaces>(s, x, i, j);
    if (s.scheme.open_east_edge && s.grid.nx >= 4) open_east_row(s, j);
}

// An open eastern edge: a long wave running east carries q = c eta, c =
// sqrt(g h), so the last face passes on the surface of the cell before it
// as that wave's flux, the mean of the old level and the pass's new one
// (trapezoidal in time, as the continuity that the flux feeds).
void open_east_row(ModelState &s, int j)
{
    const int nx = s.grid.nx;
    const float c = std::sqrt(s.constants.g * s.faces.hx(nx, j));
    identity_row(s.x.system, nx, j, c * 0.5f * (s.flow.eta(nx - 1, j) + s.flow.etao(nx - 1, j)) * s.faces.mx(nx, j));
}

// Along every column: closed walls on the southern face 1 and the northern
// face ny, explicit rows next to them (2 and ny-1). Rows are taken in the
// order wall, explicit, explicit, wall, so on tiny grids the later one wins.
// Then column 1, the inflow column, which carries no y flux, and the last two
// columns, explicit up to and including the northern face.
void y_momentum_boundary_rows(ModelState &s, int j)
{
    const MomentumDirection y = y_direction(s);
    enum class Kind { wall, explicit_row };
    const struct {
        int j;
        Kind kind;
    } rows[] = {{1, Kind::wall}, {2, Kind::explicit_row}, {s.grid.ny - 1, Kind::explicit_row}, {s.grid.ny, Kind::wall}};
    for (const auto &row : rows) {
        if (row.j != j) continue;
        for (int i = 1; i <= s.grid.nx; ++i) {
            if (row.kind == Kind::wall)
                identity_row(s.y.system, i, j, 0.0f);
            else
                explicit_row<YFaces>(s, y, i, j);
        }
    }
    if (j < 2) return;
    identity_row(s.y.system, 1, j, 0.0f);
    for (int i = std::max(s.grid.nx - 1, 1); i <= s.grid.nx; ++i)
        explicit_row<YFaces>(s, y, i, j);
}

// ---- surface ----

namespace {

// Radiation condition d(eta)/dt + sqrt(g h) d(eta)/dn = 0 for the boundary
// cell b with inner neighbour n, trapezoidal in time and upwind in space.
// h is the depth of the face between them and spacing the distance across it.
// A neighbour that was dry at the old level (by the sediment bed) has no wave
// to pass on, and the boundary cell falls to its bed.
float radiated_surface(const ModelState &s, int bi, int bj, int ni, int nj, float h, float spacing)
{
    if (s.flow.etao(ni, nj) <= s.bed.dep(ni, nj) || s.flow.etao(ni, nj) <= s.bed.dep(bi, bj)) return s.bed.zb(bi, bj);
    const float c = 0.5f * std::sqrt(s.constants.g * h) / spacing;
    const float r = 1.0f / s.clock.dt;
    return std::max(((s.flow.eta(ni, nj) + s.flow.etao(ni, nj)) * c + (r - c) * s.flow.etao(bi, bj)) / (c + r),
                    s.bed.zb(bi, bj));
}

// A corner cell takes the mean of its two edge neighbours, clipped to its bed,
// as long as at least one of them holds water; between two dry neighbours it
// keeps what it had.
void corner_surface(ModelState &s, int ci, int cj, int ai, int aj, int bi, int bj)
{
    const bool wet = s.flow.eta(ai, aj) != s.bed.zb(ai, aj) || s.flow.eta(bi, bj) != s.bed.zb(bi, bj);
    if (wet) s.flow.eta(ci, cj) = std::max(0.5f * (s.flow.eta(ai, aj) + s.flow.eta(bi, bj)), s.bed.zb(ci, cj));
}

} // namespace

// East, then south, then north: where the edges meet, the later one stands
// until the corner rule settles the corner cells.
void open_boundaries(ModelState &s)
{
    const int nx = s.grid.nx, ny = s.grid.ny;
    if (ny < 2) return; // no window row: the neighbour rows lie outside the grid
    for (int j = 2; j <= ny; ++j)
        s.flow.eta(nx, j) = radiated_surface(s, nx, j, nx - 1, j, s.faces.hx(nx, j), s.grid.dx);
    if (s.scheme.side_walls) {
        // rows 2 and ny are cells like the interior; no two open edges meet
        wall_rows_surface(s);
        if (s.scheme.absorbing_inflow) absorbing_inflow_surface(s);
        return;
    }
    for (int i = 1; i <= nx; ++i)
        s.flow.eta(i, 2) = radiated_surface(s, i, 2, i, 3, s.faces.hy(i, 2), s.grid.dy);
    for (int i = 1; i <= nx; ++i)
        s.flow.eta(i, ny) = radiated_surface(s, i, ny, i, ny - 1, s.faces.hy(i, ny - 1), s.grid.dy);
    if (s.scheme.absorbing_inflow) absorbing_inflow_surface(s);

    corner_surface(s, nx, ny, nx - 1, ny, nx, ny - 1);
    corner_surface(s, nx, 2, nx - 1, 2, nx, 3);
    corner_surface(s, 1, ny, 2, ny, 1, ny - 1);
    corner_surface(s, 1, 2, 2, 2, 1, 3);
}

} // namespace vq
