#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "state/line_pipeline.hpp"

namespace vq {
namespace {

constexpr int slots = 2;

// Which side of the pipeline is slow: helpers that take long over their
// pieces leave them to the solving thread; a solving thread that takes long
// over its x sweeps leaves the helpers asleep until the bands fall due.
enum class Slow { none, helpers, solver };

bool on_helper(int systems)
{
#ifdef _OPENMP
    return omp_get_thread_num() >= systems;
#else
    (void)systems;
    return false;
#endif
}

void pause_for(int us)
{
    std::this_thread::sleep_for(std::chrono::microseconds(us));
}

// The pieces of one system, each recording that it ran once and only once its
// inputs were ready; `faults` counts every piece out of order.
struct FakeWork {
    static constexpr int rows_per_chunk = 3;
    int chunks = 8, blocks = 3, bands = 6, passes = 2;
    int systems = 1;
    Slow slow = Slow::none;

    std::atomic<int> chunk_runs[8] = {}, block_runs[3] = {}, band_copies[12] = {};
    std::atomic<bool> chunk_done[8] = {}, x_done[2] = {}, solved[12] = {};
    std::atomic<int> blocks_done{0}, slot_holds[slots] = {};
    std::atomic<int> faults{0};
    int pass_of_y = 0;

    int chunk_of_row(int j) const { return (j - 1) / rows_per_chunk; }
    void helper_delay()
    {
        if (slow == Slow::helpers && on_helper(systems)) pause_for(200);
    }
    void fault_unless(bool ok)
    {
        if (!ok) ++faults;
    }

    void do_chunk(int c)
    {
        helper_delay();
        ++chunk_runs[c];
        chunk_done[c] = true;
    }
    void do_block(int b)
    {
        helper_delay();
        for (const auto &done : chunk_done)
            fault_unless(done);
        ++block_runs[b];
        ++blocks_done;
    }
    void copy_band(int g, int slot)
    {
        helper_delay();
        fault_unless(x_done[g / bands]);
        fault_unless(g < slots || solved[g - slots]); // the slot's last band is solved
        ++band_copies[g];
        slot_holds[slot] = g;
    }
    template <class WaitForRow> void sweep_x(int pass, WaitForRow &&wait_for_row)
    {
        for (int j = 2; j <= chunks * rows_per_chunk; ++j) {
            wait_for_row(j);
            fault_unless(chunk_done[chunk_of_row(j)]);
        }
        if (slow == Slow::solver) pause_for(3000); // beyond a helper's spin
        x_done[pass] = true;
    }
    void start_y(int pass)
    {
        fault_unless(blocks_done == blocks);
        pass_of_y = pass;
    }
    void solve_band(int band, int slot)
    {
        const int g = pass_of_y * bands + band;
        fault_unless(slot_holds[slot] == g);
        solved[g] = true;
    }
    void do_all_alone()
    {
        for (int c = 0; c < chunks; ++c)
            do_chunk(c);
        for (int b = 0; b < blocks; ++b)
            do_block(b);
        for (int pass = 0; pass < passes; ++pass) {
            sweep_x(pass, [](int) {});
            start_y(pass);
            for (int band = 0; band < bands; ++band) {
                copy_band(pass * bands + band, 0);
                solve_band(band, 0);
            }
        }
    }

    // Faults, and pieces not run exactly once, as a text; empty if none.
    std::string complaints() const
    {
        std::string s;
        if (faults > 0) s += std::to_string(faults.load()) + " pieces out of order; ";
        for (int c = 0; c < chunks; ++c)
            if (chunk_runs[c] != 1) s += "chunk " + std::to_string(c) + " ran " + std::to_string(chunk_runs[c]) + "; ";
        for (int b = 0; b < blocks; ++b)
            if (block_runs[b] != 1) s += "block " + std::to_string(b) + " ran " + std::to_string(block_runs[b]) + "; ";
        for (int g = 0; g < bands * passes; ++g) {
            if (band_copies[g] != 1)
                s += "band " + std::to_string(g) + " copied " + std::to_string(band_copies[g]) + "; ";
            if (!solved[g]) s += "band " + std::to_string(g) + " unsolved; ";
        }
        return s;
    }
};

using FakePipeline = LinePipeline<FakeWork, slots>;

// Every piece of one or two systems runs once, after what it needs, whether
// the helpers or the solving threads are the slow side, on a team of one to
// four helpers (and on as many threads as systems, without helpers).
TEST(LinePipeline, EveryPieceRunsOnceAfterItsInputs)
{
    for (const Slow slow : {Slow::none, Slow::helpers, Slow::solver}) {
        for (const int systems : {1, 2}) {
            for (const int threads : {systems, systems + 1, systems + 4}) {
                FakeWork work[2];
                int chunk_storage[2][8];
                Wakeup helpers;
                for (FakeWork &w : work) {
                    w.systems = systems;
                    w.slow = slow;
                }
                FakePipeline p0(work[0], chunk_storage[0], helpers);
                FakePipeline p1(work[1], chunk_storage[1], helpers);
                FakePipeline *const pipelines[] = {&p0, &p1};
                FakeWork *const works[] = {&work[0], &work[1]};
                run_pipelines(pipelines, works, systems, threads, helpers);
                for (int k = 0; k < systems; ++k)
                    EXPECT_EQ(work[k].complaints(), "") << "system " << k << " of " << systems << ", " << threads
                                                        << " threads, slow side " << static_cast<int>(slow);
            }
        }
    }
}

} // namespace
} // namespace vq
