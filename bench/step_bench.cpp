// Runs a scenario folder (see bench_scenario) for a number of time steps and
// reports where the time goes, phase by phase.
//
//   bench_steps [--line-order parallel] DIR [steps] [solve_repeats] [SCHEME OPTIONS] [--inflow=FILE]
//
// steps: time steps to run (default: until comp_time). The choices of the
// scheme (--shoreline=all, --side-walls, --courant=0.45,0.6, ...) are those
// of the program, each option one word; --inflow=FILE drives the western
// edge by the record FILE of the scenario folder, as the program does.
// After the steps the
// line solver is timed alone on the last system of each direction,
// solve_repeats times (default 5), to compare a whole inner pass with one
// momentum solve. The thread count follows OMP_NUM_THREADS.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "hydro/line_solver.hpp"
#include "io/phase_clock.hpp"
#include "run/command_line.hpp"
#include "run/openmp_waits.hpp"
#include "run/start_up.hpp"
#include "run/time_loop.hpp"
#include "state/model_state.hpp"

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// User and system time of the whole process so far.
double cpu_seconds()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec);
}

// Page faults of the process so far that the kernel met without reading a
// disk: mostly the first write to each page of a field.
long page_faults()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_minflt;
}

double peak_rss_mb()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return static_cast<double>(r.ru_maxrss) / 1024.0; // kB on Linux
}

