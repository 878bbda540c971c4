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
    ModelState *s = nullptr;
    MomentumSystem *sys = nullptr;
    Field *q = nullptr;
    RowAssembly assemble = nullptr; // null: the system is assembled and factorised already
    int chunks = 0, blocks = 0, bands = 0, passes = 0;
    ColumnLines lines[1];

    Relaxation(ModelState &state, MomentumSystem &system, Field &flux, RowAssembly assembly)
        : s(&state), sys(&system), q(&flux), assemble(assembly), chunks(assembly ? chunk_count(state.grid.ny) : 0),
          blocks(assembly ? factor_blocks(state.grid.nx) : 0), bands(band_count(state.grid.nx)),
          passes(std::max(state.constants.npass, 0))
    {
    }

    static int chunk_of_row(int j) { return (j - 1) / chunk_rows; }

    float *slot(int k) const { return sys->band.data() + static_cast<std::size_t>(k) * band_size(s->grid.ny); }

    void do_chunk(int c)
    {
        const int j0 = 1 + c * chunk_rows;
        const int j1 = std::min(j0 + chunk_rows - 1, s->grid.ny);
        assemble(*s, j0, j1);
        factor_x_rows(*sys, s->grid.nx, std::max(j0, 2), j1);
    }
    void do_block(int b) { factor_y_block(*sys, s->grid.nx, s->grid.ny, b); }
    void copy_band(int g, int k) { prepare_band(*sys, *q, g % bands, s->grid.nx, s->grid.ny, slot(k)); }

    template <class WaitForRow> void sweep_x(int, WaitForRow &&wait_for_row)
    {
        MomentumSystem *const one[] = {sys};
        Field *const flux[] = {q};
        vq::sweep_x(one, flux, s->grid.nx, s->grid.ny, wait_for_row);
    }
    void start_y(int) { lines[0].start(*sys, *q, s->grid.ny); }
    void solve_band(int band, int k)
    {
        const float *const from[] = {slot(k)};
        const ShadowCopy none[1];
        vq::solve_band(lines, from, none, band, s->grid.nx, s->grid.ny);
    }

    // Everything on the calling thread, in the order it is needed.
    void do_all_alone()
    {
        if (assemble) {
            assemble(*s, 1, s->grid.ny);
            factor_x_rows(*sys, s->grid.nx, 2, s->grid.ny);
            for (int b = 0; b < blocks; ++b)
                factor_y_block(*sys, s->grid.nx, s->grid.ny, b);
        }
        MomentumSystem *const one[] = {sys};
        Field *const flux[] = {q};
        sweep_lines(s->constants.npass, one, flux, s->grid.nx, s->grid.ny);
    }
};

using Pipeline = LinePipeline<Relaxation, band_slots>;

// Relaxes n systems (n = 1 or 2), each assembled first by its row assembly
// when one is given, on the threads the grid gives work for.
void relax_systems(ModelState &s, int n, MomentumSystem *const *systems, Field *const *fluxes,
                   const RowAssembly *assemblers)
{
    const int team = team_size(s);
    // One thread for the recurrences of each system; the others help, as
    // many as the size of the grid gives work for (one per system for every
    // 64k cells).
    const long cells = static_cast<long>(s.grid.nx) * static_cast<long>(s.grid.ny);
    const long wanted = n + n * std::max(1L, cells / 65536);
    const int threads = static_cast<int>(std::min<long>(team, wanted));
    const bool helped = threads > n && s.grid.nx >= 1 && s.grid.ny >= 2 && !s.scheme.parallel_lines;
    if (!helped) {
        if (assemblers) {
            PhaseScope p(Phase::assembly);
#pragma omp parallel num_threads(team)
            for (int k = 0; k < n; ++k) {
#pragma omp for schedule(static)
                for (int c = 0; c < chunk_count(s.grid.ny); ++c)
                    assemblers[k](s, 1 + c * chunk_rows, std::min(c * chunk_rows + chunk_rows, s.grid.ny));
            }
        }
        PhaseScope p(Phase::line_solve);
        if (s.scheme.parallel_lines) {
            relax_coloured(s.grid, s.constants.npass, n, systems, fluxes);
            return;
        }
        if (s.grid.nx < 1 || s.grid.ny < 2) return; // no row of the window to solve
#pragma omp parallel num_threads(team)
        for (int k = 0; k < n; ++k)
            factorize_lines(*systems[k], s.grid.nx, s.grid.ny);
        if (n == 2 && threads < 2) {
            // One thread: the recurrences of the two systems side by side.
            MomentumSystem *const pair[] = {systems[0], systems[1]};
            Field *const flux_pair[] = {fluxes[0], fluxes[1]};
            sweep_lines(s.constants.npass, pair, flux_pair, s.grid.nx, s.grid.ny);
            return;
        }
#pragma omp parallel for schedule(static, 1) num_threads(std::max(1, std::min(threads, n)))
        for (int k = 0; k < n; ++k) {
            MomentumSystem *const one[] = {systems[k]};
            Field *const flux[] = {fluxes[k]};
            sweep_lines(s.constants.npass, one, flux, s.grid.nx, s.grid.ny);
        }
        return;
    }
    PhaseScope p(Phase::line_solve);
    if (!assemblers) {
#pragma omp parallel num_threads(team)
        for (int k = 0; k < n; ++k)
            factorize_lines(*systems[k], s.grid.nx, s.grid.ny);
    }
    Relaxation r0(s, *systems[0], *fluxes[0], assemblers ? assemblers[0] : nullptr);
    Relaxation r1(s, *systems[n - 1], *fluxes[n - 1], assemblers ? assemblers[n - 1] : nullptr);
    Wakeup helpers;
    Pipeline p0(r0, systems[0]->chunk_flags.data(), helpers);
    Pipeline p1(r1, systems[n - 1]->chunk_flags.data(), helpers);
    Pipeline *const pipelines[] = {&p0, &p1};
    Relaxation *const work[] = {&r0, &r1};
    run_pipelines(pipelines, work, n, threads, helpers);
}

} // namespace
void relax_lines(ModelState &s, MomentumSystem &sys, Field &q)
{
    MomentumSystem *systems[] = {&sys};
    Field *fluxes[] = {&q};
    relax_systems(s, 1, systems, fluxes, nullptr);
}

void assemble_and_relax_both(ModelState &s, RowAssembly assemble_x, RowAssembly assemble_y)
{
    MomentumSystem *systems[] = {&s.x.system, &s.y.system};
    Field *fluxes[] = {&s.flow.qx, &s.flow.qy};
    const RowAssembly assemblers[] = {assemble_x, assemble_y};
    relax_systems(s, 2, systems, fluxes, assemblers);
}

} // namespace vq
