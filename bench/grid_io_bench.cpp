// Throughput of the grid-file writer and reader on a full-size grid
// (1099 x 1599 values), in MB of grid text per second on one core.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "io/grid_file.hpp"
#include "io/input_file.hpp"
#include "io/list_reader.hpp"
#include "state/model_state.hpp"

// Fills a full-size field with smooth waves, then in each repeat writes it to one file in the
// temporary folder, reads that file back and parses it into a new field. The fastest write and the
// fastest read are kept separately, and both are divided into the size of the same text, so the
// two rates compare directly.
int main(int argc, char **argv)
{
    const int nx = vq::max_nx, ny = vq::max_ny;
    const std::string path = (std::filesystem::temp_directory_path() / "vq_bench_grid.mdt").string();
    const int repeats = argc > 1 ? std::atoi(argv[1]) : 5;
    vq::Field f;
    f.allocate(nx, ny);
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i)
            f(i, j) = 12.0f * std::sin(0.01f * static_cast<float>(i)) * std::cos(0.013f * static_cast<float>(j)) - 3.0f;

    using clock = std::chrono::steady_clock;
    double best_write = 1e30, best_read = 1e30;
    std::size_t bytes = 0;
    for (int r = 0; r < repeats; ++r) {
        auto t0 = clock::now();
        vq::write_grid_file(path, vq::GridHeader{nx, ny, 0.0f, 0.0f, 5.0f}, 3, [&](int i, int j) { return f(i, j); });
        auto t1 = clock::now();
        // The file was written a moment ago, so its bytes normally come from the system's file
        // cache: the figure measures copying and parsing more than the disk.
        const std::string text = vq::read_whole_file(path);
        // Allocated between the two clock readings, so the cost of a new field counts as part of
        // each read.
        vq::Field g;
        g.allocate(nx, ny);
        vq::read_blocks(path, vq::block_lines(text), 1, g, nx, ny, 3);
        auto t2 = clock::now();
        bytes = text.size();
        best_write = std::min(best_write, std::chrono::duration<double>(t1 - t0).count());
        best_read = std::min(best_read, std::chrono::duration<double>(t2 - t1).count());
    }
    std::remove(path.c_str());
    const double mb = static_cast<double>(bytes) / 1e6;
    std::printf("grid %d x %d, %.1f MB of text\n", nx, ny, mb);
    std::printf("write (format + file): %.3f s  %.0f MB/s\n", best_write, mb / best_write);
    std::printf("read  (file + parse):  %.3f s  %.0f MB/s\n", best_read, mb / best_read);
    return 0;
}
