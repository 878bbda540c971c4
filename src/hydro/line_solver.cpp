#include "hydro/line_solver.hpp"

#include <algorithm>

#include "hydro/coloured_sweeps.hpp"
#include "hydro/line_sweeps.hpp"
#include "io/phase_clock.hpp"
#include "state/line_pipeline.hpp"
#include "state/parallel.hpp"

// The line relaxations on the threads. Each system's recurrences run on one
// thread, in the order of the sweeps; when there are more threads, the work
// that does not lie on their path (assembling the rows, factorising the
// lines, copying the bands of the y sweeps) goes to helper threads, ahead of
// the thread that needs it (state/line_pipeline.hpp has that schedule).

namespace vq {

namespace {

// The first x sweep takes the assembled and factorised rows in chunks.
constexpr int chunk_rows = 8;

int chunk_count(int ny)
{
    return (ny + chunk_rows - 1) / chunk_rows;
}

// The numerics of one system's relaxation, in the pieces the schedule hands
// out (see line_pipeline.hpp).
struct Relaxation {
    const LineRun *run = nullptr;
    MomentumSystem *sys = nullptr;
    Field *q = nullptr;
    const RowAssembly *assemble = nullptr; // null: the system is assembled and factorised already
    int chunks = 0, blocks = 0, bands = 0, passes = 0;
    ColumnLines lines[1];

    Relaxation(const LineRun &line_run, MomentumSystem &system, Field &flux, const RowAssembly *assembly)
        : run(&line_run), sys(&system), q(&flux), assemble(assembly),
          chunks(assembly ? chunk_count(line_run.grid.ny) : 0), blocks(assembly ? factor_blocks(line_run.grid.nx) : 0),
          bands(band_count(line_run.grid.nx)), passes(std::max(line_run.npass, 0))
    {
    }

    static int chunk_of_row(int j) { return (j - 1) / chunk_rows; }

    float *slot(int k) const { return sys->band.data() + static_cast<std::size_t>(k) * band_size(run->grid.ny); }

    void do_chunk(int c)
    {
        const int j0 = 1 + c * chunk_rows;
        const int j1 = std::min(j0 + chunk_rows - 1, run->grid.ny);
        (*assemble)(j0, j1);
        factor_x_rows(*sys, run->grid.nx, std::max(j0, 2), j1);
    }
    void do_block(int b) { factor_y_block(*sys, run->grid.nx, run->grid.ny, b); }
    void copy_band(int g, int k) { prepare_band(*sys, *q, g % bands, run->grid.nx, run->grid.ny, slot(k)); }

    template <class WaitForRow> void sweep_x(int, WaitForRow &&wait_for_row)
    {
        MomentumSystem *const one[] = {sys};
        Field *const flux[] = {q};
        vq::sweep_x(one, flux, run->grid.nx, run->grid.ny, wait_for_row);
    }
    void start_y(int) { lines[0].start(*sys, *q, run->grid.ny); }
    void solve_band(int band, int k)
    {
        const float *const from[] = {slot(k)};
        const ShadowCopy none[1];
        vq::solve_band(lines, from, none, band, run->grid.nx, run->grid.ny);
    }

