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
// the faces of rows j0..j1, i = 2..nx.
template <class F> void face_terms(ModelState &s, const MomentumDirection &m, int j0, int j1)
{
    const float g4d = 0.5f * m.g2d;
#pragma omp for schedule(static)
    for (int j = j0; j <= j1; ++j) {
        for (int i = 2; i <= s.nx; ++i) {
            m.dqo(i, j) =
                (m.qo(i + F::plus_face_i, j + F::plus_face_j) - m.qo(i + F::minus_face_i, j + F::minus_face_j)) *
                m.dt2d;
            const CellsOf<F> c(i, j);
            m.pgo(i, j) = clipped_surface_difference(s.etao(c.im, c.jm), s.etao(c.ip, c.jp), m.zbf(i, j)) * g4d *
                          (s.D(c.im, c.jm) + s.D(c.ip, c.jp));

            const float kb = m.l_behind(i, j) * m.v_along(i, j);
            const float ka = m.l_ahead(i, j) * m.v_along(i + F::along_i, j + F::along_j);
            const float ksb = m.l_side_behind(i, j) * m.v_across(i, j);
            const float ksa = m.l_side_ahead(i, j) * m.v_across(i + F::across_i, j + F::across_j);
            const float k_along = kb + ka;
            const float k_across = ksb + ksa;
            m.k_behind(i, j) = kb;
            m.k_ahead(i, j) = ka;
            m.k_side_behind(i, j) = ksb;
            m.k_side_ahead(i, j) = ksa;
            m.k_along(i, j) = k_along;
            m.k_across(i, j) = k_across;
            m.k_rhs(i, j) = kb * m.qo(i - F::along_i, j - F::along_j) + ka * m.qo(i + F::along_i, j + F::along_j) +
                            ksb * m.qo(i - F::across_i, j - F::across_j) +
                            ksa * m.qo(i + F::across_i, j + F::across_j) - (k_along + k_across) * m.qo(i, j);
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
        for (int i = i0; i <= s.nx; ++i) {
            const float adv =
                m.c_w(i, j) * m.u_we(i - 1, j) * m.qo(i - 1, j) + m.c_we(i, j) * m.u_we(i, j) * m.qo(i, j) +
                m.c_e(i, j) * m.u_we(i + 1, j) * m.qo(i + 1, j) + m.c_s(i, j) * m.v_sn(i, j - 1) * m.qo(i, j - 1) +
                m.c_sn(i, j) * m.v_sn(i, j) * m.qo(i, j) + m.c_n(i, j) * m.v_sn(i, j + 1) * m.qo(i, j + 1);
            m.rq(i, j) = m.qo(i, j) / dt - m.pgo(i, j) + m.k_rhs(i, j) - adv;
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
