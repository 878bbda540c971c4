#include "hydro/line_solver.hpp"

#include <algorithm>
#include <atomic>
#include <thread>

#include "hydro/line_sweeps.hpp"
#include "io/phase_clock.hpp"
#include "state/parallel.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The thread schedule of the line relaxations. Each system's recurrences run
// on one thread, in the order of the sweeps; what does not lie on their path
// (assembling the rows, factorising the lines, copying the bands of the y
// sweeps) goes to helper threads when there are any, ahead of the thread
// that needs it. Every value is computed by the same operations in the same
// order whichever thread computes it, so the result does not depend on the
// number of threads.

namespace vq {

namespace {

// Hand-over of prepared bands between the helpers and the solving thread of
// one direction. Bands are numbered through all passes of the call (band g is
// band g % bands of the y sweep of pass g / bands) and go round the slots.
// Work of the helpers for one direction, in the order the solving thread
// needs it: the system's rows assembled and their x lines factorised, in
// chunks of rows that the first x sweep takes as they come; then the y lines
// factorised, in blocks of columns, before the first y sweep; then the bands
// of every y sweep.
constexpr int chunk_rows = 8;

struct BandQueue {
    MomentumSystem *sys = nullptr;
    Field *q = nullptr;
    ModelState *state = nullptr;
    RowAssembly assemble = nullptr; // null: the system is assembled and factorised already
    int nx = 0, ny = 0, bands = 0, total = 0, chunks = 0, blocks = 0;
    std::atomic<int> chunk_claimed{0};
    int *chunk_flags = nullptr; // per chunk, 1 once assembled and factorised (the system's storage)
    std::atomic<int> chunks_done{0};
    std::atomic<int> block_claimed{0};
    std::atomic<int> blocks_done{0};
    std::atomic<int> claimed{0};     // bands taken by a helper
    std::atomic<int> released{0};    // bands solved: their slots are free again
    std::atomic<int> open_sweeps{0}; // y sweeps whose x sweep is finished
    std::atomic<int> ready[band_slots];

    float *slot(int g) { return sys->band.data() + static_cast<std::size_t>(g % band_slots) * band_size(ny); }

    std::atomic_ref<int> chunk_ready(int c) const { return std::atomic_ref<int>(chunk_flags[c]); }

    // Rows 1..ny in chunks: chunk c holds rows 1 + c*chunk_rows on.
    static int chunk_of(int j) { return (j - 1) / chunk_rows; }

    bool finished() const
    {
        return chunk_claimed.load(std::memory_order_relaxed) >= chunks &&
               block_claimed.load(std::memory_order_relaxed) >= blocks &&
               claimed.load(std::memory_order_relaxed) >= total;
    }

