// The line relaxation in bands of two colours (coloured_sweeps.hpp).
#include "hydro/coloured_sweeps.hpp"

#include <algorithm>
#include <cstddef>

#include "hydro/line_sweeps.hpp"
#include "state/parallel.hpp"

namespace vq {

namespace {

// One line of a sweep: its values at point k lie at k * step from each
// pointer, its pivots at k * pivot_step. The elimination leaves d_k in x_k,
// which the line itself never reads, and the substitution replaces it by
// the solution.
struct StridedLine {
    const float *sub, *sup, *rhs, *a, *q, *a2, *q2, *b;
    float *x;
    std::size_t step, pivot_step;
};

// The elimination and the back substitution of tridiagonal.hpp, the same
// operations in the same order, on N lines in step, points k0..k1:
//   d_k = (r_k - a_k q_k - a'_k q'_k) - (sub_k / p_{k-1}) d_{k-1}
//   x_k = (d_k - sup_k x_{k+1}) / p_k
template <int N> void solve_in_step(const StridedLine (&l)[N], int k0, int k1)
{
    float d[N];
    for (int n = 0; n < N; ++n) {
        const std::size_t o = static_cast<std::size_t>(k0) * l[n].step;
        d[n] = l[n].rhs[o] - l[n].a[o] * l[n].q[o] - l[n].a2[o] * l[n].q2[o];
        l[n].x[o] = d[n];
    }
    for (int k = k0 + 1; k <= k1; ++k)
        for (int n = 0; n < N; ++n) {
            const std::size_t o = static_cast<std::size_t>(k) * l[n].step;
            const float m = l[n].sub[o] / l[n].b[static_cast<std::size_t>(k - 1) * l[n].pivot_step];
            d[n] = (l[n].rhs[o] - l[n].a[o] * l[n].q[o] - l[n].a2[o] * l[n].q2[o]) - m * d[n];
            l[n].x[o] = d[n];
        }
    float x[N];
    for (int n = 0; n < N; ++n) {
        const std::size_t o = static_cast<std::size_t>(k1) * l[n].step;
        x[n] = l[n].x[o] / l[n].b[static_cast<std::size_t>(k1) * l[n].pivot_step];
        l[n].x[o] = x[n];
    }
    for (int k = k1 - 1; k >= k0; --k)
        for (int n = 0; n < N; ++n) {
            const std::size_t o = static_cast<std::size_t>(k) * l[n].step;
            x[n] = (l[n].x[o] - l[n].sup[o] * x[n]) / l[n].b[static_cast<std::size_t>(k) * l[n].pivot_step];
            l[n].x[o] = x[n];
        }
}

// Row j of an x sweep: points i = 1..nx, coupled to rows j-1 and j+1.
StridedLine x_line(MomentumSystem &m, Field &q, int j)
{
    return {.sub = m.apw.row(j),
            .sup = m.ape.row(j),
            .rhs = m.rhs.row(j),
            .a = m.aps.row(j),
            .q = q.row(j - 1),
            .a2 = m.apn.row(j),
            .q2 = q.row(j + 1),
            .b = m.bx.row(j),
            .x = q.row(j),
            .step = 1,
            .pivot_step = 1};
}

// Column i of a y sweep: points j = 2..ny, coupled to columns i-1 and i+1;
// its pivots lie column by column (line_sweeps.hpp).
StridedLine y_line(MomentumSystem &m, Field &q, int i, int ny)
{
    return {.sub = m.aps.data() + i,
            .sup = m.apn.data() + i,
            .rhs = m.rhs.data() + i,
            .a = m.apw.data() + i,
            .q = q.data() + i - 1,
            .a2 = m.ape.data() + i,
            .q2 = q.data() + i + 1,
            .b = m.by.data() + static_cast<std::size_t>(i) * (static_cast<std::size_t>(ny) + 2),
            .x = q.data() + i,
            .step = q.stride(),
            .pivot_step = 1};
}

// The lines of one sweep and the points along them.
struct Sweep {
    bool columns;    // a y sweep
    int first, last; // lines
    int k0, k1;      // points
    int bands() const { return (last - first + colour_band) / colour_band; }
    int band_first(int b) const { return first + b * colour_band; }
    int band_lines(int b) const { return std::min(colour_band, last - band_first(b) + 1); }
};

// N bands of one colour of a system, b, b+2, ..., in step, line by line;
// all of them colour_band lines long, or N = 1.
template <int N> void solve_bands(MomentumSystem &m, Field &q, const Sweep &w, int ny, int b)
{
    const int lines = w.band_lines(b);
    for (int c = 0; c < lines; ++c) {
        StridedLine l[N];
        for (int n = 0; n < N; ++n) {
            const int line = w.band_first(b + 2 * n) + c;
            l[n] = w.columns ? y_line(m, q, line, ny) : x_line(m, q, line);
        }
        solve_in_step(l, w.k0, w.k1);
    }
}

// Bands b, b+2, ... (count of them) of one system, in groups in step.
constexpr int most_in_step = 8;

void solve_band_run(MomentumSystem &m, Field &q, const Sweep &w, int ny, int b, int count)
{
    while (count > 0) {
        int g = std::min(count, most_in_step);
        const int last = b + 2 * (g - 1);
        if (g > 1 && last == w.bands() - 1 && w.band_lines(last) < colour_band) --g; // the short band alone
        if (g >= 8) {
            solve_bands<8>(m, q, w, ny, b);
            g = 8;
        } else if (g >= 4) {
            solve_bands<4>(m, q, w, ny, b);
            g = 4;
        } else if (g >= 2) {
            solve_bands<2>(m, q, w, ny, b);
            g = 2;
        } else {
            solve_bands<1>(m, q, w, ny, b);
            g = 1;
        }
        b += 2 * g;
        count -= g;
    }
}

// This thread's share of the bands of one colour of every system.
void solve_colour(int n, MomentumSystem *const *systems, Field *const *fluxes, const Sweep &w, int ny, int colour)
{
    int tid = 0, team = 1;
#ifdef _OPENMP
    tid = omp_get_thread_num();
    team = omp_get_num_threads();
#endif
    const int per_system = (w.bands() - colour + 1) / 2;
    const long items = static_cast<long>(n) * per_system;
    const int from = static_cast<int>(items * tid / team);
    const int to = static_cast<int>(items * (tid + 1) / team);
    for (int k = 0; k < n; ++k) {
        const int lo = std::max(from - k * per_system, 0);
        const int hi = std::min(to - k * per_system, per_system);
        if (lo < hi) solve_band_run(*systems[k], *fluxes[k], w, ny, colour + 2 * lo, hi - lo);
    }
}

} // namespace

void relax_coloured(const Grid &grid, int npass, int n, MomentumSystem *const *systems, Field *const *fluxes)
{
    const int nx = grid.nx, ny = grid.ny;
    if (nx < 1 || ny < 2) return; // no row of the window to solve
    const Sweep x_sweep{.columns = false, .first = 2, .last = ny, .k0 = 1, .k1 = nx};
    const Sweep y_sweep{.columns = true, .first = 1, .last = nx, .k0 = 2, .k1 = ny};
#pragma omp parallel num_threads(team_size(static_cast <long>(nx) * static_cast <long>(ny)))
    {
        for (int k = 0; k < n; ++k)
            factorize_lines(*systems[k], nx, ny);
        for (int pass = 0; pass < npass; ++pass)
            for (const Sweep *w : {&x_sweep, &y_sweep})
                for (int colour = 0; colour < 2; ++colour) {
                    solve_colour(n, systems, fluxes, *w, ny, colour);
#pragma omp barrier
                }
    }
}

} // namespace vq
