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

void copy_iteration_start(const Grid &grid, Flow &flow)
{
#pragma omp parallel for schedule(dynamic, claimed_rows) num_threads(team_size(grid))
    for (int j = grid.jlo; j <= grid.jhi; ++j)
        for (int i = grid.ilo; i <= grid.ihi; ++i) {
            flow.etai(i, j) = flow.eta(i, j);
            flow.qxi(i, j) = flow.qx(i, j);
            flow.qyi(i, j) = flow.qy(i, j);
        }
}

// The next pass starts from the relaxed values and is compared against
// them: q <- qi + (q - qi) relax, and qi <- q, one sweep over the fields
// instead of a relaxation and a copy (the copy would read eta, qx and qy
// back from memory). With relax = 1 a pass still rounds each value to
// qi + (q - qi): the results depend on that rounding, so the pass runs
// whatever relax is. Column 1 keeps the surface the inflow gave it.
void relax_and_restart(const Grid &grid, const ModelConstants &constants, Flow &flow)
{
    const float relax = constants.relax;
#pragma omp parallel for schedule(dynamic, claimed_rows) num_threads(team_size(grid))
    for (int j = grid.jlo; j <= grid.jhi; ++j) {
        float *__restrict eta = flow.eta.row(j);
        float *__restrict etai = flow.etai.row(j);
        float *__restrict qx = flow.qx.row(j);
        float *__restrict qxi = flow.qxi.row(j);
        float *__restrict qy = flow.qy.row(j);
        float *__restrict qyi = flow.qyi.row(j);
        for (int i = grid.ilo; i < 2 && i <= grid.ihi; ++i)
            etai[i] = eta[i];
        for (int i = 2; i <= grid.ihi; ++i) {
            eta[i] = etai[i] + (eta[i] - etai[i]) * relax;
            etai[i] = eta[i];
        }
        for (int i = grid.ilo; i <= grid.ihi; ++i) {
            qx[i] = qxi[i] + (qx[i] - qxi[i]) * relax;
            qxi[i] = qx[i];
            qy[i] = qyi[i] + (qy[i] - qyi[i]) * relax;
            qyi[i] = qy[i];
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
bool converged(const Grid &grid, const ModelConstants &constants, const Flow &flow)
{
    bool changed = false;
#pragma omp parallel for schedule(dynamic, claimed_rows) reduction(|| : changed) num_threads(team_size(grid))
    for (int j = grid.jlo; j <= grid.jhi; ++j)
        if (!changed && row_changed(grid, constants, flow, j)) changed = true;
    return !changed;
}

int inner_iteration(const Grid &grid, const ModelConstants &constants, const Clock &clock, const SchemeOptions &scheme,
                    const Bed &bed, const IncidentWave &incident, Flow &flow, FaceFlow &faces, MomentumTerms &x,
                    MomentumTerms &y)
{
    const MomentumInputs momentum_inputs{grid, constants, clock, scheme, bed, incident, flow, faces, x, y};
    for (int iter = 1;; ++iter) {
        if (phase_times) ++phase_times->passes;
        if (iter == 1) {
            PhaseScope p(Phase::iteration);
            copy_iteration_start(grid, flow);
        }
        momentum(momentum_inputs, {x.system, flow.qx}, {y.system, flow.qy});
        {
            PhaseScope p(Phase::continuity);
            continuity(grid, constants, clock, scheme, bed, incident, flow, faces, x, y);
        }
        stop_if_asked();
        if (iter >= max_inner_passes) return iter; // the last pass is accepted as it is
        PhaseScope p(Phase::iteration);
        if (converged(grid, constants, flow)) return iter;
        relax_and_restart(grid, constants, flow);
    }
}

} // namespace vq
