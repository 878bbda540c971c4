#pragma once
// The semi-implicit interior row of either momentum equation, written once
// over the direction F (XFaces, YFaces). Row (i, j) of the system:
//   (1/dt + C + K + cf |U| / h) q - sum over the four neighbours of
//   (K_n - C_n u_n) q_n = rq - g/(4 d) (D- + D+) (eta+ - eta-),
// with upwind advection by the current velocities (the x-ward one carries
// the west, own and east weights, the y-ward one the south, own and north
// ones, in both equations), half of the pressure gradient, the viscous
// exchange with the four neighbouring faces and quadratic bed friction, all
// on the new flux. A closed face keeps only its diagonal and a zero
// right-hand side, so it solves to no flux.
#include <cmath>

#include "hydro/face_operators.hpp"
#include "hydro/momentum_direction.hpp"

namespace vq {

// Faces i = 2..nx-2 of row j; the cells of the pressure gradient and the
// neighbours of the viscous exchange sit where F puts them.
template <class F>
void interior_row(const InteriorInputs &in, const Flow &flow, const Field &fric, float dt, int nx, MomentumSystem &sys,
                  int j)
{
    const MomentumTerms &t = in.t;
    const float rdt = 1.0f / dt;
    const float g4d = 0.5f * in.g2d;
    const float *__restrict mask = in.mask.row(j);
    const float *__restrict u = in.u_we.row(j);
    const float *__restrict v = in.v_sn.row(j);
    const float *__restrict v_s = in.v_sn.row(j - 1);
    const float *__restrict v_n = in.v_sn.row(j + 1);
    const float *__restrict c_w = t.c_w.row(j);
    const float *__restrict c_e = t.c_e.row(j);
    const float *__restrict c_s = t.c_s.row(j);
    const float *__restrict c_n = t.c_n.row(j);
    const float *__restrict c_we = t.c_we.row(j);
    const float *__restrict c_sn = t.c_sn.row(j);
    const float *__restrict k_w = (t.*F::k_west).row(j);
    const float *__restrict k_e = (t.*F::k_east).row(j);
    const float *__restrict k_s = (t.*F::k_south).row(j);
    const float *__restrict k_n = (t.*F::k_north).row(j);
    // the sums along and across, in the order the old level takes them
    const float *__restrict k_behind = t.k_behind.row(j);
    const float *__restrict k_ahead = t.k_ahead.row(j);
    const float *__restrict k_side_behind = t.k_side_behind.row(j);
    const float *__restrict k_side_ahead = t.k_side_ahead.row(j);
    const float *__restrict cf = fric.row(j);
    const float *__restrict h = in.h.row(j);
    const float *__restrict rq = t.rhs_old.row(j);
    const float *__restrict d_minus = shifted_row<F::minus_cell_i, F::minus_cell_j>(flow.D, j);
    const float *__restrict d_plus = shifted_row<F::plus_cell_i, F::plus_cell_j>(flow.D, j);
    const float *__restrict eta_minus = shifted_row<F::minus_cell_i, F::minus_cell_j>(flow.eta, j);
    const float *__restrict eta_plus = shifted_row<F::plus_cell_i, F::plus_cell_j>(flow.eta, j);
    const float *__restrict zbf = in.zbf.row(j);
    float *__restrict apw = sys.apw.row(j);
    float *__restrict ape = sys.ape.row(j);
    float *__restrict aps = sys.aps.row(j);
    float *__restrict apn = sys.apn.row(j);
    float *__restrict apc = sys.apc.row(j);
    float *__restrict rhs = sys.rhs.row(j);
#pragma omp simd
    for (int i = 2; i <= nx - 2; ++i) {
        const float m = mask[i];
        const float uc = u[i];
        const float vc = v[i];
        apw[i] = (c_w[i] * u[i - 1] - k_w[i]) * m;
        ape[i] = (c_e[i] * u[i + 1] - k_e[i]) * m;
        aps[i] = (c_s[i] * v_s[i] - k_s[i]) * m;
        apn[i] = (c_n[i] * v_n[i] - k_n[i]) * m;
        const float k_along = k_behind[i] + k_ahead[i];
        const float k_across = k_side_behind[i] + k_side_ahead[i];
        apc[i] = rdt + c_we[i] * uc + c_sn[i] * vc + k_along + k_across + cf[i] * std::sqrt(uc * uc + vc * vc) / h[i];
        rhs[i] =
            (rq[i] - g4d * (d_minus[i] + d_plus[i]) * clipped_surface_difference(eta_minus[i], eta_plus[i], zbf[i])) *
            m;
    }
}

} // namespace vq
