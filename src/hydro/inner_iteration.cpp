// The inner iteration of a time step (inner_iteration.hpp): momentum and
// continuity repeated from the latest fluxes and surface until a pass moves
// nothing beyond the tolerances.
#include "hydro/inner_iteration.hpp"

#include <cmath>

#include "hydro/continuity.hpp"
#include "hydro/momentum.hpp"
#include "io/interruption.hpp"
#include "io/phase_clock.hpp"
#include "state/parallel.hpp"

namespace vq {

namespace {

void copy_iteration_start(ModelState &s)
{
#pragma omp parallel for schedule(static) num_threads(team_size(s))
    for (int j = s.grid.jlo; j <= s.grid.jhi; ++j)
        for (int i = s.grid.ilo; i <= s.grid.ihi; ++i) {
            s.flow.etai(i, j) = s.flow.eta(i, j);
            s.flow.qxi(i, j) = s.flow.qx(i, j);
            s.flow.qyi(i, j) = s.flow.qy(i, j);
        }
}

// With relax = 1 a pass still rounds each value to qi + (q - qi): the
// results depend on that rounding, so the pass runs whatever relax is.
// Column 1 keeps the surface the inflow gave it.
void relax_pass(ModelState &s)
{
#pragma omp parallel for schedule(static) num_threads(team_size(s))
    for (int j = s.grid.jlo; j <= s.grid.jhi; ++j) {
        for (int i = 2; i <= s.grid.ihi; ++i)
            s.flow.eta(i, j) = s.flow.etai(i, j) + (s.flow.eta(i, j) - s.flow.etai(i, j)) * s.constants.relax;
        for (int i = s.grid.ilo; i <= s.grid.ihi; ++i) {
            s.flow.qx(i, j) = s.flow.qxi(i, j) + (s.flow.qx(i, j) - s.flow.qxi(i, j)) * s.constants.relax;
            s.flow.qy(i, j) = s.flow.qyi(i, j) + (s.flow.qy(i, j) - s.flow.qyi(i, j)) * s.constants.relax;
        }
    }
}

// True if some flux or surface of row j changed beyond its tolerance.
bool row_changed(const Grid &grid, const ModelConstants &constants, const Flow &flow, int j)
{
    const float *__restrict qx = flow.qx.row(j);
    const float *__restrict qxi = flow.qxi.row(j);
    const float *__restrict qy = flow.qy.row(j);
    const float *__restrict qyi = flow.qyi.row(j);
    const float *__restrict eta = flow.eta.row(j);
    const float *__restrict etai = flow.etai.row(j);
    for (int i = grid.ilo; i <= grid.ihi; ++i)
        if (std::fabs(qx[i] - qxi[i]) > constants.tolq || std::fabs(qy[i] - qyi[i]) > constants.tolq ||
            std::fabs(eta[i] - etai[i]) > constants.tole)
            return true;
    return false;
}

} // namespace

// The rows are tested on all threads, each thread stopping at the first
// change in its own rows.
bool converged(const ModelState &s)
{
    bool changed = false;
#pragma omp parallel for schedule(static) reduction(|| : changed) num_threads(team_size(s))
    for (int j = s.grid.jlo; j <= s.grid.jhi; ++j)
        if (!changed && row_changed(s.grid, s.constants, s.flow, j)) changed = true;
    return !changed;
}

int inner_iteration(ModelState &s)
{
    for (int iter = 1;; ++iter) {
        if (phase_times) ++phase_times->passes;
        {
            PhaseScope p(Phase::iteration);
            copy_iteration_start(s);
        }
        momentum(s);
        {
            PhaseScope p(Phase::continuity);
            continuity(s);
        }
        stop_if_asked();
        if (iter >= max_inner_passes) return iter; // the last pass is accepted as it is
        PhaseScope p(Phase::iteration);
        if (converged(s)) return iter;
        relax_pass(s);
    }
}

} // namespace vq
