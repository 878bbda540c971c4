#include "run/time_loop.hpp"

#include <cmath>
#include <cstdio>
#include <xmmintrin.h>

#include "hydro/continuity.hpp"
#include "hydro/eddy_viscosity.hpp"
#include "hydro/momentum_coefficients.hpp"
#include "hydro/total_depth_and_fronts.hpp"
#include "hydro/x_momentum.hpp"
#include "hydro/y_momentum.hpp"
#include "input/dinput.hpp"
#include "input/initial_state.hpp"
#include "run/console.hpp"
#include "run/inflow.hpp"
#include "run/snapshot.hpp"
#include "sediment/sediment_step.hpp"

namespace vq {

void set_floating_point_mode()
{
    // FTZ (bit 15) and DAZ (bit 6) of the SSE control register.
    _mm_setcsr(_mm_getcsr() | 0x8040u);
}

bool advance_clock(ModelState& s)
{
    const float next = s.time + s.dt;
    if (next == s.time) return false;
    s.time = next;
    return true;
}

namespace {

void copy_iteration_start(ModelState& s)
{
    for (int j = s.jlo; j <= s.jhi; ++j)
        for (int i = s.ilo; i <= s.ihi; ++i) {
            s.etai(i, j) = s.eta(i, j);
            s.qxi(i, j) = s.qx(i, j);
            s.qyi(i, j) = s.qy(i, j);
        }
}

// Scans the window in order and stops at the first change beyond a tolerance.
bool converged(ModelState& s)
{
    s.conv = "     ";
    for (int j = s.jlo; j <= s.jhi; ++j)
        for (int i = s.ilo; i <= s.ihi; ++i) {
            if (std::fabs(s.qx(i, j) - s.qxi(i, j)) > s.tolq) s.conv[1] = 'x';
            if (std::fabs(s.qy(i, j) - s.qyi(i, j)) > s.tolq) s.conv[2] = 'y';
            if (std::fabs(s.eta(i, j) - s.etai(i, j)) > s.tole) s.conv[3] = 'w';
            if (s.conv != "     ") return false;
        }
    return true;
}

void relax_pass(ModelState& s)
{
    for (int j = s.jlo; j <= s.jhi; ++j)
        for (int i = 2; i <= s.ihi; ++i) s.eta(i, j) = s.etai(i, j) + (s.eta(i, j) - s.etai(i, j)) * s.relax;
    for (int j = s.jlo; j <= s.jhi; ++j)
        for (int i = s.ilo; i <= s.ihi; ++i) {
            s.qx(i, j) = s.qxi(i, j) + (s.qx(i, j) - s.qxi(i, j)) * s.relax;
            s.qy(i, j) = s.qyi(i, j) + (s.qy(i, j) - s.qyi(i, j)) * s.relax;
        }
}

std::string number_text(float x)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(x));
    return buf;
}

} // namespace

void inner_iteration(ModelState& s)
{
    for (int iter = 1;; ++iter) {
        copy_iteration_start(s);
        x_momentum(s);
        y_momentum(s);
        continuity(s);
        if (iter > 15) return; // the sixteenth pass is accepted as it is
        if (converged(s)) return;
        relax_pass(s);
    }
}

void save_previous_level(ModelState& s)
{
    for (int j = s.jlo; j <= s.jhi; ++j)
        for (int i = s.ilo; i <= s.ihi; ++i) {
            s.qxo(i, j) = s.qx(i, j);
            s.qyo(i, j) = s.qy(i, j);
            s.etao(i, j) = s.eta(i, j);
            s.uo(i, j) = s.u(i, j);
            s.vo(i, j) = s.v(i, j);
        }
}

bool first_non_finite(const ModelState& s, int& ci, int& cj, const char*& field)
{
    for (int j = s.jlo; j <= s.jhi; ++j) {
        // A cheap test of the whole row first: the sum is finite only if
        // every term is (it may overflow to infinity, then the cells tell).
        float sum = 0.0f;
        for (int i = s.ilo; i <= s.ihi; ++i) sum += s.eta(i, j) * 0.0f + s.qx(i, j) * 0.0f + s.qy(i, j) * 0.0f;
        if (sum == 0.0f) continue;
        for (int i = s.ilo; i <= s.ihi; ++i) {
            const struct {
                const char* name;
                float v;
            } vals[] = {{"eta", s.eta(i, j)}, {"qx", s.qx(i, j)}, {"qy", s.qy(i, j)}};
            for (const auto& v : vals)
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

void time_step(ModelState& s, Schedule& sch)
{
    if (!advance_clock(s))
        throw RunFailure("the time step dt = " + number_text(s.dt) + " s no longer advances the clock at time = " +
                         number_text(s.time) + " s (single precision); the run is stopped");
    total_depth_and_fronts(s);
    per_step_terms(s);
    eddy_viscosity(s);
    if (s.time > sch.tprint) {
        ConsoleLine()
            .text(" time1=")
            .real(s.time)
            .text(" dt=")
            .real(s.dt)
            .text(" u(m/s)=")
            .real(s.u.value_or_zero(31, s.jhi / 2))
            .print();
        sch.tprint = sch.tprint + s.dtout;
    }
    inflow_boundary(s);
    inner_iteration(s);
    if (sch.sediment) sediment_step(s);
    save_previous_level(s);
    int ci = 0, cj = 0;
    const char* field = "";
    if (first_non_finite(s, ci, cj, field))
        throw RunFailure("the solution is no longer finite at time = " + number_text(s.time) + " s: " + field + "(" +
                         std::to_string(ci) + ", " + std::to_string(cj) + ") is not a finite number; the run is stopped");
    if (sch.observer) sch.observer->stepped(s);
    if (s.time > sch.tsnap) {
        sch.nsnap = sch.nsnap + 1;
        write_snapshot(s, sch.nsnap);
        if (sch.observer) sch.observer->snapshot_written(s, sch.nsnap);
        sch.tsnap = sch.tsnap + s.dtout;
    }
}

void start_up(ModelState& s)
{
    dinput(s);
    inflow_setup(s);
    initstate(s);
    s.time = 0.0f;
    ConsoleLine().text("dt       =").real(s.dt).print();
    ConsoleLine().text("comp_time=").real(s.comp_time).print();
}

void run_simulation(ModelState& s, RunObserver* observer)
{
    start_up(s);
    Schedule sch;
    sch.sediment = switch_equals(s.sedsw, "yes");
    sch.observer = observer;
    if (observer) observer->started(s);
    if (s.comp_time > 0.0f) {
        do {
            time_step(s, sch);
        } while (s.time < s.comp_time);
    }
    if (observer) observer->finished(s);
}

} // namespace vq
