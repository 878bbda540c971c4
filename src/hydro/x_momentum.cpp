#include "hydro/x_momentum.hpp"

#include <algorithm>
#include <cmath>

#include "hydro/line_solver.hpp"

namespace vq {

namespace {

void identity_row(MomentumSystem& sys, int i, int j, float value)
{
    sys.apc(i, j) = 1.0f;
    sys.apw(i, j) = 0.0f;
    sys.ape(i, j) = 0.0f;
    sys.aps(i, j) = 0.0f;
    sys.apn(i, j) = 0.0f;
    sys.rhs(i, j) = value;
}

// Surface difference across face (i,j), each side clipped to the face's bed:
// water standing below the bed of the face pushes nothing through it.
float surface_step(const ModelState& s, int i, int j)
{
    const float e_east = std::max(s.eta(i, j), s.zbx(i, j));
    const float e_west = std::max(s.eta(i - 1, j), s.zbx(i, j));
    return e_east - e_west;
}

float depth_sum(const ModelState& s, int i, int j) { return s.D(i - 1, j) + s.D(i, j); }

// Explicit row near the edges: the old flux pushed by the full pressure
// gradient over one step, without advection, viscosity or friction.
void explicit_row(ModelState& s, int i, int j)
{
    const float rhs = (s.qxo(i, j) - s.g2dx * depth_sum(s, i, j) * surface_step(s, i, j) * s.dt) * s.mx(i, j);
    identity_row(s.xsys, i, j, rhs);
}

// Row (1,j) carries the incoming long wave, sqrt(g h) eta, with the celerity
// and the mask of the first interior face. Then the explicit rows of the last
// two columns, which feed the eastern open boundary.
void assemble_west_and_east_columns(ModelState& s)
{
    for (int j = 2; j <= s.ny; ++j) {
        const float inflow = std::sqrt(s.g * s.hx(2, j)) * s.eta(1, j) * s.mx(2, j);
        identity_row(s.xsys, 1, j, inflow);
        for (int i = std::max(s.nx - 1, 1); i <= s.nx; ++i) explicit_row(s, i, j);
    }
}

// Rows 2, 3, ny-1 and ny are explicit across the whole width; in column 1 the
// mask of face 1 is never opened, so those rows give no flux.
void assemble_explicit_rows(ModelState& s)
{
    for (const int j : {2, 3, s.ny - 1, s.ny}) {
        if (j < 2 || j > s.ny) continue;
        for (int i = 1; i <= s.nx; ++i) explicit_row(s, i, j);
    }
}

// Semi-implicit interior: upwind advection by the current velocities, half of
// the pressure gradient, viscous exchange with the four neighbouring faces and
// quadratic bed friction, all on the new flux. A closed face keeps only its
// diagonal and a zero right-hand side, so it solves to no flux.
void assemble_interior(ModelState& s)
{
    MomentumSystem& sys = s.xsys;
    const float rdt = 1.0f / s.dt;
    const float g4dx = 0.5f * s.g2dx;
    for (int j = 4; j <= s.ny - 2; ++j)
        for (int i = 2; i <= s.nx - 2; ++i) {
            const float m = s.mx(i, j);
            const float uc = s.u(i, j);
            const float vc = s.vfx(i, j);
            sys.apw(i, j) = (s.cxw(i, j) * s.u(i - 1, j) - s.kxw(i, j)) * m;
            sys.ape(i, j) = (s.cxe(i, j) * s.u(i + 1, j) - s.kxe(i, j)) * m;
            sys.aps(i, j) = (s.cxs(i, j) * s.vfx(i, j - 1) - s.kxs(i, j)) * m;
            sys.apn(i, j) = (s.cxn(i, j) * s.vfx(i, j + 1) - s.kxn(i, j)) * m;
            sys.apc(i, j) = rdt + s.cxp(i, j) * uc + s.cxq(i, j) * vc + s.kxp(i, j) + s.kxq(i, j) +
                            s.fric(i, j) * std::sqrt(uc * uc + vc * vc) / s.hx(i, j);
            sys.rhs(i, j) = (s.rqx(i, j) - g4dx * depth_sum(s, i, j) * surface_step(s, i, j)) * m;
        }
}

} // namespace

void x_momentum(ModelState& s)
{
    assemble_west_and_east_columns(s);
    assemble_explicit_rows(s);
    assemble_interior(s);
    relax_lines(s, s.xsys, s.qx);
}

} // namespace vq
