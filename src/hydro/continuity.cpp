// Continuity of the depth-integrated flow on the cells:
//   d(eta)/dt + d(qx)/dx + d(qy)/dy = 0,
// trapezoidal in time: the flux divergence enters half at the old level
// (dqxo, dqyo, once per step) and half at the new one (dqx, dqy, here),
//   eta = max(etao - dqxo - dqx - dqyo - dqy, zb),   dqx = dt/(2 dx) (qx_e - qx_w).
// Then the open edges (boundaries.cpp), and the depths and velocities of the
// cells and faces that the next pass reads.
#include "hydro/continuity.hpp"

#include <algorithm>
#include <cmath>

#include "hydro/boundaries.hpp"
#include "hydro/face_operators.hpp"
#include "state/parallel.hpp"

namespace vq {

namespace {

// New-level halves of the flux divergence of each interior cell, then the
// trapezoidal surface update; a cell can drain to its bed, never below it.
void interior_surface(ModelState &s)
{
#pragma omp for schedule(static)
    for (int j = 3; j <= s.ny - 1; ++j) {
        for (int i = 2; i <= s.nx - 2; ++i) {
            s.dqx(i, j) = (s.qx(i + 1, j) - s.qx(i, j)) * s.dt2dx;
            s.dqy(i, j) = (s.qy(i, j) - s.qy(i, j - 1)) * s.dt2dy;
        }
        for (int i = 2; i <= s.nx - 2; ++i)
            s.eta(i, j) = std::max(s.etao(i, j) - s.dqxo(i, j) - s.dqx(i, j) - s.dqyo(i, j) - s.dqy(i, j), s.zb(i, j));
    }
}

// Total depth of the window, with edge copies into the halo column nx+1 and
// rows 1 and ny+1 that the face depths read; each edge row is copied by the
// thread that has just computed the row it copies.
void total_depth(ModelState &s)
{
    const int nx = s.nx, ny = s.ny;
#pragma omp for schedule(static)
    for (int j = 2; j <= ny; ++j) {
        for (int i = 2; i <= nx; ++i)
            s.D(i, j) = std::max(s.eta(i, j) - s.zb(i, j), s.dmin);
        s.D(nx + 1, j) = s.D(nx, j);
        s.D(1, j) = std::max(s.eta(1, j) - s.zb(1, j), s.dmin);
        if (j == 2)
            for (int i = 2; i <= nx; ++i)
                s.D(i, 1) = s.D(i, 2);
        if (j == ny)
            for (int i = 2; i <= nx; ++i)
                s.D(i, ny + 1) = s.D(i, ny);
    }
}

// Face depths and velocities, row by row. A face carries the mean depth of its
// cells only while water on one side stands above its bed; otherwise it keeps
// the floor depth, so the velocity of whatever flux it has stays finite. The
// cross velocities come from the four fluxes around each face and the face
// depth just computed for the same face (written out for each direction: the
// four fluxes around an x face and around a y face sit at different offsets
// and are summed in different orders).
void faces(ModelState &s)
{
#pragma omp for schedule(static)
    for (int j = 2; j <= s.ny; ++j) {
        for (int i = 2; i <= s.nx; ++i) {
            s.hx(i, j) = face_depth(s.zbx(i, j), s.eta(i - 1, j), s.eta(i, j), s.D(i - 1, j), s.D(i, j), s.hmin);
            s.u(i, j) = s.qx(i, j) / s.hx(i, j);
        }
        for (int i = 2; i <= s.nx; ++i) {
            s.hy(i, j) = face_depth(s.zby(i, j), s.eta(i, j), s.eta(i, j + 1), s.D(i, j), s.D(i, j + 1), s.hmin);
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

void continuity(ModelState &s)
{
#pragma omp parallel num_threads(team_size(s))
    {
        interior_surface(s);
#pragma omp single
        {
            open_boundaries(s);
        }
        total_depth(s);
        faces(s);
    }
}

} // namespace vq
