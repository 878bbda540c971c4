#include "hydro/momentum_coefficients.hpp"

#include <algorithm>

#include "hydro/step_terms.hpp"
#include "state/parallel.hpp"

namespace vq {

namespace {

// Old-level halves of the x divergence and of the x pressure gradient, and
// the viscous coefficients of x-momentum. Surfaces are clipped to the face
// bed so that a dry cell lying below the face pushes nothing through it.
void x_face_terms(ModelState& s)
{
    const float g4dx = 0.5f * s.g2dx;
#pragma omp for schedule(static)
    for (int j = 2; j <= s.ny; ++j) {
        for (int i = 2; i <= s.nx; ++i) {
            s.dqxo(i, j) = (s.qxo(i + 1, j) - s.qxo(i, j)) * s.dt2dx;
            const float bx = s.zbx(i, j);
            s.pgxo(i, j) = (std::max(s.etao(i, j), bx) - std::max(s.etao(i - 1, j), bx)) * g4dx *
                           (s.D(i - 1, j) + s.D(i, j));

            const float kw = s.lxw(i, j) * s.vxx(i, j);
            const float ke = s.lxe(i, j) * s.vxx(i + 1, j);
            const float ks = s.lxs(i, j) * s.vxy(i, j);
            const float kn = s.lxn(i, j) * s.vxy(i, j + 1);
            const float kp = kw + ke;
            const float kq = ks + kn;
            s.kxw(i, j) = kw;
            s.kxe(i, j) = ke;
            s.kxs(i, j) = ks;
            s.kxn(i, j) = kn;
            s.kxp(i, j) = kp;
            s.kxq(i, j) = kq;
            s.kxr(i, j) = kw * s.qxo(i - 1, j) + ke * s.qxo(i + 1, j) + ks * s.qxo(i, j - 1) +
                          kn * s.qxo(i, j + 1) - (kp + kq) * s.qxo(i, j);
        }
    }
}

// The same for y-momentum, on the y faces off the southern and northern walls.
void y_face_terms(ModelState& s)
{
    const float g4dy = 0.5f * s.g2dy;
#pragma omp for schedule(static)
    for (int j = 2; j <= s.ny - 1; ++j) {
        for (int i = 2; i <= s.nx; ++i) {
            s.dqyo(i, j) = (s.qyo(i, j) - s.qyo(i, j - 1)) * s.dt2dy;
            const float by = s.zby(i, j);
            s.pgyo(i, j) = (std::max(s.etao(i, j + 1), by) - std::max(s.etao(i, j), by)) * g4dy *
                           (s.D(i, j) + s.D(i, j + 1));

            const float ks = s.lys(i, j) * s.vyy(i, j);
            const float kn = s.lyn(i, j) * s.vyy(i, j + 1);
            const float kw = s.lyw(i, j) * s.vyx(i, j);
            const float ke = s.lye(i, j) * s.vyx(i + 1, j);
            const float kq = ks + kn;
            const float kp = kw + ke;
            s.kys(i, j) = ks;
            s.kyn(i, j) = kn;
            s.kyw(i, j) = kw;
            s.kye(i, j) = ke;
            s.kyq(i, j) = kq;
            s.kyp(i, j) = kp;
            s.kyr(i, j) = ks * s.qyo(i, j - 1) + kn * s.qyo(i, j + 1) + kw * s.qyo(i - 1, j) +
                          ke * s.qyo(i + 1, j) - (kq + kp) * s.qyo(i, j);
        }
    }
}

// First-order upwind weights (upstream side, own face, downstream side) for
// the direction given by the sign of the deciding value; still water counts
// as flowing in the positive direction.
inline void upwind(float deciding, float a, float& first, float& own, float& second)
{
    if (deciding < 0.0f) {
        first = 0.0f;
        own = -a;
        second = a;
    } else {
        first = -a;
        own = a;
        second = 0.0f;
    }
}

// The upwind side of each triple is chosen from the old flow (or the cross
// velocity of the last pass) and then kept for the whole step.
void advection_coefficients(ModelState& s)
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

// Everything of the old level that the momentum equations need: old flux over
// dt, minus half the pressure gradient, plus the viscous exchange, minus half
// the upwind advection of the momentum flux.
void old_level_rhs(ModelState& s)
{
    const float dt = s.dt;
#pragma omp for schedule(static) nowait
    for (int j = 2; j <= s.ny; ++j) {
        for (int i = 2; i <= s.nx; ++i) {
            const float adv = s.cxw(i, j) * s.uo(i - 1, j) * s.qxo(i - 1, j) +
                              s.cxp(i, j) * s.uo(i, j) * s.qxo(i, j) +
                              s.cxe(i, j) * s.uo(i + 1, j) * s.qxo(i + 1, j) +
                              s.cxs(i, j) * s.vfx(i, j - 1) * s.qxo(i, j - 1) +
                              s.cxq(i, j) * s.vfx(i, j) * s.qxo(i, j) +
                              s.cxn(i, j) * s.vfx(i, j + 1) * s.qxo(i, j + 1);
            s.rqx(i, j) = s.qxo(i, j) / dt - s.pgxo(i, j) + s.kxr(i, j) - adv;
        }
    }
#pragma omp for schedule(static)
    for (int j = 2; j <= s.ny - 1; ++j) {
        for (int i = 1; i <= s.nx; ++i) {
            const float adv = s.cyw(i, j) * s.ufy(i - 1, j) * s.qyo(i - 1, j) +
                              s.cyq(i, j) * s.ufy(i, j) * s.qyo(i, j) +
                              s.cye(i, j) * s.ufy(i + 1, j) * s.qyo(i + 1, j) +
                              s.cys(i, j) * s.vo(i, j - 1) * s.qyo(i, j - 1) +
                              s.cyp(i, j) * s.vo(i, j) * s.qyo(i, j) +
                              s.cyn(i, j) * s.vo(i, j + 1) * s.qyo(i, j + 1);
            s.rqy(i, j) = s.qyo(i, j) / dt - s.pgyo(i, j) + s.kyr(i, j) - adv;
        }
    }
}

} // namespace

void momentum_coefficients(ModelState& s)
{
#pragma omp parallel num_threads(team_size(s))
    {
        x_face_terms(s);
        y_face_terms(s);
        advection_coefficients(s);
        old_level_rhs(s);
    }
}

void per_step_terms(ModelState& s)
{
    step_terms(s);
    momentum_coefficients(s);
}

} // namespace vq
