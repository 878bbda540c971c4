#include "hydro/line_solver.hpp"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

#include "io/phase_clock.hpp"
#include "state/parallel.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Modified diagonals of the x lines of rows j0..j1 (points i = 1..nx), four
// rows at a time so that their four division chains overlap.
void factor_x_rows(MomentumSystem& sys, int nx, int j0, int j1)
{
    int j = j0;
    for (; j + 3 <= j1; j += 4) {
        const float* apc0 = sys.apc.row(j);
        const float* apc1 = sys.apc.row(j + 1);
        const float* apc2 = sys.apc.row(j + 2);
        const float* apc3 = sys.apc.row(j + 3);
        const float* apw0 = sys.apw.row(j);
        const float* apw1 = sys.apw.row(j + 1);
        const float* apw2 = sys.apw.row(j + 2);
        const float* apw3 = sys.apw.row(j + 3);
        const float* ape0 = sys.ape.row(j);
        const float* ape1 = sys.ape.row(j + 1);
        const float* ape2 = sys.ape.row(j + 2);
        const float* ape3 = sys.ape.row(j + 3);
        float* b0 = sys.bx.row(j);
        float* b1 = sys.bx.row(j + 1);
        float* b2 = sys.bx.row(j + 2);
        float* b3 = sys.bx.row(j + 3);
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
    }
    for (; j <= j1; ++j) {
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

// All x lines (rows j = 2..ny), shared among the threads of the team.
void factor_x_lines(MomentumSystem& sys, int nx, int ny)
{
    const int blocks = (ny - 1 + 3) / 4;
#pragma omp for schedule(static)
    for (int blk = 0; blk < blocks; ++blk) {
        const int j0 = 2 + 4 * blk;
        factor_x_rows(sys, nx, j0, std::min(j0 + 3, ny));
    }
}

// Modified diagonals of the y lines (columns i = 1..nx, points j = 2..ny),
// stored column by column (j fastest) so that the y sweep streams them. A
// block of columns marches up the rows, reading each row contiguously.
constexpr int factor_block = 64;

int factor_blocks(int nx) { return (nx + factor_block - 1) / factor_block; }

void factor_y_block(MomentumSystem& sys, int nx, int ny, int blk)
{
    const std::size_t col = static_cast<std::size_t>(ny) + 2;
    float* by = sys.by.data();
    const int i0 = 1 + blk * factor_block;
    const int n = std::min(factor_block, nx - i0 + 1);
    float p[factor_block];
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

// All y lines, shared among the threads of the team.
void factor_y_lines(MomentumSystem& sys, int nx, int ny)
{
#pragma omp for schedule(static)
    for (int blk = 0; blk < factor_blocks(nx); ++blk) factor_y_block(sys, nx, ny, blk);
}

// One line per row j = 2..ny, rows taken in order: the row below has already
// been replaced in this sweep, the row above still holds the previous values.
template <class WaitForRow>
void sweep_x(MomentumSystem& sys, Field& q, int nx, int ny, WaitForRow&& wait_for_row)
{
    float* __restrict d = sys.line.data();
    for (int j = 2; j <= ny; ++j) {
        wait_for_row(j);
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

void sweep_x(MomentumSystem& sys, Field& q, int nx, int ny)
{
    sweep_x(sys, q, nx, ny, [](int) {});
}

// The x sweeps of two systems on one thread, row by row in step: the two
// recurrences do not depend on each other, so the processor runs them side
// by side and the pair takes little longer than one.
void sweep_x_pair(MomentumSystem& sa, Field& qa, MomentumSystem& sb, Field& qb, int nx, int ny)
{
    float* __restrict da = sa.line.data();
    float* __restrict db = sb.line.data();
    for (int j = 2; j <= ny; ++j) {
        const float* __restrict apwa = sa.apw.row(j);
        const float* __restrict apea = sa.ape.row(j);
        const float* __restrict apsa = sa.aps.row(j);
        const float* __restrict apna = sa.apn.row(j);
        const float* __restrict rhsa = sa.rhs.row(j);
        const float* __restrict ba = sa.bx.row(j);
        const float* __restrict qsa = qa.row(j - 1);
        const float* __restrict qna = qa.row(j + 1);
        float* __restrict qja = qa.row(j);
        const float* __restrict apwb = sb.apw.row(j);
        const float* __restrict apeb = sb.ape.row(j);
        const float* __restrict apsb = sb.aps.row(j);
        const float* __restrict apnb = sb.apn.row(j);
        const float* __restrict rhsb = sb.rhs.row(j);
        const float* __restrict bb = sb.bx.row(j);
        const float* __restrict qsb = qb.row(j - 1);
        const float* __restrict qnb = qb.row(j + 1);
        float* __restrict qjb = qb.row(j);
        float dka = rhsa[1] - apsa[1] * qsa[1] - apna[1] * qna[1];
        float dkb = rhsb[1] - apsb[1] * qsb[1] - apnb[1] * qnb[1];
        da[1] = dka;
        db[1] = dkb;
        for (int i = 2; i <= nx; ++i) {
            const float ma = apwa[i] / ba[i - 1];
            const float mb = apwb[i] / bb[i - 1];
            dka = (rhsa[i] - apsa[i] * qsa[i] - apna[i] * qna[i]) - ma * dka;
            dkb = (rhsb[i] - apsb[i] * qsb[i] - apnb[i] * qnb[i]) - mb * dkb;
            da[i] = dka;
            db[i] = dkb;
        }
        float xa = da[nx] / ba[nx];
        float xb = db[nx] / bb[nx];
        qja[nx] = xa;
        qjb[nx] = xb;
        for (int i = nx - 1; i >= 1; --i) {
            xa = (da[i] - apea[i] * xa) / ba[i];
            xb = (db[i] - apeb[i] * xb) / bb[i];
            qja[i] = xa;
            qjb[i] = xb;
        }
    }
}

// Copies columns i0..i0+n-1 of rows j = 2..ny of each field f[k] into
// out[k], column after column (out[k][c * len + j] = f[k](i0 + c, j)). Each
// row contributes a short contiguous run and each column comes out
// contiguous. Every row is a new stretch of memory that no prefetcher of the
// processor foresees, so the rows a few steps ahead are asked for early.
constexpr int gather_ahead = 24; // rows

template <int K>
void gather_columns(const Field* const (&f)[K], const int (&i0)[K], int n, int ny, std::size_t len,
                    float* const (&out)[K])
{
    const std::size_t st = f[0]->stride();
    int j = 2;
#if defined(__SSE2__)
    if (n == 4 * (n / 4)) {
        for (; j + 3 <= ny; j += 4) {
            const bool ahead = j + gather_ahead + 3 <= ny + 1;
            for (int k = 0; k < K; ++k) {
                const float* r0 = f[k]->data() + i0[k] + static_cast<std::size_t>(j) * st;
                if (ahead) {
                    for (int r = 0; r < 4; ++r) {
                        const float* a = r0 + static_cast<std::size_t>(gather_ahead + r) * st;
                        __builtin_prefetch(a);
                        __builtin_prefetch(a + n - 1);
                    }
                }
                for (int c = 0; c < n; c += 4) {
                    __m128 a = _mm_loadu_ps(r0 + c);
                    __m128 b = _mm_loadu_ps(r0 + st + c);
                    __m128 d = _mm_loadu_ps(r0 + 2 * st + c);
                    __m128 e = _mm_loadu_ps(r0 + 3 * st + c);
                    _MM_TRANSPOSE4_PS(a, b, d, e);
                    float* o = out[k] + static_cast<std::size_t>(c) * len + static_cast<std::size_t>(j);
                    _mm_storeu_ps(o, a);
                    _mm_storeu_ps(o + len, b);
                    _mm_storeu_ps(o + 2 * len, d);
                    _mm_storeu_ps(o + 3 * len, e);
                }
            }
        }
    }
#endif
    for (; j <= ny; ++j)
        for (int k = 0; k < K; ++k) {
            const float* r = f[k]->data() + i0[k] + static_cast<std::size_t>(j) * st;
            for (int c = 0; c < n; ++c) out[k][static_cast<std::size_t>(c) * len + static_cast<std::size_t>(j)] = r[c];
        }
}

// The y sweep takes the columns in bands of band_columns. The fields are laid
// out row by row, so a column of a field is a walk with one value per row,
// and each step of it a trip to memory; the recurrences, which cannot wait,
// would stall on every point. So each band's coefficients, and the x-sweep
// values of the columns east of it, are first copied column by column into
// a slot of work storage (prepare_band), and the recurrences then stream
// from there (solve_band). When threads are free, helpers prepare the bands
// ahead of the thread that solves them.
constexpr int band_fields = 6; // rhs, apw, ape, aps, apn of the band, q of the columns east of it
static_assert(band_columns >= 2 * band_fields, "a band copies the next bands of two systems in its shadow");

std::size_t band_size(int ny)
{
    return static_cast<std::size_t>(band_fields) * band_columns * (static_cast<std::size_t>(ny) + 2);
}

int band_count(int nx) { return (nx + band_columns - 1) / band_columns; }

void prepare_band(const MomentumSystem& sys, const Field& q, int band, int nx, int ny, float* slot)
{
    const int i0 = 1 + band * band_columns;
    const int n = std::min(band_columns, nx - i0 + 1);
    const std::size_t len = static_cast<std::size_t>(ny) + 2;
    const std::size_t part = static_cast<std::size_t>(band_columns) * len;
    const Field* const f[band_fields] = {&sys.rhs, &sys.apw, &sys.ape, &sys.aps, &sys.apn, &q};
    const int first[band_fields] = {i0, i0, i0, i0, i0, i0 + 1};
    float* const out[band_fields] = {slot, slot + part, slot + 2 * part, slot + 3 * part, slot + 4 * part,
                                     slot + 5 * part};
    gather_columns(f, first, n, ny, len, out);
}

// A band copied by the solving thread itself, in the shadow of the
// recurrences of the band before it: while column c (c < band_fields) runs
// its back substitution, which waits on a division at every point, the
// thread copies field c of the next band row by row, asking for the rows it
// will need a little later. n = 0: nothing to copy.
struct ShadowCopy {
    const float* src[band_fields] = {}; // (first column of the band, row 0) of each field
    float* out[band_fields] = {};
    int n = 0;
    std::size_t stride = 0, len = 0;

    // Row j of field k into its columns.
    void row(int k, int j) const
    {
        const float* r = src[k] + static_cast<std::size_t>(j) * stride;
        float* o = out[k] + static_cast<std::size_t>(j);
        for (int c = 0; c < n; ++c) o[static_cast<std::size_t>(c) * len] = r[c];
    }
    void ask(int k, int j) const
    {
        const float* r = src[k] + static_cast<std::size_t>(j) * stride;
        __builtin_prefetch(r);
        __builtin_prefetch(r + n - 1);
    }
};

ShadowCopy shadow_copy(const MomentumSystem& sys, const Field& q, int band, int nx, int ny, float* slot)
{
    ShadowCopy sc;
    if (band >= band_count(nx)) return sc;
    const int i0 = 1 + band * band_columns;
    sc.n = std::min(band_columns, nx - i0 + 1);
    sc.stride = q.stride();
    sc.len = static_cast<std::size_t>(ny) + 2;
    const std::size_t part = static_cast<std::size_t>(band_columns) * sc.len;
    const Field* const f[band_fields] = {&sys.rhs, &sys.apw, &sys.ape, &sys.aps, &sys.apn, &q};
    for (int k = 0; k < band_fields; ++k) {
        sc.src[k] = f[k]->data() + i0 + (k == band_fields - 1 ? 1 : 0);
        sc.out[k] = slot + static_cast<std::size_t>(k) * part;
    }
    return sc;
}

constexpr int shadow_ahead = 32; // rows asked for ahead of the copy

// Solves the columns of one prepared band in order. prev holds the solution of
// the column west of the band and is left holding that of the band's last
// column; cur and d are scratch lines.
void solve_band(const MomentumSystem& sys, Field& q, int band, int nx, int ny, const float* slot, float*& prev,
                float*& cur, float* __restrict d, const ShadowCopy& next)
{
    const int i0 = 1 + band * band_columns;
    const int n = std::min(band_columns, nx - i0 + 1);
    const std::size_t len = static_cast<std::size_t>(ny) + 2;
    const std::size_t part = static_cast<std::size_t>(band_columns) * len;
    const std::size_t st = q.stride();
    for (int c = 0; c < n; ++c) {
        const int i = i0 + c;
        const std::size_t o = static_cast<std::size_t>(c) * len;
        const float* __restrict rhs = slot + o;
        const float* __restrict apw = slot + part + o;
        const float* __restrict ape = slot + 2 * part + o;
        const float* __restrict aps = slot + 3 * part + o;
        const float* __restrict apn = slot + 4 * part + o;
        const float* __restrict qe = slot + 5 * part + o;
        const float* __restrict b = sys.by.data() + static_cast<std::size_t>(i) * len;
        const float* __restrict qw = prev;
        float* __restrict x_out = cur;
        float dk = rhs[2] - apw[2] * qw[2] - ape[2] * qe[2];
        d[2] = dk;
        for (int j = 3; j <= ny; ++j) {
            const float m = aps[j] / b[j - 1];
            dk = (rhs[j] - apw[j] * qw[j] - ape[j] * qe[j]) - m * dk;
            d[j] = dk;
        }
        float* qi = q.data() + i;
        float x = d[ny] / b[ny];
        x_out[ny] = x;
        qi[static_cast<std::size_t>(ny) * st] = x;
        if (next.n && c < band_fields) {
            for (int j = ny; j > ny - shadow_ahead && j >= 2; --j) next.ask(c, j);
            next.row(c, ny);
            for (int j = ny - 1; j >= 2; --j) {
                x = (d[j] - apn[j] * x) / b[j];
                x_out[j] = x;
                qi[static_cast<std::size_t>(j) * st] = x;
                if (j - shadow_ahead >= 2) next.ask(c, j - shadow_ahead);
                next.row(c, j);
            }
        } else {
            for (int j = ny - 1; j >= 2; --j) {
                x = (d[j] - apn[j] * x) / b[j];
                x_out[j] = x;
                qi[static_cast<std::size_t>(j) * st] = x;
            }
        }
        std::swap(prev, cur);
    }
}

// solve_band for the same band of two systems, column by column in step.
void solve_band_pair(const MomentumSystem& sa, Field& qa, const float* slota, float*& preva, float*& cura,
                     float* __restrict da, const ShadowCopy& nexta, const MomentumSystem& sb, Field& qb,
                     const float* slotb, float*& prevb, float*& curb, float* __restrict db, const ShadowCopy& nextb,
                     int band, int nx, int ny)
{
    const int i0 = 1 + band * band_columns;
    const int n = std::min(band_columns, nx - i0 + 1);
    const std::size_t len = static_cast<std::size_t>(ny) + 2;
    const std::size_t part = static_cast<std::size_t>(band_columns) * len;
    const std::size_t st = qa.stride();
    for (int c = 0; c < n; ++c) {
        const int i = i0 + c;
        const std::size_t o = static_cast<std::size_t>(c) * len;
        const float* __restrict rhsa = slota + o;
        const float* __restrict apwa = slota + part + o;
        const float* __restrict apea = slota + 2 * part + o;
        const float* __restrict apsa = slota + 3 * part + o;
        const float* __restrict apna = slota + 4 * part + o;
        const float* __restrict qea = slota + 5 * part + o;
        const float* __restrict ba = sa.by.data() + static_cast<std::size_t>(i) * len;
        const float* __restrict qwa = preva;
        float* __restrict xouta = cura;
        const float* __restrict rhsb = slotb + o;
        const float* __restrict apwb = slotb + part + o;
        const float* __restrict apeb = slotb + 2 * part + o;
        const float* __restrict apsb = slotb + 3 * part + o;
        const float* __restrict apnb = slotb + 4 * part + o;
        const float* __restrict qeb = slotb + 5 * part + o;
        const float* __restrict bb = sb.by.data() + static_cast<std::size_t>(i) * len;
        const float* __restrict qwb = prevb;
        float* __restrict xoutb = curb;
        float dka = rhsa[2] - apwa[2] * qwa[2] - apea[2] * qea[2];
        float dkb = rhsb[2] - apwb[2] * qwb[2] - apeb[2] * qeb[2];
        da[2] = dka;
        db[2] = dkb;
        for (int j = 3; j <= ny; ++j) {
            const float ma = apsa[j] / ba[j - 1];
            const float mb = apsb[j] / bb[j - 1];
            dka = (rhsa[j] - apwa[j] * qwa[j] - apea[j] * qea[j]) - ma * dka;
            dkb = (rhsb[j] - apwb[j] * qwb[j] - apeb[j] * qeb[j]) - mb * dkb;
            da[j] = dka;
            db[j] = dkb;
        }
        float* qia = qa.data() + i;
        float* qib = qb.data() + i;
        float xa = da[ny] / ba[ny];
        float xb = db[ny] / bb[ny];
        xouta[ny] = xa;
        xoutb[ny] = xb;
        qia[static_cast<std::size_t>(ny) * st] = xa;
        qib[static_cast<std::size_t>(ny) * st] = xb;
        // The two next bands are copied in the shadow, one field of one system per column.
        const ShadowCopy* next = c < band_fields ? &nexta : c < 2 * band_fields ? &nextb : nullptr;
        const int k = c < band_fields ? c : c - band_fields;
        if (next && next->n) {
            for (int j = ny; j > ny - shadow_ahead && j >= 2; --j) next->ask(k, j);
            next->row(k, ny);
            for (int j = ny - 1; j >= 2; --j) {
                xa = (da[j] - apna[j] * xa) / ba[j];
                xb = (db[j] - apnb[j] * xb) / bb[j];
                xouta[j] = xa;
                xoutb[j] = xb;
                qia[static_cast<std::size_t>(j) * st] = xa;
                qib[static_cast<std::size_t>(j) * st] = xb;
                if (j - shadow_ahead >= 2) next->ask(k, j - shadow_ahead);
                next->row(k, j);
            }
        } else {
            for (int j = ny - 1; j >= 2; --j) {
                xa = (da[j] - apna[j] * xa) / ba[j];
                xb = (db[j] - apnb[j] * xb) / bb[j];
                xouta[j] = xa;
                xoutb[j] = xb;
                qia[static_cast<std::size_t>(j) * st] = xa;
                qib[static_cast<std::size_t>(j) * st] = xb;
            }
        }
        std::swap(preva, cura);
        std::swap(prevb, curb);
    }
}

// The solution lines of the y sweep: prev starts with column 0 as it stands.
struct ColumnLines {
    float* prev;
    float* cur;
    float* d;
    ColumnLines(MomentumSystem& sys, const Field& q, int ny)
    {
        const std::size_t len = static_cast<std::size_t>(ny) + 2;
        prev = sys.line.data();
        cur = prev + len;
        d = cur + len;
        for (int j = 2; j <= ny; ++j) prev[j] = q(0, j);
    }
};

// One line per column i = 1..nx, columns taken in order, over rows 2..ny;
// column i-1 has been replaced in this sweep, column i+1 not yet. Every band
// prepared by the solving thread itself.
void sweep_y(MomentumSystem& sys, Field& q, int nx, int ny)
{
    ColumnLines lines(sys, q, ny);
    const std::size_t size = band_size(ny);
    prepare_band(sys, q, 0, nx, ny, sys.band.data());
    for (int band = 0; band < band_count(nx); ++band) {
        float* slot = sys.band.data() + static_cast<std::size_t>(band % 2) * size;
        float* next = sys.band.data() + static_cast<std::size_t>((band + 1) % 2) * size;
        solve_band(sys, q, band, nx, ny, slot, lines.prev, lines.cur, lines.d,
                   shadow_copy(sys, q, band + 1, nx, ny, next));
    }
}

// The y sweeps of two systems on one thread, band by band in step.
void sweep_y_pair(MomentumSystem& sa, Field& qa, MomentumSystem& sb, Field& qb, int nx, int ny)
{
    ColumnLines la(sa, qa, ny), lb(sb, qb, ny);
    const std::size_t size = band_size(ny);
    prepare_band(sa, qa, 0, nx, ny, sa.band.data());
    prepare_band(sb, qb, 0, nx, ny, sb.band.data());
    for (int band = 0; band < band_count(nx); ++band) {
        const std::size_t now = static_cast<std::size_t>(band % 2) * size;
        const std::size_t next = static_cast<std::size_t>((band + 1) % 2) * size;
        solve_band_pair(sa, qa, sa.band.data() + now, la.prev, la.cur, la.d,
                        shadow_copy(sa, qa, band + 1, nx, ny, sa.band.data() + next), sb, qb, sb.band.data() + now,
                        lb.prev, lb.cur, lb.d, shadow_copy(sb, qb, band + 1, nx, ny, sb.band.data() + next), band,
                        nx, ny);
    }
}

// Hand-over of prepared bands between the helpers and the solving thread of
// one direction. Bands are numbered through all passes of the call (band g is
// band g % bands of the y sweep of pass g / bands) and go round the slots.
// Work of the helpers for one direction, in the order the solving thread
// needs it: the system's rows assembled and their x lines factorised, in
// chunks of rows that the first x sweep takes as they come; then the y lines
// factorised, in blocks of columns, before the first y sweep; then the bands
// of every y sweep.
constexpr int chunk_rows = 8;

struct BandQueue {
    MomentumSystem* sys = nullptr;
    Field* q = nullptr;
    ModelState* state = nullptr;
    RowAssembly assemble = nullptr; // null: the system is assembled and factorised already
    int nx = 0, ny = 0, bands = 0, total = 0, chunks = 0, blocks = 0;
    std::atomic<int> chunk_claimed{0};
    int* chunk_flags = nullptr; // per chunk, 1 once assembled and factorised (the system's storage)
    std::atomic<int> chunks_done{0};
    std::atomic<int> block_claimed{0};
    std::atomic<int> blocks_done{0};
    std::atomic<int> claimed{0};     // bands taken by a helper
    std::atomic<int> released{0};    // bands solved: their slots are free again
    std::atomic<int> open_sweeps{0}; // y sweeps whose x sweep is finished
    std::atomic<int> ready[band_slots];

    float* slot(int g) { return sys->band.data() + static_cast<std::size_t>(g % band_slots) * band_size(ny); }

    std::atomic_ref<int> chunk_ready(int c) const { return std::atomic_ref<int>(chunk_flags[c]); }

    // Rows 1..ny in chunks: chunk c holds rows 1 + c*chunk_rows on.
    static int chunk_of(int j) { return (j - 1) / chunk_rows; }

    bool finished() const
    {
        return chunk_claimed.load(std::memory_order_relaxed) >= chunks &&
               block_claimed.load(std::memory_order_relaxed) >= blocks &&
               claimed.load(std::memory_order_relaxed) >= total;
    }

    // One piece of work, if one is due; false if there was none.
    bool work_once()
    {
        int c = chunk_claimed.load(std::memory_order_relaxed);
        if (c < chunks) {
            if (!chunk_claimed.compare_exchange_strong(c, c + 1, std::memory_order_acq_rel)) return true;
            const int j0 = 1 + c * chunk_rows;
            const int j1 = std::min(j0 + chunk_rows - 1, ny);
            assemble(*state, j0, j1);
            factor_x_rows(*sys, nx, std::max(j0, 2), j1);
            chunk_ready(c).store(1, std::memory_order_release);
            chunks_done.fetch_add(1, std::memory_order_acq_rel);
            return true;
        }
        int b = block_claimed.load(std::memory_order_relaxed);
        if (b < blocks) {
            if (chunks_done.load(std::memory_order_acquire) < chunks) return false;
            if (!block_claimed.compare_exchange_strong(b, b + 1, std::memory_order_acq_rel)) return true;
            factor_y_block(*sys, nx, ny, b);
            blocks_done.fetch_add(1, std::memory_order_acq_rel);
            return true;
        }
        int g = claimed.load(std::memory_order_relaxed);
        if (g >= total) return false;
        if (g / bands >= open_sweeps.load(std::memory_order_acquire)) return false;
        if (g - released.load(std::memory_order_acquire) >= band_slots) return false;
        if (!claimed.compare_exchange_strong(g, g + 1, std::memory_order_acq_rel)) return true;
        prepare_band(*sys, *q, g % bands, nx, ny, slot(g));
        ready[g % band_slots].store(g + 1, std::memory_order_release);
        return true;
    }
};

inline void pause_briefly(int& spins)
{
    if (++spins < 4096) {
#if defined(__SSE2__)
        _mm_pause();
#endif
    } else {
        std::this_thread::yield();
    }
}

// A helper: does whatever piece of work of either direction is due, until
// there is none left.
void help(BandQueue* queues, int nq)
{
    int spins = 0;
    for (;;) {
        bool all_done = true;
        bool worked = false;
        for (int k = 0; k < nq; ++k) {
            if (queues[k].finished()) continue;
            all_done = false;
            if (queues[k].work_once()) worked = true;
        }
        if (all_done) return;
        if (worked)
            spins = 0;
        else
            pause_briefly(spins);
    }
}

// The solving thread of one direction when helpers prepare its bands.
void sweep_lines_helped(const ModelState& s, BandQueue& bq)
{
    MomentumSystem& sys = *bq.sys;
    Field& q = *bq.q;
    for (int pass = 0; pass < s.npass; ++pass) {
        if (pass == 0 && bq.assemble) {
            sweep_x(sys, q, s.nx, s.ny, [&](int j) {
                int spins = 0;
                while (!bq.chunk_ready(BandQueue::chunk_of(j)).load(std::memory_order_acquire)) pause_briefly(spins);
            });
        } else {
            sweep_x(sys, q, s.nx, s.ny);
        }
        bq.open_sweeps.store(pass + 1, std::memory_order_release);
        if (pass == 0) {
            int spins = 0;
            while (bq.blocks_done.load(std::memory_order_acquire) < bq.blocks) pause_briefly(spins);
        }
        ColumnLines lines(sys, q, s.ny);
        for (int band = 0; band < bq.bands; ++band) {
            const int g = pass * bq.bands + band;
            int spins = 0;
            while (bq.ready[g % band_slots].load(std::memory_order_acquire) != g + 1) pause_briefly(spins);
            solve_band(sys, q, band, s.nx, s.ny, bq.slot(g), lines.prev, lines.cur, lines.d, ShadowCopy{});
            bq.released.store(g + 1, std::memory_order_release);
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

namespace {

// relax_lines of n systems at once (n = 1 or 2), each assembled first by its
// row assembly when one is given.
void relax_systems(ModelState& s, int n, MomentumSystem* const* systems, Field* const* fluxes,
                   const RowAssembly* assemblers)
{
    const int team = team_size(s);
    // One thread for the recurrences of each system; the others help, as
    // many as the size of the grid gives work for (one per system for every
    // 64k cells).
    const long cells = static_cast<long>(s.nx) * static_cast<long>(s.ny);
    const long wanted = n + n * std::max(1L, cells / 65536);
    const int threads = static_cast<int>(std::min<long>(team, wanted));
    const bool helped = threads > n && s.nx >= 1 && s.ny >= 2;
    if (!helped) {
        if (assemblers) {
            PhaseScope p(Phase::assembly);
#pragma omp parallel num_threads(team)
            for (int k = 0; k < n; ++k) {
                const int chunks = (s.ny + chunk_rows - 1) / chunk_rows;
#pragma omp for schedule(static)
                for (int c = 0; c < chunks; ++c)
                    assemblers[k](s, 1 + c * chunk_rows, std::min(c * chunk_rows + chunk_rows, s.ny));
            }
        }
        PhaseScope p(Phase::line_solve);
        if (s.nx < 1 || s.ny < 2) return; // no row of the window to solve
#pragma omp parallel num_threads(team)
        for (int k = 0; k < n; ++k) factorize_lines(*systems[k], s.nx, s.ny);
        if (n == 2 && threads < 2) {
            // One thread: the recurrences of the two systems side by side.
            for (int pass = 0; pass < s.npass; ++pass) {
                sweep_x_pair(*systems[0], *fluxes[0], *systems[1], *fluxes[1], s.nx, s.ny);
                sweep_y_pair(*systems[0], *fluxes[0], *systems[1], *fluxes[1], s.nx, s.ny);
            }
            return;
        }
#pragma omp parallel for schedule(static, 1) num_threads(std::max(1, std::min(threads, n)))
        for (int k = 0; k < n; ++k) sweep_lines(s, *systems[k], *fluxes[k]);
        return;
    }
    PhaseScope p(Phase::line_solve);
    BandQueue queues[2];
    for (int k = 0; k < n; ++k) {
        BandQueue& bq = queues[k];
        bq.sys = systems[k];
        bq.q = fluxes[k];
        bq.state = &s;
        bq.assemble = assemblers ? assemblers[k] : nullptr;
        bq.nx = s.nx;
        bq.ny = s.ny;
        bq.bands = band_count(s.nx);
        bq.total = bq.bands * std::max(s.npass, 0);
        bq.chunks = bq.assemble ? (s.ny + chunk_rows - 1) / chunk_rows : 0;
        bq.blocks = bq.assemble ? factor_blocks(s.nx) : 0;
        for (auto& r : bq.ready) r.store(0, std::memory_order_relaxed);
        bq.chunk_flags = systems[k]->chunk_flags.data();
        for (int c = 0; c < bq.chunks; ++c) bq.chunk_ready(c).store(0, std::memory_order_relaxed);
    }
    if (!assemblers) {
#pragma omp parallel num_threads(team)
        for (int k = 0; k < n; ++k) factorize_lines(*systems[k], s.nx, s.ny);
    }
#pragma omp parallel num_threads(threads)
    {
        int tid = 0, team = 1;
#ifdef _OPENMP
        tid = omp_get_thread_num();
        team = omp_get_num_threads();
#endif
        if (team <= n) {
            // Fewer threads than asked for: each solving thread does all the
            // work of its system itself, in the order it is needed.
            for (int k = tid; k < n; k += team) {
                if (assemblers) {
                    assemblers[k](s, 1, s.ny);
                    factor_x_rows(*systems[k], s.nx, 2, s.ny);
                    for (int b = 0; b < factor_blocks(s.nx); ++b) factor_y_block(*systems[k], s.nx, s.ny, b);
                }
                sweep_lines(s, *systems[k], *fluxes[k]);
            }
        } else if (tid < n) {
            sweep_lines_helped(s, queues[tid]);
        } else {
            help(queues, n);
        }
    }
}

} // namespace

void relax_lines(ModelState& s, MomentumSystem& sys, Field& q)
{
    MomentumSystem* systems[] = {&sys};
    Field* fluxes[] = {&q};
    relax_systems(s, 1, systems, fluxes, nullptr);
}

void assemble_and_relax_both(ModelState& s, RowAssembly assemble_x, RowAssembly assemble_y)
{
    MomentumSystem* systems[] = {&s.xsys, &s.ysys};
    Field* fluxes[] = {&s.qx, &s.qy};
    const RowAssembly assemblers[] = {assemble_x, assemble_y};
    relax_systems(s, 2, systems, fluxes, assemblers);
}

} // namespace vq
