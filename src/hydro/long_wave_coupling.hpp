#pragma once
// The answer of the surface to the fluxes, taken into the lines of the
// momentum systems, under a time-step rule of two Courant numbers.
//
// A pass of the inner iteration solves momentum with the surface of the pass
// before and then continuity with the new fluxes. Along a line, continuity
// answers a change dq of the fluxes by
//   d(eta)_c = -dt/(2 d) (dq_{c+1} - dq_c),
// so that the pressure term of face f, P (eta_+ - eta_-), answers by
//   -w (dq_{f+1} - 2 dq_f + dq_{f-1}),   w = P dt/(2 d).
// Passed on from pass to pass, that answer shrinks only by about the square
// of the long wave's Courant number per pass and grows beyond one. Each row
// therefore carries it on both sides,
//   (A + W) q = b + W q_i,   W q = -w (q_{f+1} - 2 q_f + q_{f-1}),
// with q_i the fluxes at the start of the pass: the iteration converges to
// the same fluxes (there W q = W q_i), in fewer passes, and the long wave no
// longer needs the pass before to follow it.
#include "hydro/momentum_direction.hpp"

namespace vq {

// The fluxes of direction F at the start of the pass.
template <class F> const Field &pass_start_flux(const Flow &flow)
{
    return F::along_i == 1 ? flow.qxi : flow.qyi;
}

// 1 for a cell whose surface continuity advances (continuity.cpp: the
// interior, and the rows along the walls of --side-walls), 0 for one the
// boundaries set.
inline float advanced_by_continuity(const Grid &grid, const SchemeOptions &scheme, int i, int j)
{
    const int last = scheme.open_east_edge ? grid.nx - 1 : grid.nx - 2;
    const bool rows = (j >= 3 && j <= grid.ny - 1) || (scheme.side_walls && (j == 2 || j == grid.ny));
    return rows && i >= 2 && i <= last ? 1.0f : 0.0f;
}

// 1 for a face (i, j) of direction F on the lines of the line solver along
// F (x lines over i = 1..nx, y lines over j = 2..ny): only there does the
// solver see a coupling to it.
template <class F> float on_line(const Grid &grid, int i, int j)
{
    return F::along_i == 1 ? (i >= 1 && i <= grid.nx ? 1.0f : 0.0f) : (j >= 2 && j <= grid.ny ? 1.0f : 0.0f);
}

// Adds to row (i, j) of the system of direction F the answer of its pressure
// term of weight w, P dt/(2 d) on the row's scale: each cell of the face
// that continuity advances answers its own two faces,
//   d(eta_+ - eta_-) = -dt/(2 d) (a+ (q_ahead - q) - a- (q - q_behind)),
// and a neighbouring face off the line is left out of both sides.
template <class F> void couple_long_wave(const RowInputs &in, MomentumSystem &sys, int i, int j, float w)
{
    constexpr int ai = F::along_i, aj = F::along_j;
    const CellsOf<F> c(i, j);
    const float a_minus = advanced_by_continuity(in.grid, in.scheme, c.im, c.jm);
    const float a_plus = advanced_by_continuity(in.grid, in.scheme, c.ip, c.jp);
    const float wb = w * a_minus * on_line<F>(in.grid, i - ai, j - aj);
    const float wa = w * a_plus * on_line<F>(in.grid, i + ai, j + aj);
    const float wc = w * (a_minus + a_plus);
    const Field &qi = pass_start_flux<F>(in.flow);
    Field &behind = ai == 1 ? sys.apw : sys.aps;
    Field &ahead = ai == 1 ? sys.ape : sys.apn;
    behind(i, j) -= wb;
    ahead(i, j) -= wa;
    sys.apc(i, j) += wc;
    sys.rhs(i, j) += wc * qi(i, j) - wb * qi(i - ai, j - aj) - wa * qi(i + ai, j + aj);
}

// The answer in the implicit rows of row j, faces i = 2..nx-2, as
// couple_long_wave gives it, over plain rows: half of the pressure gradient
// is new, on rows scaled by 1/dt,
//   w = g/(4 d) (D- + D+) dt/(2 d).
template <class F> void couple_interior_row(const RowInputs &in, MomentumSystem &sys, int j)
{
    constexpr int ai = F::along_i, aj = F::along_j;
    const MomentumDirection &m = in.old;
    const Grid &grid = in.grid;
    const int last = in.scheme.open_east_edge ? grid.nx - 1 : grid.nx - 2;
    const auto advanced_row = [&](int jj) { return advanced_by_continuity(grid, in.scheme, 2, jj); };
    const float row_minus = advanced_row(j + F::minus_cell_j), row_plus = advanced_row(j + F::plus_cell_j);
    const float behind_on_line = on_line<F>(grid, 2 - ai, j - aj), ahead_on_line = on_line<F>(grid, 2 + ai, j + aj);
    const float g4d = 0.5f * m.g2d;
    const float dt2d = m.dt2d;
    const Field &qi = pass_start_flux<F>(in.flow);
    const float *__restrict q = qi.row(j);
    const float *__restrict q_behind = shifted_row<-ai, -aj>(qi, j);
    const float *__restrict q_ahead = shifted_row<ai, aj>(qi, j);
    const float *__restrict d_minus = shifted_row<F::minus_cell_i, F::minus_cell_j>(in.flow.D, j);
    const float *__restrict d_plus = shifted_row<F::plus_cell_i, F::plus_cell_j>(in.flow.D, j);
    const float *__restrict mask = m.mask.row(j);
    float *__restrict behind = (ai == 1 ? sys.apw : sys.aps).row(j);
    float *__restrict ahead = (ai == 1 ? sys.ape : sys.apn).row(j);
    float *__restrict apc = sys.apc.row(j);
    float *__restrict rhs = sys.rhs.row(j);
#pragma omp simd
    for (int i = 2; i <= grid.nx - 2; ++i) {
        const int im = i + F::minus_cell_i, ip = i + F::plus_cell_i;
        const float a_minus = im >= 2 && im <= last ? row_minus : 0.0f;
        const float a_plus = ip >= 2 && ip <= last ? row_plus : 0.0f;
        const float w = g4d * (d_minus[i] + d_plus[i]) * dt2d * mask[i];
        const float wb = w * a_minus * behind_on_line;
        const float wa = w * a_plus * ahead_on_line;
        const float wc = w * (a_minus + a_plus);
        behind[i] -= wb;
        ahead[i] -= wa;
        apc[i] += wc;
        rhs[i] += wc * q[i] - wb * q_behind[i] - wa * q_ahead[i];
    }
}

// The answer in an explicit row (i, j), whose pressure gradient is new in
// full on a row of unit diagonal: w = g/(2 d) (D- + D+) dt dt/(2 d).
template <class F> void couple_explicit_row(const RowInputs &in, MomentumSystem &sys, int i, int j)
{
    const MomentumDirection &m = in.old;
    const CellsOf<F> c(i, j);
    couple_long_wave<F>(in, sys, i, j,
                        m.g2d * (in.flow.D(c.im, c.jm) + in.flow.D(c.ip, c.jp)) * in.clock.dt * m.dt2d * m.mask(i, j));
}

} // namespace vq