    // One piece of work, if one is due; false if there was none.
    bool work_once()
    {
        int c = chunk_claimed.load(std::memory_order_relaxed);
        if (c < chunks) {
            if (!chunk_claimed.compare_exchange_strong(c, c + 1, std::memory_order_acq_rel)) return true;
            const int j0 = 1 + c * chunk_rows;
            const int j1 = std::min(j0 + chunk_rows - 1, ny);
            assemble(*state, j0, j1);
            factor_x_rows(*sys, nx, std::max(j0, 2), j1);
            chunk_ready(c).store(1, std::memory_order_release);
            chunks_done.fetch_add(1, std::memory_order_acq_rel);
            return true;
        }
        int b = block_claimed.load(std::memory_order_relaxed);
        if (b < blocks) {
            if (chunks_done.load(std::memory_order_acquire) < chunks) return false;
            if (!block_claimed.compare_exchange_strong(b, b + 1, std::memory_order_acq_rel)) return true;
            factor_y_block(*sys, nx, ny, b);
            blocks_done.fetch_add(1, std::memory_order_acq_rel);
            return true;
        }
        int g = claimed.load(std::memory_order_relaxed);
        if (g >= total) return false;
        if (g / bands >= open_sweeps.load(std::memory_order_acquire)) return false;
        if (g - released.load(std::memory_order_acquire) >= band_slots) return false;
        if (!claimed.compare_exchange_strong(g, g + 1, std::memory_order_acq_rel)) return true;
        prepare_band(*sys, *q, g % bands, nx, ny, slot(g));
        ready[g % band_slots].store(g + 1, std::memory_order_release);
        return true;
    }
};

inline void pause_briefly(int &spins)
{
    if (++spins < 4096) {
#if defined(__SSE2__)
        _mm_pause();
#endif
    } else {
        std::this_thread::yield();
    }
}

// A helper: does whatever piece of work of either direction is due, until
// there is none left.
void help(BandQueue *queues, int nq)
{
    int spins = 0;
    for (;;) {
        bool all_done = true;
        bool worked = false;
        for (int k = 0; k < nq; ++k) {
            if (queues[k].finished()) continue;
            all_done = false;
            if (queues[k].work_once()) worked = true;
        }
        if (all_done) return;
        if (worked)
            spins = 0;
        else
            pause_briefly(spins);
    }
}

// The solving thread of one direction when helpers prepare its bands.
void sweep_lines_helped(const ModelState &s, BandQueue &bq)
{
    MomentumSystem *const sys[] = {bq.sys};
    Field *const q[] = {bq.q};
    for (int pass = 0; pass < s.npass; ++pass) {
        if (pass == 0 && bq.assemble) {
            sweep_x(sys, q, s.nx, s.ny, [&](int j) {
                int spins = 0;
                while (!bq.chunk_ready(BandQueue::chunk_of(j)).load(std::memory_order_acquire))
                    pause_briefly(spins);
            });
        } else {
            sweep_x(sys, q, s.nx, s.ny);
        }
        bq.open_sweeps.store(pass + 1, std::memory_order_release);
        if (pass == 0) {
            int spins = 0;
            while (bq.blocks_done.load(std::memory_order_acquire) < bq.blocks)
                pause_briefly(spins);
        }
        ColumnLines lines[1];
        lines[0].start(*bq.sys, *bq.q, s.ny);
        for (int band = 0; band < bq.bands; ++band) {
            const int g = pass * bq.bands + band;
            int spins = 0;
            while (bq.ready[g % band_slots].load(std::memory_order_acquire) != g + 1)
                pause_briefly(spins);
            const float *const slot[] = {bq.slot(g)};
            const ShadowCopy none[1];
            solve_band(lines, slot, none, band, s.nx, s.ny);
            bq.released.store(g + 1, std::memory_order_release);
        }
    }
}

// The passes of one system on the calling thread.
void sweep_one(const ModelState &s, MomentumSystem *sys, Field *q)
{
    MomentumSystem *const one[] = {sys};
    Field *const flux[] = {q};
    sweep_lines(s.npass, one, flux, s.nx, s.ny);
}

// relax_lines of n systems at once (n = 1 or 2), each assembled first by its
// row assembly when one is given.
void relax_systems(ModelState &s, int n, MomentumSystem *const *systems, Field *const *fluxes,
                   const RowAssembly *assemblers)
{
    const int team = team_size(s);
    // One thread for the recurrences of each system; the others help, as
    // many as the size of the grid gives work for (one per system for every
    // 64k cells).
    const long cells = static_cast<long>(s.nx) * static_cast<long>(s.ny);
    const long wanted = n + n * std::max(1L, cells / 65536);
    const int threads = static_cast<int>(std::min<long>(team, wanted));
    const bool helped = threads > n && s.nx >= 1 && s.ny >= 2;
    if (!helped) {
        if (assemblers) {
            PhaseScope p(Phase::assembly);
#pragma omp parallel num_threads(team)
            for (int k = 0; k < n; ++k) {
                const int chunks = (s.ny + chunk_rows - 1) / chunk_rows;
#pragma omp for schedule(static)
                for (int c = 0; c < chunks; ++c)
                    assemblers[k](s, 1 + c * chunk_rows, std::min(c * chunk_rows + chunk_rows, s.ny));
            }
        }
        PhaseScope p(Phase::line_solve);
        if (s.nx < 1 || s.ny < 2) return; // no row of the window to solve
#pragma omp parallel num_threads(team)
        for (int k = 0; k < n; ++k)
            factorize_lines(*systems[k], s.nx, s.ny);
        if (n == 2 && threads < 2) {
            // One thread: the recurrences of the two systems side by side.
            MomentumSystem *const pair[] = {systems[0], systems[1]};
            Field *const flux_pair[] = {fluxes[0], fluxes[1]};
            sweep_lines(s.npass, pair, flux_pair, s.nx, s.ny);
            return;
        }
#pragma omp parallel for schedule(static, 1) num_threads(std::max(1, std::min(threads, n)))
        for (int k = 0; k < n; ++k)
            sweep_one(s, systems[k], fluxes[k]);
        return;
    }
    PhaseScope p(Phase::line_solve);
    BandQueue queues[2];
    for (int k = 0; k < n; ++k) {
        BandQueue &bq = queues[k];
        bq.sys = systems[k];
        bq.q = fluxes[k];
        bq.state = &s;
        bq.assemble = assemblers ? assemblers[k] : nullptr;
        bq.nx = s.nx;
        bq.ny = s.ny;
        bq.bands = band_count(s.nx);
        bq.total = bq.bands * std::max(s.npass, 0);
        bq.chunks = bq.assemble ? (s.ny + chunk_rows - 1) / chunk_rows : 0;
        bq.blocks = bq.assemble ? factor_blocks(s.nx) : 0;
        for (auto &r : bq.ready)
            r.store(0, std::memory_order_relaxed);
        bq.chunk_flags = systems[k]->chunk_flags.data();
        for (int c = 0; c < bq.chunks; ++c)
            bq.chunk_ready(c).store(0, std::memory_order_relaxed);
    }
    if (!assemblers) {
#pragma omp parallel num_threads(team)
        for (int k = 0; k < n; ++k)
            factorize_lines(*systems[k], s.nx, s.ny);
    }
#pragma omp parallel num_threads(threads)
    {
        int tid = 0, team = 1;
#ifdef _OPENMP
        tid = omp_get_thread_num();
        team = omp_get_num_threads();
#endif
        if (team <= n) {
            // Fewer threads than asked for: each solving thread does all the
            // work of its system itself, in the order it is needed.
            for (int k = tid; k < n; k += team) {
                if (assemblers) {
                    assemblers[k](s, 1, s.ny);
                    factor_x_rows(*systems[k], s.nx, 2, s.ny);
                    for (int b = 0; b < factor_blocks(s.nx); ++b)
                        factor_y_block(*systems[k], s.nx, s.ny, b);
                }
                sweep_one(s, systems[k], fluxes[k]);
            }
        } else if (tid < n) {
            sweep_lines_helped(s, queues[tid]);
        } else {
            help(queues, n);
        }
    }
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
    MomentumSystem *systems[] = {&s.xsys, &s.ysys};
    Field *fluxes[] = {&s.qx, &s.qy};
    const RowAssembly assemblers[] = {assemble_x, assemble_y};
    relax_systems(s, 2, systems, fluxes, assemblers);
}

} // namespace vq
