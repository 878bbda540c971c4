#include "run/time_loop.hpp"

#include <cmath>
#include <cstdio>
#include <memory>
#include <xmmintrin.h>

#include "hydro/eddy_viscosity.hpp"
#include "hydro/inner_iteration.hpp"
#include "hydro/momentum_coefficients.hpp"
#include "hydro/non_hydrostatic.hpp"
#include "hydro/total_depth_and_fronts.hpp"
#include "io/console.hpp"
#include "io/errors.hpp"
#include "io/interruption.hpp"
#include "io/number_text.hpp"
#include "io/phase_clock.hpp"
#include "io/warning.hpp"
#include "run/checkpoint.hpp"
#include "run/inflow.hpp"
#include "run/progress_bar.hpp"
#include "run/run_warnings.hpp"
#include "run/snapshot.hpp"
#include "run/start_up.hpp"
#include "sediment/sediment_step.hpp"
#include "state/parallel.hpp"

namespace vq {

void set_floating_point_mode()
{
    // FTZ (bit 15) and DAZ (bit 6) of the SSE control register. The register
    // belongs to each thread: set it in every thread of the team too, so
    // that all the model's arithmetic runs in the same mode.
    _mm_setcsr(_mm_getcsr() | 0x8040u);
#pragma omp parallel
    _mm_setcsr(_mm_getcsr() | 0x8040u);
}

bool advance_clock(ModelState &s)
{
    const float next = s.clock.time + s.clock.dt;
    if (next == s.clock.time) return false;
    s.clock.time = next;
    return true;
}

void save_previous_level(ModelState &s)
{
    Flow &f = s.flow;
#pragma omp parallel for schedule(static) num_threads(team_size(s))
    for (int j = s.grid.jlo; j <= s.grid.jhi; ++j) {
        // five rows of five fields, which the compiler cannot know apart
        const float *__restrict qx = f.qx.row(j), *__restrict qy = f.qy.row(j), *__restrict eta = f.eta.row(j);
        const float *__restrict u = f.u.row(j), *__restrict v = f.v.row(j);
        float *__restrict qxo = f.qxo.row(j), *__restrict qyo = f.qyo.row(j), *__restrict etao = f.etao.row(j);
        float *__restrict uo = f.uo.row(j), *__restrict vo = f.vo.row(j);
#pragma omp simd
        for (int i = s.grid.ilo; i <= s.grid.ihi; ++i) {
            qxo[i] = qx[i];
            qyo[i] = qy[i];
            etao[i] = eta[i];
            uo[i] = u[i];
            vo[i] = v[i];
        }
    }
}

namespace {

// A cheap test of a whole row: the sum is finite only if every term is. The
// bed is part of the solution too: the sediment model moves it.
// Its terms are zeros and NaNs, so the sum is the same in any order, and
// the vector lanes take their share of the row each.
bool row_finite(const ModelState &s, int j)
{
    const float *__restrict eta = s.flow.eta.row(j), *__restrict qx = s.flow.qx.row(j);
    const float *__restrict qy = s.flow.qy.row(j), *__restrict dep = s.bed.dep.row(j);
    float sum = 0.0f;
#pragma omp simd reduction(+ : sum)
    for (int i = s.grid.ilo; i <= s.grid.ihi; ++i)
        sum += eta[i] * 0.0f + qx[i] * 0.0f + qy[i] * 0.0f + dep[i] * 0.0f;
    return sum == 0.0f;
}

} // namespace

bool first_non_finite(const ModelState &s, int &ci, int &cj, const char *&field)
{
    // The first row with a value that is not finite (the smallest j, found on
    // all threads), then its first cell in order.
    int first = s.grid.jhi + 1;
#pragma omp parallel for schedule(static) reduction(min : first) num_threads(team_size(s))
    for (int j = s.grid.jlo; j <= s.grid.jhi; ++j)
        if (j < first && !row_finite(s, j)) first = j;
    for (int j = first; j <= s.grid.jhi; ++j) {
        if (row_finite(s, j)) continue;
        for (int i = s.grid.ilo; i <= s.grid.ihi; ++i) {
            const struct {
                const char *name;
                float v;
            } vals[] = {
                {"eta", s.flow.eta(i, j)}, {"qx", s.flow.qx(i, j)}, {"qy", s.flow.qy(i, j)}, {"dep", s.bed.dep(i, j)}};
            for (const auto &v : vals)
                if (!std::isfinite(v.v)) {
                    ci = i;
                    cj = j;
                    field = v.name;
                    return true;
                }
        }
    }
    return false;
}

void time_step(ModelState &s, Schedule &sch)
{
    const float before = s.clock.time;
    if (!advance_clock(s))
        throw RunFailure("the time step dt = " + float_text(s.clock.dt) + " s no longer advances the clock at time = " +
                         float_text(s.clock.time) + " s (single precision); the run is stopped");
    if (phase_times) ++phase_times->steps;
    if (sch.rising) raise_surface(s.grid, s.clock, s.bed, s.flow, *sch.rising, before);
    {
        PhaseScope p(Phase::fronts);
        total_depth_and_fronts(s.grid, s.constants, s.clock, s.bed, s.flow, s.fronts);
    }
    {
        PhaseScope p(Phase::step_terms);
        per_step_terms(s.grid, s.constants, s.scheme, s.control, s.fronts, s.clock, s.bed, s.flow, s.faces, s.x, s.y);
    }
    {
        PhaseScope p(Phase::eddy_viscosity);
        eddy_viscosity(s.grid, s.flow, s.faces, s.eddy, s.x, s.y);
    }
    {
        PhaseScope p(Phase::inflow);
        if (s.clock.time > sch.tprint) {
            ConsoleLine()
                .text(" time1=")
                .real(s.clock.time)
                .text(" dt=")
                .real(s.clock.dt)
                .text(" u(m/s)=")
                .real(s.flow.u.value_or_zero(progress_column, s.grid.jhi / 2))
                .print();
            sch.tprint = sch.tprint + s.control.dtout;
        }
        if (sch.inflow)
            inflow_boundary(s, *sch.inflow);
        else
            inflow_boundary(s);
        if (s.scheme.absorbing_inflow) incident_wave(s, sch.inflow);
    }
    inner_iteration(s.grid, s.constants, s.clock, s.scheme, s.bed, s.inflow.incident, s.flow, s.faces, s.x, s.y);
    if (s.scheme.non_hydrostatic) {
        PhaseScope p(Phase::continuity);
        non_hydrostatic_correction(s.grid, s.constants, s.clock, s.scheme, s.bed, s.flow, s.faces, s.nh);
    }
    if (sch.sediment) {
        PhaseScope p(Phase::sediment);
        sediment_step(s.grid, s.constants, s.clock, s.bed, s.flow, s.sed);
    }
    {
        PhaseScope p(Phase::save);
        save_previous_level(s);
        int ci = 0, cj = 0;
        const char *field = "";
        if (first_non_finite(s, ci, cj, field))
            throw RunFailure("the solution is no longer finite at time = " + float_text(s.clock.time) + " s: " + field +
                             "(" + std::to_string(ci) + ", " + std::to_string(cj) +
                             ") is not a finite number; the run is stopped");
    }
    if (sch.observer) sch.observer->stepped(run_view(s));
    sch.completed = s.clock.time;
    if (s.clock.time > sch.tsnap) {
        sch.nsnap = sch.nsnap + 1;
        {
            PhaseScope p(Phase::snapshot);
            write_snapshot(s, sch.nsnap);
        }
        if (sch.observer) sch.observer->snapshot_written(run_view(s), sch.nsnap);
        sch.tsnap = sch.tsnap + s.control.dtout;
    }
}

namespace {

// A checkpoint is the run's insurance, not one of its results: one that
// cannot be written (a full disk) is warned of, and the run goes on. One
// still on its way to the disk is waited for first, and at a stop.
bool settled(CheckpointWriter &writer)
{
    try {
        writer.settle();
        return true;
    } catch (const OutputError &e) {
        warning(std::string(e.what()) + "; the run goes on without this checkpoint");
        return false;
    }
}

bool checkpoint(CheckpointWriter &writer, ModelState &s, Schedule &sch, bool wait = false)
{
    settled(writer);
    try {
        writer.write(s, sch, sch.observer);
    } catch (const OutputError &e) {
        warning(std::string(e.what()) + "; the run goes on without this checkpoint");
        return false;
    }
    return !wait || settled(writer);
}

// The stop a signal asked for, taken between two steps: with checkpoints,
// after a checkpoint of the step just ended.
void stop_between_steps(ModelState &s, Schedule &sch, CheckpointWriter *writer)
{
    if (stop_signal() == 0) return;
    if (writer && checkpoint(*writer, s, sch, true)) {
        std::fflush(stdout);
        std::fprintf(stderr,
                     "vornaquell: checkpoint at simulated time %.9g s written to %s; continue with --restart %s\n",
                     static_cast<double>(s.clock.time), writer->file().c_str(), writer->file().c_str());
    }
    throw Interrupted(stop_signal());
}

} // namespace

void run_simulation(ModelState &s, RunObserver *observer, InflowRecord *inflow, const RunFiles *files,
                    const InitialGrids *initial, const Checkpointing *checkpoints)
{
    const StateReader *resume = checkpoints ? checkpoints->resume : nullptr;
    // A continued run reads its input as the first one did, quietly: what
    // that printed and warned of is not repeated.
    mute_console(resume != nullptr);
    quiet_warnings(resume != nullptr);
    RisingSurface rising;
    start_up(s, inflow, files, initial, &rising);
    mute_console(false);
    quiet_warnings(false);
    Schedule sch;
    sch.inflow = inflow;
    sch.sediment = switch_equals(s.control.sedsw, "yes");
    sch.observer = observer;
    if (rising.surface.allocated()) sch.rising = &rising;
    stop_if_asked();
    const std::vector<RunFile> inputs = run_inputs(s, files ? *files : RunFiles{});
    if (resume) {
        resume_run(*resume, inputs, s, sch, observer);
        std::fflush(stdout);
        std::fprintf(stderr, "vornaquell: continuing from the checkpoint %s at simulated time %.9g s\n",
                     resume->file().c_str(), static_cast<double>(s.clock.time));
    } else if (observer) {
        observer->started(run_view(s));
    }
    std::unique_ptr<CheckpointWriter> writer;
    if (checkpoints && checkpoints->every > 0.0f) {
        writer = std::make_unique<CheckpointWriter>(checkpoints->every, s.clock.time, checkpoints->file,
                                                    run_identity(inputs, checkpoints->arguments));
        hold_stops(true);
    }
    try {
        if (s.clock.time < s.control.comp_time) {
            // cleared when the loop ends, also when a failure or a signal stops it
            const std::unique_ptr<ProgressBar> bar = ProgressBar::on_terminal(s.control.comp_time);
            bool first = !resume;
            do {
                stop_between_steps(s, sch, writer.get());
                time_step(s, sch);
                if (bar) bar->stepped(s.clock.time);
                if (first) warn_if_endless(s); // the time step of the flow is known after the first step
                first = false;
                if (writer && writer->due(s.clock.time) && s.clock.time < s.control.comp_time)
                    checkpoint(*writer, s, sch);
            } while (s.clock.time < s.control.comp_time);
        }
    } catch (Interrupted &e) {
        hold_stops(false);
        e.in_run = true;
        e.time = sch.completed;
        throw;
    } catch (...) {
        hold_stops(false);
        throw;
    }
    hold_stops(false);
    if (observer) observer->finished(run_view(s));
    // the run is complete: nothing is left to continue
    if (writer) {
        settled(*writer);
        std::remove(writer->file().c_str());
    }
    if (observer) observer->released();
}

} // namespace vq
