// The line relaxation in two colours (coloured_sweeps.hpp).
#include "hydro/coloured_sweeps.hpp"

#include <algorithm>
#include <cstddef>

#include "hydro/lane_lines.hpp"
#include "state/parallel.hpp"

namespace vq {

namespace {

// The lines first..last of a sweep, points k0..k1 along them, in groups:
// group g of colour c holds lines first + c + 2 (16 g + l), l = 0..15.
struct Sweep {
    bool columns; // a y sweep
    int first, last, k0, k1;

    int lines(int colour) const
    {
        const int span = last - first - colour;
        return span < 0 ? 0 : span / 2 + 1;
    }
    int groups(int colour) const { return (lines(colour) + lane_count - 1) / lane_count; }
    LaneGroup group(int colour, int g) const
    {
        return {.first = first + colour + 2 * lane_count * g,
                .count = std::min(lane_count, lines(colour) - lane_count * g),
                .k0 = k0,
                .k1 = k1};
    }
    // Floats of a line in lane storage: points 0..k1.
    std::size_t line_floats() const { return (static_cast<std::size_t>(k1) + 1) * lane_count; }
};

// One group, its lines factorised on the way (tridiagonal.hpp): the pivots
// cost a gather and two operations a point, less than storing them for the
// next pass and reading them back, and they take no memory beyond three
// lines of work storage of the thread. The widest vector unit of the
// processor is chosen when the program starts; the result is the same on
// each.
__attribute__((target_clones("avx512f", "avx2", "default"))) void relax_group(const Sweep &w, MomentumSystem &m,
                                                                              Field &q, int colour, int g, float *work)
{
    const LaneGroup group = w.group(colour, g);
    float *d = work;
    float *s = work + w.line_floats();
    float *b = work + 2 * w.line_floats();
    if (w.columns)
        solve_group<Columns>(y_line_roles(m), q, group, b, d, s);
    else
        solve_group<Rows>(x_line_roles(m), q, group, b, d, s);
}

// The runs of groups of every system that are this thread's: its share of
// the pairs (red g, black g), a contiguous run of them, systems one after the
// other. each(k, g0, g1) for the pairs g0..g1-1 of system k.
template <class Each> void for_own_runs(const Sweep &w, int n, Each &&each)
{
    int tid = 0, team = 1;
#ifdef _OPENMP
    tid = omp_get_thread_num();
    team = omp_get_num_threads();
#endif
    const int per_system = w.groups(0);
    const long items = static_cast<long>(n) * per_system;
    const long from = items * tid / team, to = items * (tid + 1) / team;
    for (int k = 0; k < n; ++k) {
        const long g0 = std::max(from - static_cast<long>(k) * per_system, 0L);
        const long g1 = std::min(to - static_cast<long>(k) * per_system, static_cast<long>(per_system));
        if (g0 < g1) each(k, static_cast<int>(g0), static_cast<int>(g1));
    }
}

// One sweep of every system, all threads. A black group needs the red
// groups beside it solved (red g and g+1 for black g) and must itself wait
// until they are: so each thread solves the red group of its next pair, then
// the black group of the pair before, while that black group's columns are
// still in the cache from the red one beside them; the last black group of
// its run waits for the neighbouring thread's first red group, after a
// barrier.
void relax_sweep(const Sweep &w, int n, MomentumSystem *const *systems, Field *const *fluxes, float *work)
{
    const auto group = [&](int k, int colour, int g) {
        if (g < w.groups(colour)) relax_group(w, *systems[k], *fluxes[k], colour, g, work);
    };
    for_own_runs(w, n, [&](int k, int g0, int g1) {
        group(k, 0, g0);
        for (int g = g0 + 1; g < g1; ++g) {
            group(k, 0, g);
            group(k, 1, g - 1);
        }
    });
#pragma omp barrier
    for_own_runs(w, n, [&](int k, int, int g1) { group(k, 1, g1 - 1); });
#pragma omp barrier
}

} // namespace

void relax_coloured(const Grid &grid, int npass, int n, MomentumSystem *const *systems, Field *const *fluxes)
{
    const int nx = grid.nx, ny = grid.ny;
    if (nx < 1 || ny < 2 || npass < 1) return; // no row of the window to solve
    const Sweep x_sweep{.columns = false, .first = 2, .last = ny, .k0 = 1, .k1 = nx};
    const Sweep y_sweep{.columns = true, .first = 1, .last = nx, .k0 = 2, .k1 = ny};
    const int team = team_size(static_cast<long>(nx) * static_cast<long>(ny));
    // Work storage, sized on the first relaxation of a run: three lines for
    // each thread.
    const std::size_t per_thread = 3 * std::max(x_sweep.line_floats(), y_sweep.line_floats());
    systems[0]->lane_work.resize(static_cast<std::size_t>(team) * per_thread);
    const Sweep *const sweeps[] = {&x_sweep, &y_sweep};
#pragma omp parallel num_threads(team)
    {
        int tid = 0;
#ifdef _OPENMP
        tid = omp_get_thread_num();
#endif
        float *work = systems[0]->lane_work.data() + static_cast<std::size_t>(tid) * per_thread;
        for (int pass = 0; pass < npass; ++pass)
            for (int w = 0; w < 2; ++w)
                relax_sweep(*sweeps[w], n, systems, fluxes, work);
    }
}

} // namespace vq
