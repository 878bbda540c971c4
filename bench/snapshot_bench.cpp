// The four files of a full-size snapshot (1099 x 1599 cells): the program's
// writer against a plain writer that formats every value with printf, on
// the same values; both must write the same bytes.
//
//   bench_snapshot [repeats]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "full_grid.hpp"
#include "run/snapshot.hpp"
#include "state/model_state.hpp"

namespace {

namespace fs = std::filesystem;

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One file with printf per value, in the same layout.
void printf_grid(const std::string &name, const vq::ModelState &s, float (*value)(const vq::ModelState &, int, int))
{
    std::FILE *f = std::fopen(name.c_str(), "wb");
    std::fprintf(f, "%5d%5d%10.2f%10.2f%10.2f\n", s.grid.nx, s.grid.ny, 0.0, 0.0, static_cast<double>(s.grid.dx));
    // Each i starts a new line and its values run along j, ten to a line. With ny = 1599 that
    // makes 159 full lines and a last one of nine values; where ny is a multiple of ten, the
    // joined condition still gives a single newline.
    for (int i = 1; i <= s.grid.nx; ++i)
        for (int j = 1; j <= s.grid.ny; ++j) {
            std::fprintf(f, "%8.3f", static_cast<double>(value(s, i, j)));
            if (j % 10 == 0 || j == s.grid.ny) std::fputc('\n', f);
        }
    std::fclose(f);
}

// Works on the state itself: D is rewritten and u cleared in shallow cells. eta and the bed stay
// as they are, so a further call finds the same values. The files go to output/ under the current
// folder, which must exist.
void printf_snapshot(vq::ModelState &s, int n)
{
    // The same masking as the program's writer, then one printf per value.
    for (int j = 1; j <= s.grid.ny; ++j)
        for (int i = 1; i <= s.grid.nx; ++i) {
            const float depth = s.flow.eta(i, j) - s.bed.zb(i, j);
            // With eta 0.30 over a bed at 0.25 the depth is 0.05, so D becomes 0 and the next loop
            // clears u there too.
            s.flow.D(i, j) = depth >= 0.1f ? depth : 0.0f;
        }
    for (int j = 1; j <= s.grid.ny; ++j)
        for (int i = 1; i <= s.grid.nx; ++i)
            if (s.flow.D(i, j) < 0.1f) s.flow.u(i, j) = 0.0f;
    char num[8];
    std::snprintf(num, sizeof num, "%03d", n);
    printf_grid(std::string("output/eta") + num + ".mdt", s,
                [](const vq::ModelState &m, int i, int j) { return m.flow.D(i, j); });
    printf_grid(std::string("output/u") + num + ".mdt", s,
                [](const vq::ModelState &m, int i, int j) { return m.flow.u(i, j); });
    printf_grid(std::string("output/bed") + num + ".mdt", s,
                [](const vq::ModelState &m, int i, int j) { return m.bed.dep(i, j); });
    // On the benchmark's grid this difference stays within about 0.01, so many values round to
    // zero. printf keeps the sign, -0.0003 giving -0.000, and the other writer has to match that
    // as well.
    printf_grid(std::string("output/dbed") + num + ".mdt", s,
                [](const vq::ModelState &m, int i, int j) { return m.bed.dep(i, j) - m.bed.dep0(i, j); });
}

// Binary mode keeps every byte as written, so comparing two strings compares the files exactly.
std::string read_all(const fs::path &p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

} // namespace

int main(int argc, char **argv)
{
    const int repeats = argc > 1 ? std::atoi(argv[1]) : 3;
    const fs::path dir = vq::bench::enter_fresh_folder("vq_bench_snapshot");
    static vq::ModelState s;
    vq::bench::fill_full_grid(s);

    double best_program = 1e30, best_printf = 1e30;
    // Both writers run in each repeat on the same state, under numbers 1 and 2 so that neither
    // overwrites the other's files. The best time of each is the one least disturbed by other
    // load.
    for (int r = 0; r < repeats; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        vq::write_snapshot(s, 1);
        best_program = std::min(best_program, seconds_since(t0));
        const auto t1 = std::chrono::steady_clock::now();
        printf_snapshot(s, 2);
        best_printf = std::min(best_printf, seconds_since(t1));
    }
    bool same = true;
    std::size_t bytes = 0;
    for (const char *stem : {"eta", "u", "bed", "dbed"}) {
        const std::string a = read_all(dir / "output" / (std::string(stem) + "001.mdt"));
        const std::string b = read_all(dir / "output" / (std::string(stem) + "002.mdt"));
        // One differing pair keeps this false for the rest of the loop.
        same = same && a == b;
        bytes += a.size();
    }
    std::printf("snapshot of %d x %d cells, four files, %.1f MB\n", s.grid.nx, s.grid.ny,
                static_cast<double>(bytes) / 1e6);
    std::printf("program's writer:      %.1f ms\n", 1e3 * best_program);
    std::printf("printf per value:      %.1f ms\n", 1e3 * best_printf);
    std::printf("ratio %.1f; files %s\n", best_printf / best_program, same ? "identical" : "DIFFER");
    // Steps out of the folder first, since it is still the working directory of the process.
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    // The exit status reports the comparison, not the speed, so a script can use the run as a
    // check.
    return same ? 0 : 1;
}
