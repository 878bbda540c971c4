#pragma once
// Threads for the loops over the grid.
//
// The per-cell loops of the model run over rows j, shared among the threads
// of an OpenMP team in fixed blocks (schedule(static)); every cell's formula
// is evaluated by one thread exactly as it is written, so the results do not
// depend on the number of threads. Reductions (the smallest time step, the
// convergence test) are formed so that their result does not depend on the
// order in which the rows are visited.
//
// The loops of the inner iteration's control, run at every pass, let each
// thread claim claimed_rows rows at a time instead (schedule(dynamic)): where
// other processes take some of the cores, a thread that shares its core with
// one of them would otherwise hold up the whole team with its fixed block,
// while the others wait at the barrier. They stream their rows once, so no
// cache is lost by it; the loops of continuity, which read the rows the loop
// before wrote, keep their fixed blocks (claimed, they took some 10 % longer
// on an idle machine). No loop whose rows must fall to the same thread as in
// the loop before may claim them.
//
// The thread count follows OMP_NUM_THREADS, fewer on small grids. Built without OpenMP
// the pragmas are ignored and everything runs serially, with the same results.
#ifdef _OPENMP
#include <omp.h>
#endif

#include "state/model_state.hpp"

namespace vq {

// A team has at most one thread for every cells_per_thread cells of the
// grid, so that small grids do not pay for waking threads they cannot keep
// busy; a grid of fewer than twice as many cells runs on one thread.
inline constexpr long cells_per_thread = 8192;

// Rows a thread claims at a time in the loops that claim them.
inline constexpr int claimed_rows = 4;

// The cells per thread in force: cells_per_thread, unless a test lowers it
// to run a small grid on several threads.
inline long &team_cells_per_thread()
{
    static long cells = cells_per_thread;
    return cells;
}

// Threads available to a parallel region started here (1 without OpenMP).
inline int available_threads()
{
#ifdef _OPENMP
    return omp_get_max_threads();
#else
    return 1;
#endif
}

// The threads for a parallel region over a grid of that many cells.
inline int team_size(long cells)
{
    const long most = cells / team_cells_per_thread();
    const int available = available_threads();
    return most < 1 ? 1 : most < available ? static_cast<int>(most) : available;
}

inline int team_size(const Grid &grid)
{
    return team_size(static_cast<long>(grid.nx) * static_cast<long>(grid.ny));
}

inline int team_size(const ModelState &s)
{
    return team_size(s.grid);
}

} // namespace vq
