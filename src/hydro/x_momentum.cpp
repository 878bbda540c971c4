#include "hydro/x_momentum.hpp"

#include <algorithm>
#include <cmath>

#include "hydro/absorbing_inflow.hpp"
#include "hydro/line_solver.hpp"
#include "hydro/side_walls.hpp"
#include "state/parallel.hpp"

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

float depth_sum(const ModelState& s, int i, int j)
{
    return s.D(i - 1, j) + s.D(i, j);
}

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
void west_and_east_columns(ModelState& s, int j)
{
    const float inflow = std::sqrt(s.g * s.hx(2, j)) * s.eta(1, j) * s.mx(2, j);
    identity_row(s.xsys, 1, j, inflow);
    for (int i = std::max(s.nx - 1, 1); i <= s.nx; ++i) explicit_row(s, i, j);
}

// Rows 2, 3, ny-1 and ny are explicit across the whole width; in column 1 the
// mask of face 1 is never opened, so those rows give no flux.
bool explicit_across(const ModelState& s, int j)
{
    return j == 2 || j == 3 || j == s.ny - 1 || j == s.ny;
}

void explicit_across_row(ModelState& s, int j)
{
    for (int i = 1; i <= s.nx; ++i) explicit_row(s, i, j);
}

// Semi-implicit interior: upwind advection by the current velocities, half of
// the pressure gradient, viscous exchange with the four neighbouring faces and
// quadratic bed friction, all on the new flux. A closed face keeps only its
// diagonal and a zero right-hand side, so it solves to no flux.
void interior_row(ModelState& s, int j)
{
    MomentumSystem& sys = s.xsys;
    const float rdt = 1.0f / s.dt;
    const float g4dx = 0.5f * s.g2dx;
    const float* __restrict mx = s.mx.row(j);
    const float* __restrict u = s.u.row(j);
    const float* __restrict vfx = s.vfx.row(j);
    const float* __restrict vfxs = s.vfx.row(j - 1);
    const float* __restrict vfxn = s.vfx.row(j + 1);
    const float* __restrict cxw = s.cxw.row(j);
    const float* __restrict cxe = s.cxe.row(j);
    const float* __restrict cxs = s.cxs.row(j);
    const float* __restrict cxn = s.cxn.row(j);
    const float* __restrict cxp = s.cxp.row(j);
    const float* __restrict cxq = s.cxq.row(j);
    const float* __restrict kxw = s.kxw.row(j);
    const float* __restrict kxe = s.kxe.row(j);
    const float* __restrict kxs = s.kxs.row(j);
    const float* __restrict kxn = s.kxn.row(j);
    const float* __restrict kxp = s.kxp.row(j);
    const float* __restrict kxq = s.kxq.row(j);
    const float* __restrict fric = s.fric.row(j);
    const float* __restrict hx = s.hx.row(j);
    const float* __restrict rqx = s.rqx.row(j);
    const float* __restrict D = s.D.row(j);
    const float* __restrict eta = s.eta.row(j);
    const float* __restrict zbx = s.zbx.row(j);
    float* __restrict apw = sys.apw.row(j);
    float* __restrict ape = sys.ape.row(j);
    float* __restrict aps = sys.aps.row(j);
    float* __restrict apn = sys.apn.row(j);
    float* __restrict apc = sys.apc.row(j);
    float* __restrict rhs = sys.rhs.row(j);
#pragma omp simd
    for (int i = 2; i <= s.nx - 2; ++i) {
        const float m = mx[i];
        const float uc = u[i];
        const float vc = vfx[i];
        apw[i] = (cxw[i] * u[i - 1] - kxw[i]) * m;
        ape[i] = (cxe[i] * u[i + 1] - kxe[i]) * m;
        aps[i] = (cxs[i] * vfxs[i] - kxs[i]) * m;
        apn[i] = (cxn[i] * vfxn[i] - kxn[i]) * m;
        apc[i] = rdt + cxp[i] * uc + cxq[i] * vc + kxp[i] + kxq[i] + fric[i] * std::sqrt(uc * uc + vc * vc) / hx[i];
        const float e_east = std::max(eta[i], zbx[i]);
        const float e_west = std::max(eta[i - 1], zbx[i]);
        rhs[i] = (rqx[i] - g4dx * (D[i - 1] + D[i]) * (e_east - e_west)) * m;
    }
}

} // namespace

// Rows j0..j1 (within 2..ny), each row's rules in their order, so that a
// later rule overwrites an earlier one exactly as if every rule swept the
// whole grid; the rows do not depend on one another.
void assemble_x_momentum_rows(ModelState& s, int j0, int j1)
{
    for (int j = std::max(j0, 2); j <= std::min(j1, s.ny); ++j) {
        west_and_east_columns(s, j);
        if (explicit_across(s, j)) explicit_across_row(s, j);
        if (x_row_implicit(s, j)) interior_row(s, j);
        if (s.scheme.absorbing_inflow) absorbing_inflow_row(s, j);
    }
}

void assemble_x_momentum(ModelState& s)
{
#pragma omp for schedule(static)
    for (int j = 2; j <= s.ny; ++j) assemble_x_momentum_rows(s, j, j);
}

void x_momentum(ModelState& s)
{
#pragma omp parallel num_threads(team_size(s))
    assemble_x_momentum(s);
    relax_lines(s, s.xsys, s.qx);
}

} // namespace vq
