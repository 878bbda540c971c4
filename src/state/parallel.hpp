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
// The thread count follows OMP_NUM_THREADS. A grid too small to pay for
// waking the threads runs on the calling thread alone. Built without OpenMP
// the pragmas are ignored and everything runs serially, with the same results.
#ifdef _OPENMP
#include <omp.h>
#endif

#include "state/model_state.hpp"

namespace vq {

// Grids of fewer cells than this run their loops on one thread.
inline constexpr long parallel_min_cells = 16384;

inline bool parallel_grid(const ModelState& s)
{
    return static_cast<long>(s.nx) * static_cast<long>(s.ny) >= parallel_min_cells;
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

} // namespace vq
