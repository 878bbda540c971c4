#include "hydro/line_solver.hpp"

#include <algorithm>

namespace vq {

// The Thomas algorithm on a line of n points, no pivoting:
//   forward, k = 2..n:  m = a_k / b_{k-1};  b_k <- b_k - m c_{k-1};  d_k <- d_k - m d_{k-1}
//   back:               x_n = d_n / b_n;  x_k = (d_k - c_k x_{k+1}) / b_k
// Within one call the coefficients a, b, c of every line are fixed; only the
// right sides d change from sweep to sweep, since they take the neighbouring
// lines' latest values. So the modified diagonals b are computed once per
// call, for all lines at once and off the sequential path, by exactly the
// operations above in the same order; the sweeps then run only the two
// recurrences of d and x (and the multipliers m, which are recomputed from
// the stored b and do not lengthen the chain of either recurrence).
// No pivoting: every diagonal holds 1/dt plus non-negative terms.

namespace {

// Modified diagonals of the x lines (rows j = 2..ny, points i = 1..nx), four
// rows at a time so that their four division chains overlap.
void factor_x_lines(MomentumSystem& sys, int nx, int ny)
{
    const int blocks = (ny - 1 + 3) / 4;
#pragma omp for schedule(static)
    for (int blk = 0; blk < blocks; ++blk) {
        const int j0 = 2 + 4 * blk;
        const int j1 = std::min(j0 + 3, ny);
        if (j1 - j0 == 3) {
            const float* apc0 = sys.apc.row(j0);
            const float* apc1 = sys.apc.row(j0 + 1);
            const float* apc2 = sys.apc.row(j0 + 2);
            const float* apc3 = sys.apc.row(j0 + 3);
            const float* apw0 = sys.apw.row(j0);
            const float* apw1 = sys.apw.row(j0 + 1);
            const float* apw2 = sys.apw.row(j0 + 2);
            const float* apw3 = sys.apw.row(j0 + 3);
            const float* ape0 = sys.ape.row(j0);
            const float* ape1 = sys.ape.row(j0 + 1);
            const float* ape2 = sys.ape.row(j0 + 2);
            const float* ape3 = sys.ape.row(j0 + 3);
            float* b0 = sys.bx.row(j0);
            float* b1 = sys.bx.row(j0 + 1);
            float* b2 = sys.bx.row(j0 + 2);
            float* b3 = sys.bx.row(j0 + 3);
            float p0 = apc0[1], p1 = apc1[1], p2 = apc2[1], p3 = apc3[1];
            b0[1] = p0;
            b1[1] = p1;
            b2[1] = p2;
            b3[1] = p3;
            for (int i = 2; i <= nx; ++i) {
                p0 = apc0[i] - (apw0[i] / p0) * ape0[i - 1];
                p1 = apc1[i] - (apw1[i] / p1) * ape1[i - 1];
                p2 = apc2[i] - (apw2[i] / p2) * ape2[i - 1];
                p3 = apc3[i] - (apw3[i] / p3) * ape3[i - 1];
                b0[i] = p0;
                b1[i] = p1;
                b2[i] = p2;
                b3[i] = p3;
            }
        } else {
            for (int j = j0; j <= j1; ++j) {
                const float* apc = sys.apc.row(j);
                const float* apw = sys.apw.row(j);
                const float* ape = sys.ape.row(j);
                float* b = sys.bx.row(j);
                float p = apc[1];
                b[1] = p;
                for (int i = 2; i <= nx; ++i) {
                    p = apc[i] - (apw[i] / p) * ape[i - 1];
                    b[i] = p;
                }
            }
        }
    }
}

// Modified diagonals of the y lines (columns i = 1..nx, points j = 2..ny),
// stored column by column (j fastest) so that the y sweep streams them. A
// band of columns marches up the rows, reading each row contiguously.
void factor_y_lines(MomentumSystem& sys, int nx, int ny)
{
    constexpr int band = 64;
    const int bands = (nx + band - 1) / band;
    const std::size_t col = static_cast<std::size_t>(ny) + 2;
    float* by = sys.by.data();
#pragma omp for schedule(static)
    for (int b = 0; b < bands; ++b) {
        const int i0 = 1 + b * band;
        const int n = std::min(band, nx - i0 + 1);
        float p[band];
        const float* apc = sys.apc.row(2) + i0;
        for (int k = 0; k < n; ++k) {
            p[k] = apc[k];
            by[static_cast<std::size_t>(i0 + k) * col + 2] = p[k];
        }
        for (int j = 3; j <= ny; ++j) {
            const float* apcj = sys.apc.row(j) + i0;
            const float* apsj = sys.aps.row(j) + i0;
            const float* apns = sys.apn.row(j - 1) + i0;
            for (int k = 0; k < n; ++k) p[k] = apcj[k] - (apsj[k] / p[k]) * apns[k];
            for (int k = 0; k < n; ++k) by[static_cast<std::size_t>(i0 + k) * col + static_cast<std::size_t>(j)] = p[k];
        }
    }
}

// One line per row j = 2..ny, rows taken in order: the row below has already
// been replaced in this sweep, the row above still holds the previous values.
void sweep_x(MomentumSystem& sys, Field& q, int nx, int ny)
{
    float* __restrict d = sys.line.data();
    for (int j = 2; j <= ny; ++j) {
        const float* __restrict apw = sys.apw.row(j);
        const float* __restrict ape = sys.ape.row(j);
        const float* __restrict aps = sys.aps.row(j);
        const float* __restrict apn = sys.apn.row(j);
        const float* __restrict rhs = sys.rhs.row(j);
        const float* __restrict b = sys.bx.row(j);
        const float* __restrict qs = q.row(j - 1);
        const float* __restrict qn = q.row(j + 1);
        float* __restrict qj = q.row(j);
        float dk = rhs[1] - aps[1] * qs[1] - apn[1] * qn[1];
        d[1] = dk;
        for (int i = 2; i <= nx; ++i) {
            const float m = apw[i] / b[i - 1];
            dk = (rhs[i] - aps[i] * qs[i] - apn[i] * qn[i]) - m * dk;
            d[i] = dk;
        }
        float x = d[nx] / b[nx];
        qj[nx] = x;
        for (int i = nx - 1; i >= 1; --i) {
            x = (d[i] - ape[i] * x) / b[i];
            qj[i] = x;
        }
    }
}

// One line per column i = 1..nx, columns taken in order, over rows 2..ny;
// column i-1 has been replaced in this sweep, column i+1 not yet.
void sweep_y(MomentumSystem& sys, Field& q, int nx, int ny)
{
    float* __restrict d = sys.line.data();
    const std::ptrdiff_t st = static_cast<std::ptrdiff_t>(q.stride());
    const std::size_t col = static_cast<std::size_t>(ny) + 2;
    for (int i = 1; i <= nx; ++i) {
        const float* __restrict apw = sys.apw.data() + i;
        const float* __restrict ape = sys.ape.data() + i;
        const float* __restrict aps = sys.aps.data() + i;
        const float* __restrict apn = sys.apn.data() + i;
        const float* __restrict rhs = sys.rhs.data() + i;
        const float* __restrict b = sys.by.data() + static_cast<std::size_t>(i) * col;
        float* qi = q.data() + i;
        float dk = rhs[2 * st] - apw[2 * st] * qi[2 * st - 1] - ape[2 * st] * qi[2 * st + 1];
        d[2] = dk;
        for (int j = 3; j <= ny; ++j) {
            const std::ptrdiff_t o = j * st;
            const float m = aps[o] / b[j - 1];
            dk = (rhs[o] - apw[o] * qi[o - 1] - ape[o] * qi[o + 1]) - m * dk;
            d[j] = dk;
        }
        float x = d[ny] / b[ny];
        qi[ny * st] = x;
        for (int j = ny - 1; j >= 2; --j) {
            x = (d[j] - apn[j * st] * x) / b[j];
            qi[j * st] = x;
        }
    }
}

} // namespace

void factorize_lines(MomentumSystem& sys, int nx, int ny)
{
    factor_x_lines(sys, nx, ny);
    factor_y_lines(sys, nx, ny);
}

void sweep_lines(const ModelState& s, MomentumSystem& sys, Field& q)
{
    if (s.nx < 1 || s.ny < 2) return; // no row of the window to solve
    for (int pass = 0; pass < s.npass; ++pass) {
        sweep_x(sys, q, s.nx, s.ny);
        sweep_y(sys, q, s.nx, s.ny);
    }
}

void relax_lines(ModelState& s, MomentumSystem& sys, Field& q)
{
    if (s.nx < 1 || s.ny < 2) return;
#pragma omp parallel
    factorize_lines(sys, s.nx, s.ny);
    sweep_lines(s, sys, q);
}

} // namespace vq
