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
    for (int j = s.jlo; j <= s.jhi; ++j)
        for (int i = s.ilo; i <= s.ihi; ++i) {
            s.etai(i, j) = s.eta(i, j);
            s.qxi(i, j) = s.qx(i, j);
            s.qyi(i, j) = s.qy(i, j);
        }
}

// With relax = 1 a pass still rounds each value to qi + (q - qi): the
// results depend on that rounding, so the pass runs whatever relax is.
// Column 1 keeps the surface the inflow gave it.
void relax_pass(ModelState &s)
{
#pragma omp parallel for schedule(static) num_threads(team_size(s))
    for (int j = s.jlo; j <= s.jhi; ++j) {
        for (int i = 2; i <= s.ihi; ++i)
            s.eta(i, j) = s.etai(i, j) + (s.eta(i, j) - s.etai(i, j)) * s.relax;
        for (int i = s.ilo; i <= s.ihi; ++i) {
            s.qx(i, j) = s.qxi(i, j) + (s.qx(i, j) - s.qxi(i, j)) * s.relax;
            s.qy(i, j) = s.qyi(i, j) + (s.qy(i, j) - s.qyi(i, j)) * s.relax;
        }
    }
}

// True if some flux or surface of row j changed beyond its tolerance.
bool row_changed(const ModelState &s, int j)
{
    const float *__restrict qx = s.qx.row(j);
    const float *__restrict qxi = s.qxi.row(j);
    const float *__restrict qy = s.qy.row(j);
    const float *__restrict qyi = s.qyi.row(j);
    const float *__restrict eta = s.eta.row(j);
    const float *__restrict etai = s.etai.row(j);
    for (int i = s.ilo; i <= s.ihi; ++i)
        if (std::fabs(qx[i] - qxi[i]) > s.tolq || std::fabs(qy[i] - qyi[i]) > s.tolq ||
            std::fabs(eta[i] - etai[i]) > s.tole)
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
    for (int j = s.jlo; j <= s.jhi; ++j)
        if (!changed && row_changed(s, j)) changed = true;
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
