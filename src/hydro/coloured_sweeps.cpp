// The line relaxation in two colours (coloured_sweeps.hpp).
#include "hydro/coloured_sweeps.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "hydro/lane_lines.hpp"
#include "hydro/paired_columns.hpp"
#include "state/hand_over.hpp"
#include "state/parallel.hpp"

namespace vq {

namespace {

// The lines first..last of a sweep, points k0..k1 along them, in groups of
// every second line of a stretch of 32. Red group g starts at line
// first + 32 g; a black group of rows at the line after it, a black group of
// columns at the line before it (paired_columns.hpp), the lines before
// first + 1 left out.
struct Sweep {
    bool columns; // a y sweep
    int first, last, k0, k1;

    int lines(int colour) const
    {
        const int span = last - first - colour;
        return span < 0 ? 0 : span / 2 + 1;
    }
    int last_line(int colour) const { return first + colour + 2 * (lines(colour) - 1); }
    // The line of lane 0 of group g, a line of the sweep or not.
    int lane0(int colour, int g) const { return first + 2 * lane_count * g + (colour == 0 ? 0 : columns ? -1 : 1); }
    int groups(int colour) const
    {
        return lines(colour) == 0 ? 0 : (last_line(colour) - lane0(colour, 0)) / (2 * lane_count) + 1;
    }
    // Pairs of a red and a black group: a y sweep may end on a black group.
    int pairs() const { return std::max(groups(0), groups(1)); }
    LaneGroup group(int colour, int g) const
    {
        const int from = std::max(lane0(colour, g), first + colour);
        const int to = std::min(lane0(colour, g) + 2 * (lane_count - 1), last_line(colour));
        return {.first = from, .count = (to - from) / 2 + 1, .k0 = k0, .k1 = k1};
    }
    // Floats of a line in lane storage: points 0..k1.
    std::size_t line_floats() const { return (static_cast<std::size_t>(k1) + 1) * lane_count; }
};

// Work storage of a thread: three lines for the solve of a group (lane
// storage), and the pair storage of the y sweeps.
struct GroupWork {
    float *b, *d, *s;
    PairStorage pair;
};

// One group, its lines factorised on the way (tridiagonal.hpp): the pivots
// cost a gather and two operations a point, less than storing them for the
// next pass and reading them back, and they take no memory beyond three
// lines of work storage of the thread. The widest vector unit of the
// processor is chosen when the program starts; the result is the same on
// each. A full red group of a y sweep keeps its black partner's values
// (paired_columns.hpp); with paired set, a black group of a y sweep takes
// them, and those of its red neighbours, from there.
__attribute__((target_clones("avx512f", "avx2", "default"))) void
relax_group(const Sweep &w, MomentumSystem &m, Field &q, int colour, int g, const GroupWork &work, bool paired)
{
    const LaneGroup group = w.group(colour, g);
    if (!w.columns) {
        solve_group(FieldLines<Rows>{x_line_roles(m), q, group}, group, work.b, work.d, work.s);
        return;
    }
    const LineRoles roles = y_line_roles(m);
    if (colour == 0 && group.full()) {
        const PairedRed red{roles, q, group, work.pair, work.pair.last_lane[g % 2]};
        solve_group(red, group, work.b, work.d, work.s);
    } else if (paired) {
        const StashedBlack black{q, group, work.pair, work.d, work.pair.last_lane[(g + 1) % 2]};
        solve_group(black, group, work.b, work.d, work.s);
    } else {
        solve_group(FieldLines<Columns>{roles, q, group}, group, work.b, work.d, work.s);
    }
}

// How long a thread spins for the red group of its neighbour before it
// sleeps: several times a group's solve (some 0.2 ms on the full grid with
// all cores), so that it sleeps only when the neighbour has lost its core.
inline constexpr SpinTime neighbour_spin{1000};

// The red groups at the ends of the threads' runs, each marked with the
// number of the sweep that solved it (counted from 1 in a relaxation), and
// the place where a thread waits for its neighbour's.
struct RedMarks {
    int *const *marks; // one per pair, for each system
    Wakeup &wake;
    int sweep;

