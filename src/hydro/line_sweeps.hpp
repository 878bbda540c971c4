#pragma once
// The sweeps of the line relaxation of a momentum system: the factorisation
// of its x and y lines, and the x and y sweeps, each over N systems in step
// (see tridiagonal.hpp).
//
// Row (i, j) of a system couples q(i, j) to its four neighbours:
//   apw q(i-1,j) + aps q(i,j-1) + apc q(i,j) + ape q(i+1,j) + apn q(i,j+1) = rhs.
// An x sweep solves the line of every row j = 2..ny (points i = 1..nx) with
// the rows j-1 and j+1 held at their latest values; a y sweep then solves the
// line of every column i = 1..nx (points j = 2..ny) with the columns i-1 and
// i+1 held likewise.
#include <cstddef>
#include <utility>

#include "hydro/line_bands.hpp"
#include "hydro/tridiagonal.hpp"
#include "state/model_state.hpp"

namespace vq {

// Pivots of the x lines of rows j0..j1 into bx, laid out like the fields.
void factor_x_rows(MomentumSystem &sys, int nx, int j0, int j1);

// Pivots of the y lines into by, column by column (j fastest) so that the y
// sweep streams them; a block of factor_block columns marches up the rows,
// reading each row contiguously.
inline constexpr int factor_block = 64;
inline int factor_blocks(int nx)
{
    return (nx + factor_block - 1) / factor_block;
}
void factor_y_block(MomentumSystem &sys, int nx, int ny, int blk);

// Both, for all lines, shared among the threads of the enclosing parallel
// region (all on the calling thread outside one).
void factorize_lines(MomentumSystem &sys, int nx, int ny);

// The x sweep of N systems, rows taken in order: the row below has already
// been replaced in this sweep, the row above still holds the previous values.
// wait_for_row(j) returns once row j of the systems may be solved.
template <int N, class WaitForRow>
void sweep_x(MomentumSystem *const (&sys)[N], Field *const (&q)[N], int nx, int ny, WaitForRow &&wait_for_row)
{
    for (int j = 2; j <= ny; ++j) {
        wait_for_row(j);
        TridiagonalLine line[N];
        float *x[N];
        for (int n = 0; n < N; ++n) {
            MomentumSystem &m = *sys[n];
            line[n] = {.sub = m.apw.row(j),
                       .sup = m.ape.row(j),
                       .b = m.bx.row(j),
                       .rhs = m.rhs.row(j),
                       .a = m.aps.row(j),
                       .q = q[n]->row(j - 1),
                       .a2 = m.apn.row(j),
                       .q2 = q[n]->row(j + 1),
                       .d = m.line.data()};
            x[n] = q[n]->row(j);
        }
        eliminate(line, 1, nx);
        substitute(
            line, 1, nx, [&](int n, int i, float v) { x[n][i] = v; }, [](int) {});
    }
}

template <int N> void sweep_x(MomentumSystem *const (&sys)[N], Field *const (&q)[N], int nx, int ny)
{
    sweep_x(sys, q, nx, ny, [](int) {});
}

// The y sweep of one system, band by band: prev holds the solution of the
// column west of the next one to solve (at first column 0 as it stands), cur
// and d are scratch lines.
struct ColumnLines {
    MomentumSystem *sys = nullptr;
    Field *q = nullptr;
    float *prev = nullptr;
    float *cur = nullptr;
    float *d = nullptr;

    void start(MomentumSystem &system, Field &flux, int ny)
    {
        sys = &system;
        q = &flux;
        const std::size_t len = band_column_length(ny);
        prev = system.line.data();
        cur = prev + len;
        d = cur + len;
        for (int j = 2; j <= ny; ++j)
            prev[j] = flux(0, j);
    }
};

// Solves the columns of one band of N systems in step, column after column;
// slot[n] holds the band of system n as prepare_band left it. next[n] is the
// copy of the next band of system n to make meanwhile: column c copies field
// c % band_fields of the system c / band_fields.
template <int N>
void solve_band(ColumnLines (&cl)[N], const float *const (&slot)[N], const ShadowCopy (&next)[N], int band, int nx,
                int ny)
{
    const int i0 = band_first_column(band);
    const int width = band_width(band, nx);
    const std::size_t len = band_column_length(ny);
    const std::size_t part = band_part(ny);
    const std::size_t st = cl[0].q->stride();
    for (int c = 0; c < width; ++c) {
        const int i = i0 + c;
        TridiagonalLine line[N];
        float *x[N];
        float *qi[N];
        for (int n = 0; n < N; ++n) {
            // The parts of the slot: rhs, apw, ape, aps, apn, q east.
            const float *p = slot[n] + static_cast<std::size_t>(c) * len;
            line[n] = {.sub = p + 3 * part,
                       .sup = p + 4 * part,
                       .b = cl[n].sys->by.data() + static_cast<std::size_t>(i) * len,
                       .rhs = p,
                       .a = p + part,
                       .q = cl[n].prev,
                       .a2 = p + 2 * part,
                       .q2 = p + 5 * part,
                       .d = cl[n].d};
            x[n] = cl[n].cur;
            qi[n] = cl[n].q->data() + i;
        }
        eliminate(line, 2, ny);
        const auto store = [&](int n, int j, float v) {
            x[n][j] = v;
            qi[n][static_cast<std::size_t>(j) * st] = v;
        };
        const ShadowCopy *shadow = c < N * band_fields ? &next[c / band_fields] : nullptr;
        if (shadow && shadow->n) {
            const int k = c % band_fields;
            for (int j = ny; j > ny - ShadowCopy::ahead && j >= 2; --j)
                shadow->ask(k, j);
            substitute(line, 2, ny, store, [&](int j) {
                if (j - ShadowCopy::ahead >= 2) shadow->ask(k, j - ShadowCopy::ahead);
                shadow->row(k, j);
            });
        } else {
            substitute(line, 2, ny, store, [](int) {});
        }
        for (int n = 0; n < N; ++n)
            std::swap(cl[n].prev, cl[n].cur);
    }
}

// The y sweep of N systems, band by band in step, every band copied by the
// calling thread in the shadow of the band before it.
template <int N> void sweep_y(MomentumSystem *const (&sys)[N], Field *const (&q)[N], int nx, int ny)
{
    ColumnLines cl[N];
    for (int n = 0; n < N; ++n) {
        cl[n].start(*sys[n], *q[n], ny);
        prepare_band(*sys[n], *q[n], 0, nx, ny, sys[n]->band.data());
    }
    const std::size_t size = band_size(ny);
    for (int band = 0; band < band_count(nx); ++band) {
        const float *slot[N];
        ShadowCopy next[N];
        for (int n = 0; n < N; ++n) {
            float *storage = sys[n]->band.data();
            slot[n] = storage + static_cast<std::size_t>(band % 2) * size;
            next[n] = shadow_copy(*sys[n], *q[n], band + 1, nx, ny,
                                  storage + static_cast<std::size_t>((band + 1) % 2) * size);
        }
        solve_band(cl, slot, next, band, nx, ny);
    }
}

// npass passes of an x sweep and a y sweep of N factorised systems.
template <int N> void sweep_lines(int npass, MomentumSystem *const (&sys)[N], Field *const (&q)[N], int nx, int ny)
{
    if (nx < 1 || ny < 2) return; // no row of the window to solve
    for (int pass = 0; pass < npass; ++pass) {
        sweep_x(sys, q, nx, ny);
        sweep_y(sys, q, nx, ny);
    }
}

} // namespace vq
