// y-momentum of the depth-averaged shallow-water equations, in flux form, on
// the y faces:
//   dqy/dt + d(u qy)/dx + d(v qy)/dy + g D d(eta)/dy
//       = d/dx(nu dqy/dx) + d/dy(nu dqy/dy) - cf |U| qy / h,
// discretised as x-momentum is (x_momentum.cpp), with the roles of x and y
// exchanged. The interior rows stay apart from those of x: the diagonal adds
// its advection and viscous terms in another order, which the results keep.
// The rows along the edges come from the boundaries (boundaries.cpp).
#include "hydro/y_momentum.hpp"

#include <algorithm>
#include <cmath>

#include "hydro/boundaries.hpp"
#include "hydro/face_operators.hpp"
#include "hydro/line_solver.hpp"
#include "hydro/side_walls.hpp"
#include "state/parallel.hpp"

namespace vq {

namespace {

// Semi-implicit interior, the counterpart of the x-momentum interior; the
// friction factor is that of the cell south of the face.
void interior_row(ModelState &s, int j)
{
    MomentumSystem &sys = s.y.system;
    const float rdt = 1.0f / s.clock.dt;
    const float g4dy = 0.5f * s.grid.g2dy;
    const float *__restrict my = s.faces.my.row(j);
    const float *__restrict ufy = s.faces.ufy.row(j);
    const float *__restrict v = s.flow.v.row(j);
    const float *__restrict vs = s.flow.v.row(j - 1);
    const float *__restrict vn = s.flow.v.row(j + 1);
    const float *__restrict cyw = s.y.c_w.row(j);
    const float *__restrict cye = s.y.c_e.row(j);
    const float *__restrict cys = s.y.c_s.row(j);
    const float *__restrict cyn = s.y.c_n.row(j);
    const float *__restrict cyq = s.y.c_we.row(j);
    const float *__restrict cyp = s.y.c_sn.row(j);
    const float *__restrict kyw = s.y.k_side_behind.row(j);
    const float *__restrict kye = s.y.k_side_ahead.row(j);
    const float *__restrict kys = s.y.k_behind.row(j);
    const float *__restrict kyn = s.y.k_ahead.row(j);
    const float *__restrict kyq = s.y.k_along.row(j);
    const float *__restrict kyp = s.y.k_across.row(j);
    const float *__restrict fric = s.bed.fric.row(j);
    const float *__restrict hy = s.faces.hy.row(j);
    const float *__restrict rqy = s.y.rhs_old.row(j);
    const float *__restrict D = s.flow.D.row(j);
    const float *__restrict Dn = s.flow.D.row(j + 1);
    const float *__restrict eta = s.flow.eta.row(j);
    const float *__restrict etan = s.flow.eta.row(j + 1);
    const float *__restrict zby = s.bed.zby.row(j);
    float *__restrict apw = sys.apw.row(j);
    float *__restrict ape = sys.ape.row(j);
    float *__restrict aps = sys.aps.row(j);
    float *__restrict apn = sys.apn.row(j);
    float *__restrict apc = sys.apc.row(j);
    float *__restrict rhs = sys.rhs.row(j);
#pragma omp simd
    for (int i = 2; i <= s.grid.nx - 2; ++i) {
        const float m = my[i];
        const float uc = ufy[i];
        const float vc = v[i];
        apw[i] = (cyw[i] * ufy[i - 1] - kyw[i]) * m;
        ape[i] = (cye[i] * ufy[i + 1] - kye[i]) * m;
        aps[i] = (cys[i] * vs[i] - kys[i]) * m;
        apn[i] = (cyn[i] * vn[i] - kyn[i]) * m;
        apc[i] = rdt + cyq[i] * uc + cyp[i] * vc + kyq[i] + kyp[i] + fric[i] * std::sqrt(uc * uc + vc * vc) / hy[i];
        rhs[i] = (rqy[i] - g4dy * (D[i] + Dn[i]) * clipped_surface_difference(eta[i], etan[i], zby[i])) * m;
    }
}

} // namespace

// Rows j0..j1 (within 1..ny), each row's rules in their order, so that a
// later rule overwrites an earlier one exactly as if every rule swept the
// whole grid; the rows do not depend on one another.
void assemble_y_momentum_rows(ModelState &s, int j0, int j1)
{
    for (int j = std::max(j0, 1); j <= std::min(j1, s.grid.ny); ++j) {
        y_momentum_boundary_rows(s, j);
        if (y_row_implicit(s, j)) interior_row(s, j);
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