    void solved(int k, int g) const
    {
        std::atomic_ref<int>(marks[k][g]).store(sweep);
        wake.wake_all();
    }
    void wait(int k, int g) const
    {
        wait_until(wake, neighbour_spin, [&] { return std::atomic_ref<int>(marks[k][g]).load() >= sweep; });
    }
};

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
    const int per_system = w.pairs();
    const long items = static_cast<long>(n) * per_system;
    const long from = items * tid / team, to = items * (tid + 1) / team;
    for (int k = 0; k < n; ++k) {
        const long g0 = std::max(from - static_cast<long>(k) * per_system, 0L);
        const long g1 = std::min(to - static_cast<long>(k) * per_system, static_cast<long>(per_system));
        if (g0 < g1) each(k, static_cast<int>(g0), static_cast<int>(g1));
    }
}

// One sweep of every system, all threads. A black group needs the red
// groups beside it solved and must itself wait until they are: red g and
// g + 1 for black g of an x sweep, red g - 1 and g for black g of a y sweep.
// So in an x sweep each thread solves the red group of its next pair, then
// the black group of the pair before, while that black group's rows are
// still in the cache from the red one beside them; the last black group of
// its run waits for the neighbouring thread's first red group, which that
// thread solves first of all. In a y sweep a black group follows the red
// group of its own pair, from what that red group kept (paired_columns.hpp),
// and the first black group of a run waits for the neighbouring thread's
// last red group. A thread waits for its neighbour alone, once it has solved
// the rest of its runs (of both systems); only the end of the sweep waits for
// all threads, since the next sweep reads every line.
//
// With assemblers (an x sweep only), the rows of pair g, first + 32 g ..
// first + 32 g + 31 (from row 1 for the first pair, to the last row for the
// last), are assembled just before its red group; the black group of the
// pair before has its rows assembled by then.
void relax_sweep(const Sweep &w, int n, MomentumSystem *const *systems, Field *const *fluxes, const GroupWork &work,
                 const RowAssembly *const *assemblers, const RedMarks &marks)
{
    const auto group = [&](int k, int colour, int g, bool paired) {
        if (g < w.groups(colour)) relax_group(w, *systems[k], *fluxes[k], colour, g, work, paired);
    };
    const auto assemble = [&](int k, int g) {
        if (!assemblers) return;
        const int j0 = g == 0 ? 1 : w.lane0(0, g);
        const int j1 = g == w.pairs() - 1 ? w.last : w.lane0(0, g + 1) - 1;
        (*assemblers[k])(j0, j1);
    };
    // Black group g of a y sweep takes its values from red group g when that
    // one is full and kept them, and red group g - 1 kept its last lane.
    const auto pairs_with_red = [&](int g) { return g >= 1 && w.group(0, g).full(); };
    if (!w.columns) {
        for_own_runs(w, n, [&](int k, int g0, int g1) {
            assemble(k, g0);
            group(k, 0, g0, false);
            marks.solved(k, g0);
            for (int g = g0 + 1; g < g1; ++g) {
                assemble(k, g);
                group(k, 0, g, false);
                group(k, 1, g - 1, false);
            }
        });
        for_own_runs(w, n, [&](int k, int, int g1) {
            if (g1 < w.pairs()) marks.wait(k, g1);
            group(k, 1, g1 - 1, false);
        });
#pragma omp barrier
        return;
    }
    for_own_runs(w, n, [&](int k, int g0, int g1) {
        group(k, 0, g0, false);
        if (g0 == g1 - 1) marks.solved(k, g0);
        for (int g = g0 + 1; g < g1; ++g) {
            group(k, 0, g, false);
            if (g == g1 - 1) marks.solved(k, g);
            group(k, 1, g, pairs_with_red(g));
        }
    });
    for_own_runs(w, n, [&](int k, int g0, int) {
        if (g0 > 0) marks.wait(k, g0 - 1);
        group(k, 1, g0, false);
    });
#pragma omp barrier
}

} // namespace

void relax_coloured(const Grid &grid, int npass, int n, MomentumSystem *const *systems, Field *const *fluxes,
                    const RowAssembly *const *assemblers)
{
    const int nx = grid.nx, ny = grid.ny;
    if (nx < 1 || ny < 2 || npass < 1) { // no row of the window to solve
        for (int k = 0; assemblers && k < n; ++k)
            (*assemblers[k])(1, ny);
        return;
    }
    const Sweep x_sweep{.columns = false, .first = 2, .last = ny, .k0 = 1, .k1 = nx};
    const Sweep y_sweep{.columns = true, .first = 1, .last = nx, .k0 = 2, .k1 = ny};
    const int team = team_size(static_cast<long>(nx) * static_cast<long>(ny));
    // Work storage, sized on the first relaxation of a run: for each thread
    // three lines, and the pair storage of the y sweeps (six lines and two
    // lanes of a line). Each thread's storage starts on a cache line, so
    // that no load or store of a point of a line is split between two.
    const std::size_t lines = std::max(x_sweep.line_floats(), y_sweep.line_floats());
    const std::size_t lane = y_sweep.line_floats() / lane_count;
    const std::size_t cache_line = lane_count; // floats
    const std::size_t per_thread =
        ((3 + coefficient_count) * lines + 2 * lane + cache_line - 1) / cache_line * cache_line;
    std::vector<float> &storage = systems[0]->lane_work;
    storage.resize(static_cast<std::size_t>(team) * per_thread + cache_line);
    const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(storage.data()) / sizeof(float) % cache_line;
    float *const aligned = storage.data() + (cache_line - misalignment) % cache_line;
    const Sweep *const sweeps[] = {&x_sweep, &y_sweep};
    // The marks of the red groups, in the systems' hand-over flags (which
    // the default order uses for its chunks of rows), cleared for this
    // relaxation.
    const std::size_t pairs = static_cast<std::size_t>(std::max(x_sweep.pairs(), y_sweep.pairs()));
    int *marks[2] = {nullptr, nullptr};
    for (int k = 0; k < n; ++k) {
        std::vector<int> &flags = systems[k]->chunk_flags;
        if (flags.size() < pairs) flags.resize(pairs);
        std::fill(flags.begin(), flags.begin() + static_cast<std::ptrdiff_t>(pairs), 0);
        marks[k] = flags.data();
    }
    Wakeup wake;
#pragma omp parallel num_threads(team)
    {
        int tid = 0;
#ifdef _OPENMP
        tid = omp_get_thread_num();
#endif
        float *at = aligned + static_cast<std::size_t>(tid) * per_thread;
        const auto take = [&at](std::size_t floats) { return std::exchange(at, at + floats); };
        GroupWork work{};
        work.b = take(lines);
        work.d = take(lines);
        work.s = take(lines);
        for (float *&c : work.pair.coefficients)
            c = take(lines);
        for (float *&l : work.pair.last_lane)
            l = take(lane);
        for (int pass = 0; pass < npass; ++pass)
            for (int w = 0; w < 2; ++w)
                relax_sweep(*sweeps[w], n, systems, fluxes, work, pass == 0 && w == 0 ? assemblers : nullptr,
                            RedMarks{marks, wake, 2 * pass + w + 1});
    }
}

} // namespace vq