    // Everything on the calling thread, in the order it is needed.
    void do_all_alone()
    {
        if (assemble) {
            (*assemble)(1, run->grid.ny);
            factor_x_rows(*sys, run->grid.nx, 2, run->grid.ny);
            for (int b = 0; b < blocks; ++b)
                factor_y_block(*sys, run->grid.nx, run->grid.ny, b);
        }
        MomentumSystem *const one[] = {sys};
        Field *const flux[] = {q};
        sweep_lines(run->npass, one, flux, run->grid.nx, run->grid.ny);
    }
};

using Pipeline = LinePipeline<Relaxation, band_slots>;

// Relaxes n systems (n = 1 or 2), each assembled first by its row assembly
// when one is given, on the threads the grid gives work for.
void relax_systems(const LineRun &run, int n, MomentumSystem *const *systems, Field *const *fluxes,
                   const RowAssembly *const *assemblers)
{
    const Grid &grid = run.grid;
    const long cells = static_cast<long>(grid.nx) * static_cast<long>(grid.ny);
    const int team = team_size(cells);
    // One thread for the recurrences of each system; the others help, as
    // many as the size of the grid gives work for (one per system for every
    // 64k cells).
    const long wanted = n + n * std::max(1L, cells / 65536);
    const int threads = static_cast<int>(std::min<long>(team, wanted));
    const bool helped = threads > n && grid.nx >= 1 && grid.ny >= 2 && !run.parallel_lines;
    if (!helped) {
        // The parallel order assembles the rows in its first sweep.
        if (assemblers && !run.parallel_lines) {
            PhaseScope p(Phase::assembly);
#pragma omp parallel num_threads(team)
            for (int k = 0; k < n; ++k) {
#pragma omp for schedule(static)
                for (int c = 0; c < chunk_count(grid.ny); ++c)
                    (*assemblers[k])(1 + c * chunk_rows, std::min(c * chunk_rows + chunk_rows, grid.ny));
            }
        }
        PhaseScope p(Phase::line_solve);
        if (run.parallel_lines) {
            relax_coloured(grid, run.npass, n, systems, fluxes, assemblers);
            return;
        }
        if (grid.nx < 1 || grid.ny < 2) return; // no row of the window to solve
#pragma omp parallel num_threads(team)
        for (int k = 0; k < n; ++k)
            factorize_lines(*systems[k], grid.nx, grid.ny);
        if (n == 2 && threads < 2) {
            // One thread: the recurrences of the two systems side by side.
            MomentumSystem *const pair[] = {systems[0], systems[1]};
            Field *const flux_pair[] = {fluxes[0], fluxes[1]};
            sweep_lines(run.npass, pair, flux_pair, grid.nx, grid.ny);
            return;
        }
#pragma omp parallel for schedule(static, 1) num_threads(std::max(1, std::min(threads, n)))
        for (int k = 0; k < n; ++k) {
            MomentumSystem *const one[] = {systems[k]};
            Field *const flux[] = {fluxes[k]};
            sweep_lines(run.npass, one, flux, grid.nx, grid.ny);
        }
        return;
    }
    PhaseScope p(Phase::line_solve);
    if (!assemblers) {
#pragma omp parallel num_threads(team)
        for (int k = 0; k < n; ++k)
            factorize_lines(*systems[k], grid.nx, grid.ny);
    }
    Relaxation r0(run, *systems[0], *fluxes[0], assemblers ? assemblers[0] : nullptr);
    Relaxation r1(run, *systems[n - 1], *fluxes[n - 1], assemblers ? assemblers[n - 1] : nullptr);
    Wakeup helpers;
    Pipeline p0(r0, systems[0]->chunk_flags.data(), helpers);
    Pipeline p1(r1, systems[n - 1]->chunk_flags.data(), helpers);
    Pipeline *const pipelines[] = {&p0, &p1};
    Relaxation *const work[] = {&r0, &r1};
    run_pipelines(pipelines, work, n, threads, helpers);
}

} // namespace
void relax_lines(const LineRun &run, MomentumSystem &sys, Field &q)
{
    MomentumSystem *systems[] = {&sys};
    Field *fluxes[] = {&q};
    relax_systems(run, 1, systems, fluxes, nullptr);
}

void assemble_and_relax_both(const LineRun &run, const AssembledLines &x, const AssembledLines &y)
{
    MomentumSystem *systems[] = {&x.system, &y.system};
    Field *fluxes[] = {&x.flux, &y.flux};
    const RowAssembly *const assemblers[] = {&x.assemble, &y.assemble};
    relax_systems(run, 2, systems, fluxes, assemblers);
}

} // namespace vq