// Best time of one call of the line solver on the system as it stands; q is
// restored after each call so every call starts from the same guess. One
// call first, untimed: the y system's work storage of the parallel order is
// sized and its pages touched by its first call of its own (in the steps the
// x system's storage serves both), which would otherwise count with a
// single repeat.
double solve_alone(vq::ModelState &s, vq::MomentumSystem &sys, vq::Field &q, int repeats)
{
    const vq::Field saved = q;
    vq::relax_lines(vq::line_run(s.grid, s.constants, s.scheme), sys, q);
    double best = 1e30;
    for (int r = 0; r < repeats; ++r) {
        q = saved;
        const auto t0 = std::chrono::steady_clock::now();
        vq::relax_lines(vq::line_run(s.grid, s.constants, s.scheme), sys, q);
        best = std::min(best, seconds_since(t0));
    }
    q = saved;
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    vq::bound_openmp_waits(argv); // as the program does
    bool parallel_lines = false;
    if (argc > 2 && std::string(argv[1]) == "--line-order") {
        parallel_lines = std::string(argv[2]) == "parallel";
        argv[2] = argv[0];
        argc -= 2;
        argv += 2;
    }
    // the numbers first, then the program's options of the scheme
    std::vector<const char *> numbers, options = {argv[0]};
    for (int k = 1; k < argc; ++k)
        (argv[k][0] == '-' && argv[k][1] == '-' ? options : numbers).push_back(argv[k]);
    if (numbers.empty()) {
        std::fprintf(stderr, "usage: %s [--line-order parallel] DIR [steps] [solve_repeats] [SCHEME OPTIONS]\n",
                     argv[0]);
        return 2;
    }
    vq::Options given;
    try {
        given = vq::parse_command_line(static_cast<int>(options.size()), options.data());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    const vq::SchemeOptions &scheme = given.scheme;
    const char *dir = numbers[0];
    const long max_steps = numbers.size() > 1 ? std::atol(numbers[1]) : -1;
    const int solve_repeats = numbers.size() > 2 ? std::atoi(numbers[2]) : 5;
    if (chdir(dir) != 0) {
        std::perror(dir);
        return 2;
    }
    int threads = 1;
#ifdef _OPENMP
    threads = omp_get_max_threads();
#endif

    vq::set_floating_point_mode();
    static vq::ModelState s;
    s.grid.large_grid = true; // grids beyond 1099 x 1599 too, as with --large-grid
    s.scheme = scheme;
    if (parallel_lines) s.scheme.parallel_lines = true;
    vq::PhaseTimes times;
    vq::phase_times = &times;
    // the boundary record of --inflow FILE, read in the scenario folder
    vq::InflowRecord inflow;
    try {
        if (!given.inflow.empty()) inflow = vq::read_inflow_file(given.inflow);
        vq::PhaseScope scope(vq::Phase::input);
        vq::start_up(s, given.inflow.empty() ? nullptr : &inflow);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    vq::Schedule sch;
    if (!given.inflow.empty()) sch.inflow = &inflow;
    sch.sediment = vq::switch_equals(s.control.sedsw, "yes");

    const double cpu0 = cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    long steps = 0, first_step_faults = 0;
    std::vector<double> step_seconds;
    long pressure_iterations = 0, most_pressure_iterations = 0;
    if (s.control.comp_time > 0.0f) {
        do {
            const auto ts = std::chrono::steady_clock::now();
            const long faults = page_faults();
            vq::time_step(s, sch);
            step_seconds.push_back(seconds_since(ts));
            if (steps == 0) first_step_faults = page_faults() - faults;
            ++steps;
            pressure_iterations += s.nh.last_iterations;
            most_pressure_iterations = std::max(most_pressure_iterations, static_cast<long>(s.nh.last_iterations));
        } while (s.clock.time < s.control.comp_time && (max_steps < 0 || steps < max_steps));
    }
    const double loop = seconds_since(t0);
    const double cpu = cpu_seconds() - cpu0;
    vq::phase_times = nullptr;
    times.snapshots = sch.nsnap;

    const double rss = peak_rss_mb(); // before the solver copies below
    const double xsolve = solve_alone(s, s.x.system, s.flow.qx, solve_repeats);
    const double ysolve = solve_alone(s, s.y.system, s.flow.qy, solve_repeats);

    const double cells = static_cast<double>(s.grid.nx) * static_cast<double>(s.grid.ny);
    const double passes = static_cast<double>(times.passes);
    std::printf("\nscenario %s: %d x %d cells, sediment %s, %d thread%s, lines %s\n", dir, s.grid.nx, s.grid.ny,
                sch.sediment ? "moving" : "off", threads, threads == 1 ? "" : "s",
                parallel_lines ? "in two colours" : "in order");
    std::printf("%ld steps to time %.3f s, %ld inner passes (%.2f per step), %ld snapshots\n", steps,
                static_cast<double>(s.clock.time), times.passes, passes / static_cast<double>(std::max(steps, 1L)),
                times.snapshots);
    const char *names[] = {"input (once)",      "depth and fronts",  "per-step terms",   "eddy viscosity",
                           "inflow, console",   "momentum assembly", "line solves",      "continuity",
                           "iteration control", "sediment step",     "old level, check", "snapshot writing"};
    std::printf("%-20s %12s %12s %8s\n", "phase", "ms per step", "ms per pass", "share");
    double sum = 0.0;
    for (int p = 1; p < static_cast<int>(vq::Phase::count); ++p)
        sum += times.seconds[p];
    for (int p = 0; p < static_cast<int>(vq::Phase::count); ++p) {
        const double sec = times.seconds[p];
        if (p == 0) {
            std::printf("%-20s %12.1f %12s %8s   (ms, once)\n", names[p], 1e3 * sec, "", "");
            continue;
        }
        const bool per_pass = p >= static_cast<int>(vq::Phase::assembly) && p <= static_cast<int>(vq::Phase::iteration);
        char pass_text[32] = "";
        if (per_pass && passes > 0) std::snprintf(pass_text, sizeof pass_text, "%12.2f", 1e3 * sec / passes);
        std::printf("%-20s %12.2f %12s %7.1f%%", names[p], 1e3 * sec / static_cast<double>(std::max(steps, 1L)),
                    pass_text, 100.0 * sec / std::max(sum, 1e-30));
        if (p == static_cast<int>(vq::Phase::snapshot) && times.snapshots > 0)
            std::printf("   (%.1f ms per snapshot)", 1e3 * sec / static_cast<double>(times.snapshots));
        std::printf("\n");
    }
    const double pass_time =
        (times.seconds[static_cast<int>(vq::Phase::assembly)] + times.seconds[static_cast<int>(vq::Phase::line_solve)] +
         times.seconds[static_cast<int>(vq::Phase::continuity)] +
         times.seconds[static_cast<int>(vq::Phase::iteration)]) /
        std::max(passes, 1.0);
    std::vector<double> sorted = step_seconds;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
    std::printf("%-20s %12.2f %12.2f   (median step %.2f ms)\n", "whole step",
                1e3 * loop / static_cast<double>(std::max(steps, 1L)), 1e3 * pass_time, 1e3 * median);
    if (steps > 1) {
        double later = 0.0;
        for (std::size_t k = 1; k < step_seconds.size(); ++k)
            later += step_seconds[k];
        std::printf("first step %.2f ms (%ld page faults); the steps after it %.2f ms each\n",
                    1e3 * step_seconds.front(), first_step_faults, 1e3 * later / static_cast<double>(steps - 1));
    }
    std::printf("CPU time of the process per step: %.2f ms\n", 1e3 * cpu / static_cast<double>(std::max(steps, 1L)));
    if (s.scheme.non_hydrostatic)
        std::printf("non-hydrostatic pressure: %.1f conjugate-gradient iterations per step, at most %ld\n",
                    static_cast<double>(pressure_iterations) / static_cast<double>(std::max(steps, 1L)),
                    most_pressure_iterations);
    std::printf("cell-steps per second: %.3g; %.1f ns per cell-step, %.2f ns per cell and inner pass\n",
                cells * static_cast<double>(steps) / loop, 1e9 * loop / (cells * static_cast<double>(steps)),
                1e9 * pass_time / cells);
    const double points = static_cast<double>(s.grid.nx) * static_cast<double>(s.grid.ny - 1);
    const double sweeps = 2.0 * static_cast<double>(s.constants.npass);
    std::printf("one line-solver call alone: x %.2f ms, y %.2f ms (%.2f ns per point per sweep)\n", 1e3 * xsolve,
                1e3 * ysolve, 1e9 * std::max(xsolve, ysolve) / (points * sweeps));
    std::printf("inner pass / one solve alone: %.3f\n", pass_time / std::max(xsolve, ysolve));
    const double field_mb = static_cast<double>(s.field_bytes()) / 1048576.0;
    std::printf("peak resident memory: %.1f MiB; fields of the run: %.1f MiB (ratio %.3f)\n", rss, field_mb,
                rss / field_mb);
    const double estimate_mb =
        static_cast<double>(vq::ModelState::grid_bytes(s.grid.nx, s.grid.ny, s.has_sediment())) / 1048576.0;
    std::printf("estimate before allocating (fields and solver storage): %.1f MiB; peak resident / estimate %.3f\n",
                estimate_mb, rss / estimate_mb);
    return 0;
}
