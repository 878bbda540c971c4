// The old-level half of the momentum equations, fixed for a time step:
//   rq = q_o / dt - g/(4 d) (D- + D+) (eta+ - eta-)_o + K(q_o) - A(u_o q_o) / 2,
// with K the viscous exchange with the four neighbouring faces and A the
// first-order upwind advection (weights wup / (2 d)), whose upwind sides are
// chosen here from the old flow and kept for the step; and the old-level half
// of the continuity update, dqo = dt/(2 d) (q+ - q-).
#include "hydro/momentum_coefficients.hpp"

#include <algorithm>

#include "hydro/face_operators.hpp"
#include "hydro/head_front.hpp"
#include "hydro/momentum_direction.hpp"
#include "hydro/step_terms.hpp"
#include "state/parallel.hpp"

namespace vq {

namespace {

// The viscous link factor of the faces of cell (i, j), inside the grid: 1,
// but 0 in the four corner cells (1, 1), (nx, 1), (1, ny) and (nx, ny), so
// that no viscous exchange is built there. The same for all eight links of
// both directions and for the whole run, so it is taken here rather than
// kept in fields.
inline float link_factor(const Grid &grid, bool edge_row, int i)
{
    return edge_row && (i == 1 || i == grid.nx) ? 0.0f : 1.0f;
}

// Old-level half of the divergence of the cells along the direction and the
// viscous coefficients, over the faces of rows j0..j1 (within 1..ny),
// i = 2..nx. Each row reads its neighbours through rows shifted by the
// direction's offsets, so that the loop over i is one of plain arrays.
template <class F> void face_terms(const Grid &grid, const MomentumDirection &m, MomentumTerms &t, int j0, int j1)
{
    const float dt2d = m.dt2d;
#pragma omp for schedule(static)
    for (int j = j0; j <= j1; ++j) {
        const bool edge_row = j == 1 || j == grid.ny;
        const float *__restrict q_plus_face = shifted_row<F::plus_face_i, F::plus_face_j>(m.qo, j);
        const float *__restrict q_minus_face = shifted_row<F::minus_face_i, F::minus_face_j>(m.qo, j);
        const float *__restrict v_along = t.nu_along.row(j);
        const float *__restrict v_along_ahead = shifted_row<F::along_i, F::along_j>(t.nu_along, j);
        const float *__restrict v_across = t.nu_across.row(j);
        const float *__restrict v_across_ahead = shifted_row<F::across_i, F::across_j>(t.nu_across, j);
        float *__restrict dqo = t.divergence_old.row(j);
        float *__restrict k_behind = t.k_behind.row(j);
        float *__restrict k_ahead = t.k_ahead.row(j);
        float *__restrict k_side_behind = t.k_side_behind.row(j);
        float *__restrict k_side_ahead = t.k_side_ahead.row(j);
#pragma omp simd
        for (int i = 2; i <= grid.nx; ++i) {
            dqo[i] = (q_plus_face[i] - q_minus_face[i]) * dt2d;

            const float link = link_factor(grid, edge_row, i);
            const float kb = link * v_along[i];
            const float ka = link * v_along_ahead[i];
            const float ksb = link * v_across[i];
            const float ksa = link * v_across_ahead[i];
            k_behind[i] = kb;
            k_ahead[i] = ka;
            k_side_behind[i] = ksb;
            k_side_ahead[i] = ksa;
        }
    }
}

// The upwind side of each triple is chosen from the old flow (or the cross
// velocity of the last pass) and then kept for the whole step.
void advection_coefficients(const Grid &grid, const ModelConstants &constants, const Flow &flow, const FaceFlow &faces,
                            MomentumTerms &x, MomentumTerms &y)
{
    const float ax = 0.5f * constants.wup / grid.dx;
    const float ay = 0.5f * constants.wup / grid.dy;
#pragma omp for schedule(static) nowait
    for (int j = 2; j <= grid.ny; ++j) {
        for (int i = 2; i <= grid.nx; ++i) {
            upwind(flow.qxo(i, j), ax, x.c_w(i, j), x.c_we(i, j), x.c_e(i, j));
            upwind(faces.ufy(i, j), ax, y.c_w(i, j), y.c_we(i, j), y.c_e(i, j));
        }
    }
#pragma omp for schedule(static)
    for (int j = 2; j <= grid.ny - 1; ++j) {
        for (int i = 1; i <= grid.nx; ++i) {
            upwind(faces.vfx(i, j), ay, x.c_s(i, j), x.c_sn(i, j), x.c_n(i, j));
            upwind(flow.qyo(i, j), ay, y.c_s(i, j), y.c_sn(i, j), y.c_n(i, j));
        }
    }
}

// Everything of the old level that a momentum equation needs, over faces
// i = i0..nx of rows j0..j1: old flux over dt, minus half the pressure
// gradient, plus the viscous exchange, minus half the upwind advection of
// the momentum flux (the west, own and east faces carried by the x-ward
// velocity, the south, own and north faces by the y-ward one). The pressure
// gradient and the exchange are formed here, face by face, rather than kept
// in fields of their own: nothing else reads them. The threads go on without
// waiting at the end.
template <class F>
void old_level_rhs(const Grid &grid, const Clock &clock, const Flow &flow, const MomentumDirection &m, MomentumTerms &t,
                   int i0, int j0, int j1)
{
    const float dt = clock.dt;
    const float g4d = 0.5f * m.g2d;
#pragma omp for schedule(static) nowait
    for (int j = j0; j <= j1; ++j) {
        const float *__restrict q = m.qo.row(j);
        const float *__restrict q_s = m.qo.row(j - 1);
        const float *__restrict q_n = m.qo.row(j + 1);
        const float *__restrict q_behind = shifted_row<-F::along_i, -F::along_j>(m.qo, j);
        const float *__restrict q_ahead = shifted_row<F::along_i, F::along_j>(m.qo, j);
        const float *__restrict q_side_behind = shifted_row<-F::across_i, -F::across_j>(m.qo, j);
        const float *__restrict q_side_ahead = shifted_row<F::across_i, F::across_j>(m.qo, j);
        const float *__restrict u = m.u_we.row(j);
        const float *__restrict v_s = m.v_sn.row(j - 1);
        const float *__restrict v = m.v_sn.row(j);
        const float *__restrict v_n = m.v_sn.row(j + 1);
        const float *__restrict eta_minus = shifted_row<F::minus_cell_i, F::minus_cell_j>(flow.etao, j);
        const float *__restrict eta_plus = shifted_row<F::plus_cell_i, F::plus_cell_j>(flow.etao, j);
        const float *__restrict d_minus = shifted_row<F::minus_cell_i, F::minus_cell_j>(flow.D, j);
        const float *__restrict d_plus = shifted_row<F::plus_cell_i, F::plus_cell_j>(flow.D, j);
        const float *__restrict zbf = m.zbf.row(j);
        const float *__restrict c_w = t.c_w.row(j);
        const float *__restrict c_we = t.c_we.row(j);
        const float *__restrict c_e = t.c_e.row(j);
        const float *__restrict c_s = t.c_s.row(j);
        const float *__restrict c_sn = t.c_sn.row(j);
        const float *__restrict c_n = t.c_n.row(j);
        const float *__restrict k_behind = t.k_behind.row(j);
        const float *__restrict k_ahead = t.k_ahead.row(j);
        const float *__restrict k_side_behind = t.k_side_behind.row(j);
        const float *__restrict k_side_ahead = t.k_side_ahead.row(j);
        float *__restrict rq = t.rhs_old.row(j);
        const auto advection = [&](int i) {
            return c_w[i] * u[i - 1] * q[i - 1] + c_we[i] * u[i] * q[i] + c_e[i] * u[i + 1] * q[i + 1] +
                   c_s[i] * v_s[i] * q_s[i] + c_sn[i] * v[i] * q[i] + c_n[i] * v_n[i] * q_n[i];
        };
        // The inflow column of the y faces (i0 = 1) takes neither a pressure
        // gradient nor a viscous exchange of the old level: both are 0 there.
        for (int i = i0; i < 2; ++i)
            rq[i] = q[i] / dt - 0.0f + 0.0f - advection(i);
#pragma omp simd
        for (int i = 2; i <= grid.nx; ++i) {
            const float pgo =
                clipped_surface_difference(eta_minus[i], eta_plus[i], zbf[i]) * g4d * (d_minus[i] + d_plus[i]);
            const float k_rhs = k_behind[i] * q_behind[i] + k_ahead[i] * q_ahead[i] +
                                k_side_behind[i] * q_side_behind[i] + k_side_ahead[i] * q_side_ahead[i] -
                                ((k_behind[i] + k_ahead[i]) + (k_side_behind[i] + k_side_ahead[i])) * q[i];
            rq[i] = q[i] / dt - pgo + k_rhs - advection(i);
        }
    }
}

} // namespace

void momentum_coefficients(const Grid &grid, const ModelConstants &constants, const Clock &clock, const Bed &bed,
                           const Flow &flow, const FaceFlow &faces, MomentumTerms &x, MomentumTerms &y)
{
#pragma omp parallel num_threads(team_size(grid))
    {
        const MomentumDirection xd = x_direction(grid, clock, bed, flow, faces);
        const MomentumDirection yd = y_direction(grid, clock, bed, flow, faces);
        face_terms<XFaces>(grid, xd, x, 2, grid.ny);
        face_terms<YFaces>(grid, yd, y, 2, grid.ny - 1); // the y faces off the southern and northern walls
        advection_coefficients(grid, constants, flow, faces, x, y);
        old_level_rhs<XFaces>(grid, clock, flow, xd, x, 2, 2, grid.ny);
        old_level_rhs<YFaces>(grid, clock, flow, yd, y, 1, 2, grid.ny - 1);
    }
}

void per_step_terms(const Grid &grid, const ModelConstants &constants, const SchemeOptions &scheme,
                    const ControlRecords &control, const Fronts &fronts, Clock &clock, Bed &bed, Flow &flow,
                    FaceFlow &faces, MomentumTerms &x, MomentumTerms &y)
{
    step_terms(grid, constants, scheme, control, fronts, clock, bed, flow, faces);
    momentum_coefficients(grid, constants, clock, bed, flow, faces, x, y);
    if (scheme.shoreline.head_front) head_front_old_level(grid, clock, bed, flow, faces, x, y);
}

} // namespace vq
