#include "hydro/momentum.hpp"

#include <algorithm>

#include "hydro/line_solver.hpp"
#include "hydro/x_momentum.hpp"
#include "hydro/y_momentum.hpp"
#include "run/phase_clock.hpp"
#include "state/parallel.hpp"

namespace vq {

void momentum(ModelState& s)
{
    const bool parallel = parallel_grid(s);
    {
        PhaseScope p(Phase::assembly);
#pragma omp parallel if (parallel)
        {
            assemble_x_momentum(s);
            assemble_y_momentum(s);
        }
    }
    PhaseScope p(Phase::line_solve);
    if (s.nx < 1 || s.ny < 2) return;
#pragma omp parallel if (parallel)
    {
        factorize_lines(s.xsys, s.nx, s.ny);
        factorize_lines(s.ysys, s.nx, s.ny);
    }
    // The sequential recurrences: one thread per direction.
#pragma omp parallel sections num_threads(std::min(2, available_threads())) if (parallel)
    {
#pragma omp section
        sweep_lines(s, s.xsys, s.qx);
#pragma omp section
        sweep_lines(s, s.ysys, s.qy);
    }
}

} // namespace vq
