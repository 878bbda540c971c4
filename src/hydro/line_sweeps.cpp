// Factorisation of the x and y lines of a momentum system (tridiagonal.hpp).
#include "hydro/line_sweeps.hpp"

#include <algorithm>

namespace vq {

namespace {

// The x lines of rows j..j+N-1, in step.
template <int N> void factor_x_row_group(MomentumSystem &sys, int nx, int j)
{
    const float *diag[N];
    const float *sub[N];
    const float *sup[N];
    float *b[N];
    for (int n = 0; n < N; ++n) {
        diag[n] = sys.apc.row(j + n);
        sub[n] = sys.apw.row(j + n);
        sup[n] = sys.ape.row(j + n);
        b[n] = sys.bx.row(j + n);
    }
    factor_lines(diag, sub, sup, b, nx);
}

} // namespace

// Four rows at a time, so that their four division chains overlap.
void factor_x_rows(MomentumSystem &sys, int nx, int j0, int j1)
{
    int j = j0;
    for (; j + 3 <= j1; j += 4)
        factor_x_row_group<4>(sys, nx, j);
    // The one to three rows left over go singly: rows 2..11 run as 2-5, 6-9, then 10 and 11.
    for (; j <= j1; ++j)
        factor_x_row_group<1>(sys, nx, j);
}

void factor_y_block(MomentumSystem &sys, int nx, int ny, int blk)
{
    const std::size_t col = static_cast<std::size_t>(ny) + 2;
    float *by = sys.by.data();
    const int i0 = 1 + blk * factor_block;
    // The last block may be narrower: with nx = 100, block 1 starts at i0 = 65 and holds 36
    // columns.
    const int n = std::min(factor_block, nx - i0 + 1);
    float p[factor_block];
    const float *apc = sys.apc.row(2) + i0;
    for (int k = 0; k < n; ++k) {
        // Row 2 starts each y line, so its pivot is the plain diagonal.
        p[k] = apc[k];
        by[static_cast<std::size_t>(i0 + k) * col + 2] = p[k];
    }
    for (int j = 3; j <= ny; ++j) {
        const float *apcj = sys.apc.row(j) + i0;
        const float *apsj = sys.aps.row(j) + i0;
        // The pivot of row j needs the link from row j-1 up to j, hence apn one row down.
        const float *apns = sys.apn.row(j - 1) + i0;
        // On the right p[k] is still the pivot of row j-1, so rows must go in ascending order.
        for (int k = 0; k < n; ++k)
            p[k] = next_pivot(apcj[k], apsj[k], p[k], apns[k]);
        // These writes lie col floats apart, so they stay out of the contiguous loop above.
        for (int k = 0; k < n; ++k)
            by[static_cast<std::size_t>(i0 + k) * col + static_cast<std::size_t>(j)] = p[k];
    }
}

void factorize_lines(MomentumSystem &sys, int nx, int ny)
{
    // Rows 2..ny in fours, rounded up: ny = 10 gives 3 blocks, the last holding row 10 alone.
    const int blocks = (ny - 1 + 3) / 4;
#pragma omp for schedule(static)
    for (int blk = 0; blk < blocks; ++blk) {
        const int j0 = 2 + 4 * blk;
        factor_x_rows(sys, nx, j0, std::min(j0 + 3, ny));
    }
#pragma omp for schedule(static)
    for (int blk = 0; blk < factor_blocks(nx); ++blk)
        factor_y_block(sys, nx, ny, blk);
}

} // namespace vq
