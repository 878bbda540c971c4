// Energy-head advection of the accelerating faces (see head_front.hpp).
#include "hydro/head_front.hpp"

#include <algorithm>

#include "hydro/face_operators.hpp"
#include "hydro/momentum_direction.hpp"
#include "state/parallel.hpp"

namespace vq {

namespace {

// Weights of the fluxes of the faces behind, at and ahead of a face in its
// advection A (times dx), for a flow in the positive or negative direction.
struct AlongWeights {
    float behind, own, ahead;
};

// The flux form: u q of the face minus u q of the face upwind.
inline AlongWeights flux_weights(bool positive, float u_behind, float u, float u_ahead)
{
    if (positive) return {-u_behind, u, 0.0f};
    return {0.0f, -u, u_ahead};
}

// The head form, upwind face b, the face's own depth h:
//   h ubar (q / h - q_b / h_b) + u (q - q_b),   ubar = (u + u_b) / 2,
// mirrored for a negative flow.
inline AlongWeights head_weights(bool positive, float u_behind, float u, float u_ahead, float h_behind, float h,
                                 float h_ahead)
{
    if (positive) {
        const float ubar = 0.5f * (u_behind + u);
        return {-(h * ubar / h_behind + u), ubar + u, 0.0f};
    }
    const float ubar = 0.5f * (u + u_ahead);
    return {0.0f, -(ubar + u), h * ubar / h_ahead + u};
}

// A face accelerates when its speed exceeds that of the face upwind of it,
// both flowing the same way (still water counts as flowing in the positive
// direction, as in the upwind choice). A face whose upwind neighbour is a
// wall (no depth) keeps the flux form.
inline bool accelerates(float q_old, float u_behind, float u, float u_ahead, float h_behind, float h_ahead)
{
    if (q_old >= 0.0f) return u_behind >= 0.0f && u > u_behind && h_behind > 0.0f;
    return u_ahead <= 0.0f && u < u_ahead && h_ahead > 0.0f;
}

// Flowing the same way at the face and upwind of it, in the current pass.
inline bool same_way(bool positive, float u_behind, float u, float u_ahead)
{
    return positive ? (u_behind >= 0.0f && u >= 0.0f) : (u_ahead <= 0.0f && u <= 0.0f);
}

// One direction's fields: the old flux, the face velocity along at the
// current pass and at the old level, the face depth, the wet mask, the
// coefficients of the step (the own-face upwind weight along is +-a), the
// bed of the faces.
struct HeadDirection {
    const MomentumTerms &t;
    const Field &qo;
    const Field &u;
    const Field &uo;
    const Field &h;
    const Field &mask;
    const Field &c_own;
    const Field &zbf;
    float g2d;
};

// The x equation's along is x: its own velocity u, the west, own and east
// weights, the west and east entries of the system; the y equation's is y.
template <class F> struct AlongAxis;
template <> struct AlongAxis<XFaces> {
    static const Field &current(const InteriorInputs &in) { return in.u_we; }
    static const Field &old(const MomentumDirection &m) { return m.u_we; }
    static const Field &own_weight(const MomentumTerms &t) { return t.c_we; }
    static Field &entry_behind(MomentumSystem &sys) { return sys.apw; }
    static Field &entry_ahead(MomentumSystem &sys) { return sys.ape; }
};
template <> struct AlongAxis<YFaces> {
    static const Field &current(const InteriorInputs &in) { return in.v_sn; }
    static const Field &old(const MomentumDirection &m) { return m.v_sn; }
    static const Field &own_weight(const MomentumTerms &t) { return t.c_sn; }
    static Field &entry_behind(MomentumSystem &sys) { return sys.aps; }
    static Field &entry_ahead(MomentumSystem &sys) { return sys.apn; }
};

template <class F> HeadDirection head_direction(const MomentumDirection &old, const InteriorInputs &current)
{
    return {current.t,  old.qo,       AlongAxis<F>::current(current),      AlongAxis<F>::old(old),
            current.h,  current.mask, AlongAxis<F>::own_weight(current.t), current.zbf,
            current.g2d};
}

// The faces' neighbours along the direction F.
template <class F> struct Along {
    const float *behind, *own, *ahead;
    Along(const Field &f, int j)
        : behind(shifted_row<-F::along_i, -F::along_j>(f, j)), own(f.row(j)),
          ahead(shifted_row<F::along_i, F::along_j>(f, j))
    {
    }
};

// The pressure gradient of an accelerating face acts on its own (upwind)
// depth h, as in the velocity form, instead of the mean depth of its cells:
// the correction to -g/(4 d) (D- + D+) (eta+ - eta-), from the depths and
// surfaces of the cells of the faces of row j.
template <class F> struct OwnDepthPressure {
    const float *d_minus, *d_plus, *eta_minus, *eta_plus, *zbf;
    float g4d;
    OwnDepthPressure(const HeadDirection &d, const Field &depth, const Field &surface, int j)
        : d_minus(shifted_row<F::minus_cell_i, F::minus_cell_j>(depth, j)),
          d_plus(shifted_row<F::plus_cell_i, F::plus_cell_j>(depth, j)),
          eta_minus(shifted_row<F::minus_cell_i, F::minus_cell_j>(surface, j)),
          eta_plus(shifted_row<F::plus_cell_i, F::plus_cell_j>(surface, j)), zbf(d.zbf.row(j)), g4d(0.5f * d.g2d)
    {
    }
    float correction(int i, float h) const
    {
        return g4d * (d_minus[i] + d_plus[i] - 2.0f * h) *
               clipped_surface_difference(eta_minus[i], eta_plus[i], zbf[i]);
    }
};

// New level: the along entries of the accelerating faces of row j (the
// viscous exchange along kept), and their pressure on their own depth.
template <class F> void head_row(const HeadDirection &d, const Flow &flow, MomentumSystem &sys, int nx, int j)
{
    const Along<F> u(d.u, j), uo(d.uo, j), h(d.h, j);
    const OwnDepthPressure<F> pressure(d, flow.D, flow.eta, j);
    const float *__restrict qo = d.qo.row(j);
    const float *__restrict mask = d.mask.row(j);
    const float *__restrict c_own = d.c_own.row(j);
    const float *__restrict k_behind = d.t.k_behind.row(j);
    const float *__restrict k_ahead = d.t.k_ahead.row(j);
    float *__restrict a_behind = AlongAxis<F>::entry_behind(sys).row(j);
    float *__restrict a_ahead = AlongAxis<F>::entry_ahead(sys).row(j);
    float *__restrict apc = sys.apc.row(j);
    float *__restrict rhs = sys.rhs.row(j);
    for (int i = 2; i <= nx - 2; ++i) {
        if (mask[i] == 0.0f) continue;
        if (!accelerates(qo[i], uo.behind[i], uo.own[i], uo.ahead[i], h.behind[i], h.ahead[i])) continue;
        const bool positive = qo[i] >= 0.0f;
        if (!same_way(positive, u.behind[i], u.own[i], u.ahead[i])) continue;
        const float a = positive ? c_own[i] : -c_own[i];
        const AlongWeights fw = flux_weights(positive, u.behind[i], u.own[i], u.ahead[i]);
        const AlongWeights hw =
            head_weights(positive, u.behind[i], u.own[i], u.ahead[i], h.behind[i], h.own[i], h.ahead[i]);
        a_behind[i] = a * hw.behind - k_behind[i];
        a_ahead[i] = a * hw.ahead - k_ahead[i];
        apc[i] = apc[i] - a * fw.own + a * hw.own;
        rhs[i] = rhs[i] + pressure.correction(i, h.own[i]);
    }
}

// Old level: the same exchange of forms in the right-hand side, faces
// i = max(i0, 2)..nx-2 of row j.
template <class F> void head_old_level(const HeadDirection &d, const Flow &flow, Field &rhs_old, int i0, int nx, int j)
{
    const Along<F> q(d.qo, j), uo(d.uo, j), h(d.h, j);
    const OwnDepthPressure<F> pressure(d, flow.D, flow.etao, j);
    const float *__restrict c_own = d.c_own.row(j);
    float *__restrict rq = rhs_old.row(j);
    for (int i = std::max(i0, 2); i <= nx - 2; ++i) {
        if (!accelerates(q.own[i], uo.behind[i], uo.own[i], uo.ahead[i], h.behind[i], h.ahead[i])) continue;
        const bool positive = q.own[i] >= 0.0f;
        const float a = positive ? c_own[i] : -c_own[i];
        const AlongWeights fw = flux_weights(positive, uo.behind[i], uo.own[i], uo.ahead[i]);
        const AlongWeights hw =
            head_weights(positive, uo.behind[i], uo.own[i], uo.ahead[i], h.behind[i], h.own[i], h.ahead[i]);
        const float flux_form = fw.behind * q.behind[i] + fw.own * q.own[i] + fw.ahead * q.ahead[i];
        const float head_form = hw.behind * q.behind[i] + hw.own * q.own[i] + hw.ahead * q.ahead[i];
        rq[i] = rq[i] + a * flux_form - a * head_form + pressure.correction(i, h.own[i]);
    }
}

} // namespace

template <class F> void head_front_row(const RowInputs &in, MomentumSystem &sys, int j)
{
    head_row<F>(head_direction<F>(in.old, in.current), in.flow, sys, in.grid.nx, j);
}

template void head_front_row<XFaces>(const RowInputs &in, MomentumSystem &sys, int j);
template void head_front_row<YFaces>(const RowInputs &in, MomentumSystem &sys, int j);

void head_front_old_level(const Grid &grid, const Clock &clock, const Bed &bed, const Flow &flow, const FaceFlow &faces,
                          MomentumTerms &x, MomentumTerms &y)
{
#pragma omp parallel num_threads(team_size(grid))
    {
        const HeadDirection hx = head_direction<XFaces>(x_direction(grid, clock, bed, flow, faces),
                                                        x_interior_inputs(grid, bed, flow, faces, x));
        const HeadDirection hy = head_direction<YFaces>(y_direction(grid, clock, bed, flow, faces),
                                                        y_interior_inputs(grid, bed, flow, faces, y));
#pragma omp for schedule(static) nowait
        for (int j = 2; j <= grid.ny; ++j)
            head_old_level<XFaces>(hx, flow, x.rhs_old, 2, grid.nx, j);
#pragma omp for schedule(static)
        for (int j = 2; j <= grid.ny - 1; ++j)
            head_old_level<YFaces>(hy, flow, y.rhs_old, 1, grid.nx, j);
    }
}

} // namespace vq
