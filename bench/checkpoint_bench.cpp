// A checkpoint of the full-size grid (1099 x 1599 cells) against a snapshot
// of the same state, interleaved: the checkpoint holds the fields the steps
// carry on and the maxima. The run waits while its bytes are copied into the
// staging area; their write to the disk, the flush of the snapshot before it
// and the rename go on beside the next steps, and are timed apart, as
// "settled". Work of the
// steps (five updates of the maxima on all threads) is timed while the flush
// goes on and after it: the steps beside a flush must not be slower; and the
// processor time of the flush alone, which it takes from the run's cores.
//
//   OMP_NUM_THREADS=N bench_checkpoint [repeats]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

#include "full_grid.hpp"
#include "products/maxima.hpp"
#include "run/checkpoint.hpp"
#include "run/snapshot.hpp"
#include "state/model_state.hpp"

namespace {

namespace fs = std::filesystem;

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double process_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    const int repeats = argc > 1 ? std::atoi(argv[1]) : 5;
    const fs::path dir = vq::bench::enter_fresh_folder("vq_bench_checkpoint");
    static vq::ModelState s;
    vq::bench::fill_full_grid(s);
    // the fields a checkpoint holds besides those of a snapshot
    for (int j = 0; j <= s.grid.ny + 1; ++j)
        for (int i = 0; i <= s.grid.nx + 1; ++i) {
            const float x = static_cast<float>(i);
            s.flow.v(i, j) = 0.3f * s.flow.u(i, j);
            s.flow.qx(i, j) = s.flow.u(i, j) * 2.0f;
            s.flow.qy(i, j) = s.flow.v(i, j) * 2.0f;
            s.fronts.fre(i, j) = s.fronts.frw(i, j) = 0.5f;
            s.x.nu_along(i, j) = s.y.nu_along(i, j) = 0.01f * x;
        }
    vq::Maxima maxima(false);
    maxima.started(vq::run_view(s));
    maxima.stepped(vq::run_view(s));

    vq::CheckpointWriter writer(1.0f, 0.0f, "output/checkpoint.vqstate", vq::run_identity({}, {}));
    vq::Schedule sch;
    const auto work = [&]() {
        const auto t = std::chrono::steady_clock::now();
        for (int k = 0; k < 5; ++k)
            maxima.stepped(vq::run_view(s));
        return seconds_since(t);
    };
    // the first checkpoint of a run finds no staging area yet, and is
    // written as it is; its flush prepares the room for the next ones
    const auto t_first = std::chrono::steady_clock::now();
    writer.write(s, sch, &maxima);
    const double first = seconds_since(t_first);
    writer.settle();
    std::vector<double> snap, check, settled, beside, alone;
    for (int r = 0; r < repeats; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        sch.nsnap = r + 1; // a snapshot of its own before each checkpoint, which counts on it
        vq::write_snapshot(s, sch.nsnap);
        snap.push_back(seconds_since(t0));
        const auto t1 = std::chrono::steady_clock::now();
        writer.write(s, sch, &maxima);
        check.push_back(seconds_since(t1));
        beside.push_back(work());
        writer.settle();
        settled.push_back(seconds_since(t1));
        alone.push_back(work());
    }
    // The processor time of the flush, with nothing beside it: what it takes
    // from the run's cores (its thread's own and the kernel's work on its behalf).
    std::vector<double> flush_cpu;
    for (int r = 0; r < repeats; ++r) {
        sch.nsnap = repeats + r + 1;
        vq::write_snapshot(s, sch.nsnap);
        writer.write(s, sch, &maxima);
        const double c0 = process_seconds();
        writer.settle();
        flush_cpu.push_back(process_seconds() - c0);
    }
    const auto bytes = fs::file_size(dir / "output/checkpoint.vqstate");
    std::printf("grid of %d x %d cells; checkpoint %.1f MB (with the maxima)\n", s.grid.nx, s.grid.ny,
                static_cast<double>(bytes) / 1e6);
    std::printf("snapshot (four files):   best %.0f ms, median %.0f ms\n",
                1e3 * *std::min_element(snap.begin(), snap.end()), 1e3 * median(snap));
    std::printf("checkpoint, run held:    best %.0f ms, median %.0f ms\n",
                1e3 * *std::min_element(check.begin(), check.end()), 1e3 * median(check));
    std::printf("first checkpoint, run held: %.0f ms (no staging area yet)\n", 1e3 * first);
    std::printf("checkpoint, settled:     best %.0f ms, median %.0f ms (fsync, rename)\n",
                1e3 * *std::min_element(settled.begin(), settled.end()), 1e3 * median(settled));
    std::printf("steps' work beside it:   best %.1f ms, median %.1f ms; alone: best %.1f ms, median %.1f ms\n",
                1e3 * *std::min_element(beside.begin(), beside.end()), 1e3 * median(beside),
                1e3 * *std::min_element(alone.begin(), alone.end()), 1e3 * median(alone));
    std::printf("flush, processor time:   best %.1f ms, median %.1f ms\n",
                1e3 * *std::min_element(flush_cpu.begin(), flush_cpu.end()), 1e3 * median(flush_cpu));
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
