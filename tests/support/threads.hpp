#pragma once
// Runs the model's parallel regions on a given number of threads, small
// grids included, for the lifetime of the object.
#ifdef _OPENMP
#include <omp.h>
#endif

#include "state/parallel.hpp"

namespace vq::testing {

class TeamOf {
  public:
    explicit TeamOf(int threads) : cells_(team_cells_per_thread())
    {
#ifdef _OPENMP
        threads_ = omp_get_max_threads();
        omp_set_num_threads(threads);
#else
        (void)threads;
#endif
        team_cells_per_thread() = 1;
    }
    ~TeamOf()
    {
        team_cells_per_thread() = cells_;
#ifdef _OPENMP
        omp_set_num_threads(threads_);
#endif
    }
    TeamOf(const TeamOf &) = delete;
    TeamOf &operator=(const TeamOf &) = delete;

  private:
    long cells_;
    int threads_ = 1;
};

} // namespace vq::testing
