#include "hydro/continuity.hpp"

#include <algorithm>
#include <cmath>

#include "hydro/absorbing_inflow.hpp"
#include "hydro/side_walls.hpp"
#include "state/parallel.hpp"

namespace vq {

namespace {

// New-level halves of the flux divergence of each interior cell, then the
// trapezoidal surface update; a cell can drain to its bed, never below it.
void interior_surface(ModelState& s)
{
#pragma omp for schedule(static)
    for (int j = 3; j <= s.ny - 1; ++j) {
        for (int i = 2; i <= s.nx - 2; ++i) {
            s.dqx(i, j) = (s.qx(i + 1, j) - s.qx(i, j)) * s.dt2dx;
            s.dqy(i, j) = (s.qy(i, j) - s.qy(i, j - 1)) * s.dt2dy;
        }
        for (int i = 2; i <= s.nx - 2; ++i)
            s.eta(i, j) =
                std::max(s.etao(i, j) - s.dqxo(i, j) - s.dqx(i, j) - s.dqyo(i, j) - s.dqy(i, j), s.zb(i, j));
    }
}

// Radiation condition d(eta)/dt + sqrt(g h) d(eta)/dn = 0 for the boundary
// cell b with inner neighbour n, trapezoidal in time and upwind in space.
// h is the depth of the face between them and spacing the distance across it.
// A neighbour that was dry at the old level (by the sediment bed) has no wave
// to pass on, and the boundary cell falls to its bed.
float radiated_surface(const ModelState& s, int bi, int bj, int ni, int nj, float h, float spacing)
{
    if (s.etao(ni, nj) <= s.dep(ni, nj) || s.etao(ni, nj) <= s.dep(bi, bj)) return s.zb(bi, bj);
    const float c = 0.5f * std::sqrt(s.g * h) / spacing;
    const float r = 1.0f / s.dt;
    return std::max(((s.eta(ni, nj) + s.etao(ni, nj)) * c + (r - c) * s.etao(bi, bj)) / (c + r), s.zb(bi, bj));
}

// East, then south, then north: where the edges meet, the later one stands
// until the corner rule below settles the corner cells. Between side walls the
// southern and northern rows are advanced by continuity instead.
void open_boundaries(ModelState& s)
{
    const int nx = s.nx, ny = s.ny;
    if (ny < 2) return; // no window row: the neighbour rows lie outside the grid
    for (int j = 2; j <= ny; ++j) s.eta(nx, j) = radiated_surface(s, nx, j, nx - 1, j, s.hx(nx, j), s.dx);
    if (s.scheme.side_walls) {
        wall_rows_surface(s);
        return;
    }
    for (int i = 1; i <= nx; ++i) s.eta(i, 2) = radiated_surface(s, i, 2, i, 3, s.hy(i, 2), s.dy);
    for (int i = 1; i <= nx; ++i) s.eta(i, ny) = radiated_surface(s, i, ny, i, ny - 1, s.hy(i, ny - 1), s.dy);
}

// A corner cell takes the mean of its two edge neighbours, clipped to its bed,
// as long as at least one of them holds water; between two dry neighbours it
// keeps what it had.
void corner_surface(ModelState& s, int ci, int cj, int ai, int aj, int bi, int bj)
{
    const bool wet = s.eta(ai, aj) != s.zb(ai, aj) || s.eta(bi, bj) != s.zb(bi, bj);
    if (wet) s.eta(ci, cj) = std::max(0.5f * (s.eta(ai, aj) + s.eta(bi, bj)), s.zb(ci, cj));
}

void corners(ModelState& s)
{
    const int nx = s.nx, ny = s.ny;
    if (ny < 2) return;
    corner_surface(s, nx, ny, nx - 1, ny, nx, ny - 1);
    corner_surface(s, nx, 2, nx - 1, 2, nx, 3);
    corner_surface(s, 1, ny, 2, ny, 1, ny - 1);
    corner_surface(s, 1, 2, 2, 2, 1, 3);
}

// Total depth of the window, with edge copies into the halo column nx+1 and
// rows 1 and ny+1 that the face depths read; each edge row is copied by the
// thread that has just computed the row it copies.
void total_depth(ModelState& s)
{
    const int nx = s.nx, ny = s.ny;
#pragma omp for schedule(static)
    for (int j = 2; j <= ny; ++j) {
        for (int i = 2; i <= nx; ++i) s.D(i, j) = std::max(s.eta(i, j) - s.zb(i, j), s.dmin);
        s.D(nx + 1, j) = s.D(nx, j);
        s.D(1, j) = std::max(s.eta(1, j) - s.zb(1, j), s.dmin);
        if (j == 2)
            for (int i = 2; i <= nx; ++i) s.D(i, 1) = s.D(i, 2);
        if (j == ny)
            for (int i = 2; i <= nx; ++i) s.D(i, ny + 1) = s.D(i, ny);
    }
}

// Face depths and velocities, row by row. A face carries the mean depth of its
// cells only while water on one side stands above its bed; otherwise it keeps
// the floor depth, so the velocity of whatever flux it has stays finite. The
// cross velocities come from the four fluxes around each face and the face
// depth just computed for the same face.
void faces(ModelState& s)
{
#pragma omp for schedule(static)
    for (int j = 2; j <= s.ny; ++j) {
        for (int i = 2; i <= s.nx; ++i) {
            const bool flooded = s.zbx(i, j) < s.eta(i, j) || s.zbx(i, j) < s.eta(i - 1, j);
            s.hx(i, j) = flooded ? std::max(0.5f * (s.D(i - 1, j) + s.D(i, j)), s.hmin) : s.hmin;
            s.u(i, j) = s.qx(i, j) / s.hx(i, j);
        }
        for (int i = 2; i <= s.nx; ++i) {
            const bool flooded = s.zby(i, j) < s.eta(i, j) || s.zby(i, j) < s.eta(i, j + 1);
            s.hy(i, j) = flooded ? std::max(0.5f * (s.D(i, j) + s.D(i, j + 1)), s.hmin) : s.hmin;
            s.v(i, j) = s.qy(i, j) / s.hy(i, j);
        }
        // x velocity at y faces.
        for (int i = 2; i <= s.nx; ++i)
            s.ufy(i, j) = 0.25f * (s.qx(i, j) + s.qx(i + 1, j) + s.qx(i, j + 1) + s.qx(i + 1, j + 1)) / s.hy(i, j);
        // y velocity at x faces; column 1 reads the empty halo column 0 and the
        // face depth the initial state gave face 1.
        for (int i = 1; i <= s.nx; ++i)
            s.vfx(i, j) = 0.25f * (s.qy(i - 1, j) + s.qy(i, j) + s.qy(i - 1, j - 1) + s.qy(i, j - 1)) / s.hx(i, j);
    }
}

} // namespace

void continuity(ModelState& s)
{
#pragma omp parallel num_threads(team_size(s))
    {
        interior_surface(s);
#pragma omp single
        {
            open_boundaries(s);
            if (s.scheme.absorbing_inflow) absorbing_inflow_surface(s);
            // between side walls no two open edges meet
            if (!s.scheme.side_walls) corners(s);
        }
        total_depth(s);
        faces(s);
    }
}

} // namespace vq
