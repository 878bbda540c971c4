// x-momentum of the depth-averaged shallow-water equations, in flux form, on
// the x faces:
//   dqx/dt + d(u qx)/dx + d(v qx)/dy + g D d(eta)/dx
//       = d/dx(nu dqx/dx) + d/dy(nu dqx/dy) - cf |U| qx / h.
// Semi-implicit in time: advection and pressure enter half at the new level
// (here) and half at the old one (rqx), the viscous exchange in full at both,
// the friction on the new flux. Row (i, j) of the system:
//   (1/dt + C + K + cf |U| / h) qx - sum over the four neighbours of
//   (K_n - C_n u_n) qx_n = rqx - g/(4 dx) (D_w + D_e) (eta_e - eta_w).
// The rows along the edges come from the boundaries (boundaries.cpp).
#include "hydro/x_momentum.hpp"

#include <algorithm>
#include <cmath>

#include "hydro/absorbing_inflow.hpp"
#include "hydro/boundaries.hpp"
#include "hydro/face_operators.hpp"
#include "hydro/line_solver.hpp"
#include "hydro/side_walls.hpp"
#include "state/parallel.hpp"

namespace vq {

namespace {

// Semi-implicit interior: upwind advection by the current velocities, half of
// the pressure gradient, viscous exchange with the four neighbouring faces and
// quadratic bed friction, all on the new flux. A closed face keeps only its
// diagonal and a zero right-hand side, so it solves to no flux.
void interior_row(ModelState &s, int j)
{
    MomentumSystem &sys = s.x.system;
    const float rdt = 1.0f / s.clock.dt;
    const float g4dx = 0.5f * s.grid.g2dx;
    const float *__restrict mx = s.faces.mx.row(j);
    const float *__restrict u = s.flow.u.row(j);
    const float *__restrict vfx = s.faces.vfx.row(j);
    const float *__restrict vfxs = s.faces.vfx.row(j - 1);
    const float *__restrict vfxn = s.faces.vfx.row(j + 1);
    const float *__restrict cxw = s.x.c_w.row(j);
    const float *__restrict cxe = s.x.c_e.row(j);
    const float *__restrict cxs = s.x.c_s.row(j);
    const float *__restrict cxn = s.x.c_n.row(j);
    const float *__restrict cxp = s.x.c_we.row(j);
    const float *__restrict cxq = s.x.c_sn.row(j);
    const float *__restrict kxw = s.x.k_behind.row(j);
    const float *__restrict kxe = s.x.k_ahead.row(j);
    const float *__restrict kxs = s.x.k_side_behind.row(j);
    const float *__restrict kxn = s.x.k_side_ahead.row(j);
    const float *__restrict kxp = s.x.k_along.row(j);
    const float *__restrict kxq = s.x.k_across.row(j);
    const float *__restrict fric = s.bed.fric.row(j);
    const float *__restrict hx = s.faces.hx.row(j);
    const float *__restrict rqx = s.x.rhs_old.row(j);
    const float *__restrict D = s.flow.D.row(j);
    const float *__restrict eta = s.flow.eta.row(j);
    const float *__restrict zbx = s.bed.zbx.row(j);
    float *__restrict apw = sys.apw.row(j);
    float *__restrict ape = sys.ape.row(j);
    float *__restrict aps = sys.aps.row(j);
    float *__restrict apn = sys.apn.row(j);
    float *__restrict apc = sys.apc.row(j);
    float *__restrict rhs = sys.rhs.row(j);
#pragma omp simd
    for (int i = 2; i <= s.grid.nx - 2; ++i) {
        const float m = mx[i];
        const float uc = u[i];
        const float vc = vfx[i];
        apw[i] = (cxw[i] * u[i - 1] - kxw[i]) * m;
        ape[i] = (cxe[i] * u[i + 1] - kxe[i]) * m;
        aps[i] = (cxs[i] * vfxs[i] - kxs[i]) * m;
        apn[i] = (cxn[i] * vfxn[i] - kxn[i]) * m;
        apc[i] = rdt + cxp[i] * uc + cxq[i] * vc + kxp[i] + kxq[i] + fric[i] * std::sqrt(uc * uc + vc * vc) / hx[i];
        rhs[i] = (rqx[i] - g4dx * (D[i - 1] + D[i]) * clipped_surface_difference(eta[i - 1], eta[i], zbx[i])) * m;
    }
}

} // namespace

// Rows j0..j1 (within 2..ny), each row's rules in their order, so that a
// later rule overwrites an earlier one exactly as if every rule swept the
// whole grid; the rows do not depend on one another.
void assemble_x_momentum_rows(ModelState &s, int j0, int j1)
{
    for (int j = std::max(j0, 2); j <= std::min(j1, s.grid.ny); ++j) {
        x_momentum_boundary_rows(s, j);
        if (x_row_implicit(s, j)) interior_row(s, j);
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
