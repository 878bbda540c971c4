// The old-level half of the momentum equations, fixed for a time step:
//   rq = q_o / dt - g/(4 d) (D- + D+) (eta+ - eta-)_o + K(q_o) - A(u_o q_o) / 2,
// with K the viscous exchange with the four neighbouring faces and A the
// first-order upwind advection (weights wup / (2 d)), whose upwind sides are
// chosen here from the old flow and kept for the step; and the old-level half
// of the continuity update, dqo = dt/(2 d) (q+ - q-).
#include "hydro/momentum_coefficients.hpp"

#include <algorithm>

#include "hydro/face_operators.hpp"
#include "hydro/momentum_direction.hpp"
#include "hydro/step_terms.hpp"
#include "state/parallel.hpp"

namespace vq {

namespace {

// Old-level half of the divergence of the cells along the direction, half
// of the pressure gradient at the faces, and the viscous coefficients, over
// the faces of rows j0..j1, i = 2..nx. Each row reads its neighbours through
// rows shifted by the direction's offsets, so that the loop over i is one
// of plain arrays.
template <class F> void face_terms(ModelState &s, const MomentumDirection &m, int j0, int j1)
{
    const float g4d = 0.5f * m.g2d;
    const float dt2d = m.dt2d;
#pragma omp for schedule(static)
    for (int j = j0; j <= j1; ++j) {
        const float *__restrict q = m.qo.row(j);
        const float *__restrict q_plus_face = shifted_row<F::plus_face_i, F::plus_face_j>(m.qo, j);
        const float *__restrict q_minus_face = shifted_row<F::minus_face_i, F::minus_face_j>(m.qo, j);
        const float *__restrict q_behind = shifted_row<-F::along_i, -F::along_j>(m.qo, j);
        const float *__restrict q_ahead = shifted_row<F::along_i, F::along_j>(m.qo, j);
        const float *__restrict q_side_behind = shifted_row<-F::across_i, -F::across_j>(m.qo, j);
        const float *__restrict q_side_ahead = shifted_row<F::across_i, F::across_j>(m.qo, j);
        const float *__restrict eta_minus = shifted_row<F::minus_cell_i, F::minus_cell_j>(s.etao, j);
        const float *__restrict eta_plus = shifted_row<F::plus_cell_i, F::plus_cell_j>(s.etao, j);
        const float *__restrict d_minus = shifted_row<F::minus_cell_i, F::minus_cell_j>(s.D, j);
        const float *__restrict d_plus = shifted_row<F::plus_cell_i, F::plus_cell_j>(s.D, j);
        const float *__restrict zbf = m.zbf.row(j);
        const float *__restrict l_behind = m.l_behind.row(j);
        const float *__restrict l_ahead = m.l_ahead.row(j);
        const float *__restrict l_side_behind = m.l_side_behind.row(j);
        const float *__restrict l_side_ahead = m.l_side_ahead.row(j);
        const float *__restrict v_along = m.v_along.row(j);
        const float *__restrict v_along_ahead = shifted_row<F::along_i, F::along_j>(m.v_along, j);
        const float *__restrict v_across = m.v_across.row(j);
        const float *__restrict v_across_ahead = shifted_row<F::across_i, F::across_j>(m.v_across, j);
        float *__restrict dqo = m.dqo.row(j);
        float *__restrict pgo = m.pgo.row(j);
        float *__restrict k_behind = m.k_behind.row(j);
        float *__restrict k_ahead = m.k_ahead.row(j);
        float *__restrict k_side_behind = m.k_side_behind.row(j);
        float *__restrict k_side_ahead = m.k_side_ahead.row(j);
        float *__restrict k_along = m.k_along.row(j);
        float *__restrict k_across = m.k_across.row(j);
        float *__restrict k_rhs = m.k_rhs.row(j);
#pragma omp simd
        for (int i = 2; i <= s.nx; ++i) {
            dqo[i] = (q_plus_face[i] - q_minus_face[i]) * dt2d;
            pgo[i] = clipped_surface_difference(eta_minus[i], eta_plus[i], zbf[i]) * g4d * (d_minus[i] + d_plus[i]);

            const float kb = l_behind[i] * v_along[i];
            const float ka = l_ahead[i] * v_along_ahead[i];
            const float ksb = l_side_behind[i] * v_across[i];
            const float ksa = l_side_ahead[i] * v_across_ahead[i];
            const float along = kb + ka;
            const float across = ksb + ksa;
            k_behind[i] = kb;
            k_ahead[i] = ka;
            k_side_behind[i] = ksb;
            k_side_ahead[i] = ksa;
            k_along[i] = along;
            k_across[i] = across;
            k_rhs[i] = kb * q_behind[i] + ka * q_ahead[i] + ksb * q_side_behind[i] + ksa * q_side_ahead[i] -
                       (along + across) * q[i];
        }
    }
}

// The upwind side of each triple is chosen from the old flow (or the cross
// velocity of the last pass) and then kept for the whole step.
void advection_coefficients(ModelState &s)
{
    const float ax = 0.5f * s.wup / s.dx;
    const float ay = 0.5f * s.wup / s.dy;
#pragma omp for schedule(static) nowait
    for (int j = 2; j <= s.ny; ++j) {
        for (int i = 2; i <= s.nx; ++i) {
            upwind(s.qxo(i, j), ax, s.cxw(i, j), s.cxp(i, j), s.cxe(i, j));
            upwind(s.ufy(i, j), ax, s.cyw(i, j), s.cyq(i, j), s.cye(i, j));
        }
    }
#pragma omp for schedule(static)
    for (int j = 2; j <= s.ny - 1; ++j) {
        for (int i = 1; i <= s.nx; ++i) {
            upwind(s.vfx(i, j), ay, s.cxs(i, j), s.cxq(i, j), s.cxn(i, j));
            upwind(s.qyo(i, j), ay, s.cys(i, j), s.cyp(i, j), s.cyn(i, j));
        }
    }
}

// Everything of the old level that a momentum equation needs, over faces
// i = i0..nx of rows j0..j1: old flux over dt, minus half the pressure
// gradient, plus the viscous exchange, minus half the upwind advection of
// the momentum flux (the west, own and east faces carried by the x-ward
// velocity, the south, own and north faces by the y-ward one). The threads
// go on without waiting at the end.
void old_level_rhs(ModelState &s, const MomentumDirection &m, int i0, int j0, int j1)
{
    const float dt = s.dt;
#pragma omp for schedule(static) nowait
    for (int j = j0; j <= j1; ++j) {
        const float *__restrict q = m.qo.row(j);
        const float *__restrict q_s = m.qo.row(j - 1);
        const float *__restrict q_n = m.qo.row(j + 1);
        const float *__restrict u = m.u_we.row(j);
        const float *__restrict v_s = m.v_sn.row(j - 1);
        const float *__restrict v = m.v_sn.row(j);
        const float *__restrict v_n = m.v_sn.row(j + 1);
        const float *__restrict c_w = m.c_w.row(j);
        const float *__restrict c_we = m.c_we.row(j);
        const float *__restrict c_e = m.c_e.row(j);
        const float *__restrict c_s = m.c_s.row(j);
        const float *__restrict c_sn = m.c_sn.row(j);
        const float *__restrict c_n = m.c_n.row(j);
        const float *__restrict pgo = m.pgo.row(j);
        const float *__restrict k_rhs = m.k_rhs.row(j);
        float *__restrict rq = m.rq.row(j);
#pragma omp simd
        for (int i = i0; i <= s.nx; ++i) {
            const float adv = c_w[i] * u[i - 1] * q[i - 1] + c_we[i] * u[i] * q[i] + c_e[i] * u[i + 1] * q[i + 1] +
                              c_s[i] * v_s[i] * q_s[i] + c_sn[i] * v[i] * q[i] + c_n[i] * v_n[i] * q_n[i];
            rq[i] = q[i] / dt - pgo[i] + k_rhs[i] - adv;
        }
    }
}

} // namespace

void momentum_coefficients(ModelState &s)
{
#pragma omp parallel num_threads(team_size(s))
    {
        const MomentumDirection x = x_direction(s);
        const MomentumDirection y = y_direction(s);
        face_terms<XFaces>(s, x, 2, s.ny);
        face_terms<YFaces>(s, y, 2, s.ny - 1); // the y faces off the southern and northern walls
        advection_coefficients(s);
        old_level_rhs(s, x, 2, 2, s.ny);
        old_level_rhs(s, y, 1, 2, s.ny - 1);
    }
}

void per_step_terms(ModelState &s)
{
    step_terms(s);
    momentum_coefficients(s);
}

} // namespace vq
