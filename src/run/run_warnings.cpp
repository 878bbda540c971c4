/*
 * Builds warning lines from the control values, the clock and the flow, and leaves the state as it
 * is. One check needs only the settings and the starting dt. The other judges the run by the dt
 * and the flow that the first step left, so it has to come after that step. When the step count is
 * too high, it goes on to search the grid for what holds dt down, so an ordinary run never pays
 * for that search.
 */
#include "run/run_warnings.hpp"

#include <algorithm>
#include <string>

#include "hydro/step_terms.hpp"
#include "input/control_file.hpp"
#include "io/number_text.hpp"
#include "io/warning.hpp"

namespace vq {

namespace {

std::string seconds(double x)
{
    return number_text(x) + " s";
}

std::string count_text(double n)
{
    return number_text(n, 3);
}

const std::string record_1 = std::string(control_file_name) + ", record 1: ";

// The snapshot numbers stop at 999; from the 1000th on the "***" files are
// overwritten, four files in all.
double snapshot_files(double snapshots)
{
    return 4.0 * std::min(snapshots, 1000.0);
}

} // namespace

void warn_of_doubtful_settings(const ModelState &s)
{
    const double comp_time = static_cast<double>(s.control.comp_time), dt = static_cast<double>(s.clock.dt);
    // The negated comparison also catches a NaN, which "<= 0" would let through. With no step to
    // run, the other two settings have no effect, hence the early return.
    if (!(s.control.comp_time > 0.0f)) {
        warning(record_1 + "comp_time = " + seconds(comp_time) + " is not positive: no time step is run");
        return;
    }
    if (!(s.control.dtmax > 0.0f))
        warning(record_1 + "dtmax = " + seconds(static_cast<double>(s.control.dtmax)) +
                " is not positive: the time step is held at its floor, dtmin = " +
                seconds(static_cast<double>(s.clock.dtmin)) + ", for the whole run");
    if (!(s.control.dtout > 0.0f)) {
        // For example, comp_time = 3601 s and dt = 0.5 s give 3600 / 0.5 = 7200 steps and 4 x 1000
        // = 4000 files. A run of 1 s or less gives 0, and the 1e-30 keeps a zero dt from dividing
        // by zero.
        const double steps = std::max(comp_time - 1.0, 0.0) / std::max(dt, 1e-30);
        warning(record_1 + "dtout = " + seconds(static_cast<double>(s.control.dtout)) +
                " is not positive: a progress line and a snapshot of four files after every time step past 1 s; "
                "at the first time step, " +
                seconds(dt) + ", some " + count_text(steps) + " steps and up to " + count_text(snapshot_files(steps)) +
                " files in output/");
    }
}

void warn_if_endless(const ModelState &s)
{
    const double steps = static_cast<double>(s.control.comp_time) / static_cast<double>(s.clock.dt);
    // A comp_time of 36000 s at dt = 0.001 s makes 3.6e7 steps and goes on; at 0.01 s it makes
    // 3.6e6 and returns here, as a NaN does.
    if (!(steps > endless_run_steps)) return;
    std::string why;
    if (s.clock.dt == s.control.dtmax && s.control.dtmax > s.clock.dtmin) {
        why = "dtmax = " + seconds(static_cast<double>(s.control.dtmax)) + " of " + control_file_name + " limits it";
    } else {
        // the cell whose Courant limit is the smallest
        int ci = 0, cj = 0;
        float least = 0.0f;
        for (int j = 3; j <= s.grid.ny - 1; ++j)
            for (int i = 2; i <= s.grid.nx - 1; ++i) {
                const float t = cell_time_step(s.grid, s.constants, s.scheme.courant, s.flow, i, j);
                // ci == 0 means no cell has been taken yet, and stays so on a grid too small for
                // these loops. On a tie the first cell found is kept.
                if (ci == 0 || t < least) {
                    least = t;
                    ci = i;
                    cj = j;
                }
            }
        // the first estimate, from the deepest water of the input
        int di = 1, dj = 1;
        // The deepest bed has the smallest dep: -35 is reported as 35 m.
        for (int j = 1; j <= s.grid.ny; ++j)
            for (int i = 1; i <= s.grid.nx; ++i)
                if (s.bed.dep(i, j) < s.bed.dep(di, dj)) {
                    di = i;
                    dj = j;
                }
        const std::string depth = number_text(-static_cast<double>(s.bed.dep(di, dj))) + " m";
        const std::string deepest = "the depth of the bed, " + depth + ", at cell (i = " + std::to_string(di) +
                                    ", j = " + std::to_string(dj) + ")";
        // The cell is named only if its limit is at most 0.1 % above dt and not below the floor,
        // where dtmin would decide instead.
        if (ci != 0 && least <= s.clock.dt * 1.001f && least >= s.clock.dtmin)
            why = "the flow at cell (i = " + std::to_string(ci) + ", j = " + std::to_string(cj) +
                  ") limits it (its Courant limit is " + seconds(static_cast<double>(least)) + ")";
        else if (s.clock.dt == s.clock.dtmin)
            why = "it is held at its floor dtmin, set by " + deepest;
        else
            why = "its first estimate, set by " + deepest + ", limits it";
    }
    warning("the time step after the first step is dt = " + seconds(static_cast<double>(s.clock.dt)) +
            ": comp_time = " + seconds(static_cast<double>(s.control.comp_time)) + " takes some " + count_text(steps) +
            " steps, more than the run can end in; " + why);
}

} // namespace vq
