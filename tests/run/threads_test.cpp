// The program's output does not depend on the number of threads: a run on
// one thread and runs on several write the same bytes, console included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "state/parallel.hpp"
#include "support/process.hpp"
#include "support/scenario.hpp"

namespace vq::testing {
namespace {

constexpr int nx = 200, ny = 170;
constexpr float dx = 10.0f;

// A shelf with a low island near the western edge, which the wave floods
// within the run, rising in the east to a beach with a bay and a town.
float bed(int i, int j)
{
    if (i >= 9 && i <= 15 && j >= 50 && j <= 120) return 0.3f + 0.05f * static_cast<float>(i % 3);
    const float shore = 160.0f + 15.0f * std::exp(-std::pow((static_cast<float>(j) - 85.0f) / 25.0f, 2.0f));
    const float x = static_cast<float>(i);
    if (x < 100.0f) return -8.0f;
    if (x < shore) return -8.0f + 8.0f * (x - 100.0f) / (shore - 100.0f);
    return (x - shore) * 0.1f;
}

bool town(int i, int j)
{
    return i > 180 && i < 197 && j > 40 && j < 130;
}

float occupancy(int i, int j)
{
    return town(i, j) && (i % 6 < 4) && (j % 6 < 4) ? 40.0f + 5.0f * static_cast<float>(j % 5) : 0.0f;
}

float roughness(int i, int j)
{
    return bed(i, j) < 0.0f ? 0.0004f : town(i, j) ? 0.0016f : 0.0009f;
}

fs::path scenario(const std::string &name, bool sediment)
{
    const fs::path d = fresh_folder(name);
    write_grid(d / "bathy.dat", nx, ny, dx, 2, bed);
    write_grid(d / "rough.dat", nx, ny, dx, 5, roughness);
    write_grid(d / "occ.dat", nx, ny, dx, 2, occupancy);
    const std::string head = "1.0 12.0 3.0\n1.0 0.6 9\n0.0 2.0 2.5 1.0 0.0 -0.8 -1.2 -0.5 0.0\nbathy.dat\n0\n1 "
                             "0.0\nrough.dat\n1 0.0\nocc.dat\n";
    if (sediment) {
        write_grid(d / "mask.dat", nx, ny, dx, 2, [](int i, int j) {
            return (i <= 2 || j <= 2 || i >= nx - 1 || j >= ny - 1 || (i == 178 && j > 40 && j < 130)) ? 1.0f : 0.0f;
        });
        write_file(d / "vornaquell.ctl", head + "yes\nmask.dat\n0 8.0\nnone\n0.0002\nnone\n0.4\n2.65\n");
    } else {
        write_file(d / "vornaquell.ctl", head + "no\n");
    }
    fs::create_directory(d / "output");
    return d;
}

// Every file the run left in the folder (inputs included), with the console.
std::map<std::string, std::string> run_with_threads(const fs::path &d, const std::optional<int> &threads)
{
    const char *old = std::getenv("OMP_NUM_THREADS");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    if (threads)
        setenv("OMP_NUM_THREADS", std::to_string(*threads).c_str(), 1);
    else
        unsetenv("OMP_NUM_THREADS");
    const RunResult r = run_program(d);
    if (saved)
        setenv("OMP_NUM_THREADS", saved->c_str(), 1);
    else
        unsetenv("OMP_NUM_THREADS");

    std::map<std::string, std::string> files;
    files["(exit status)"] = std::to_string(r.status);
    files["(standard output)"] = r.out;
    files["(standard error)"] = r.err;
    for (const auto &e : fs::recursive_directory_iterator(d))
        if (e.is_regular_file()) files[fs::relative(e.path(), d).string()] = read_file(e.path());
    for (const auto &e : fs::directory_iterator(d / "output"))
        fs::remove(e.path());
    fs::remove(d / "checkwrite.dat");
    fs::remove(d / "depth.mdt");
    return files;
}

void expect_same_bytes_for_any_thread_count(bool sediment)
{
    // Big enough for the loops to be shared among four threads.
    ASSERT_GE(static_cast<long>(nx) * ny, 4 * cells_per_thread);
    const fs::path d = scenario(sediment ? "threads_sed" : "threads", sediment);
    const auto one = run_with_threads(d, 1);
    ASSERT_EQ(one.at("(exit status)"), "0") << one.at("(standard error)");
    ASSERT_GE(one.size(), 3u + 5u + 4u * 4u) << "the run should write several snapshots";
    // 2: one thread per direction; 3 and 4: with helper threads; unset: all cores.
    for (const std::optional<int> threads :
         {std::optional<int>(2), std::optional<int>(3), std::optional<int>(4), std::optional<int>()}) {
        const auto many = run_with_threads(d, threads);
        const std::string label = threads ? std::to_string(*threads) + " threads" : "all cores";
        ASSERT_EQ(many.size(), one.size()) << label;
        for (const auto &[name, bytes] : one) {
            ASSERT_TRUE(many.count(name)) << label << ": " << name << " missing";
            EXPECT_TRUE(many.at(name) == bytes) << label << ": " << name << " differs";
        }
    }
    fs::remove_all(d);
}

TEST(Threads, HydrodynamicRunWritesTheSameBytesOnAnyNumberOfThreads)
{
    expect_same_bytes_for_any_thread_count(false);
}

TEST(Threads, SedimentRunWritesTheSameBytesOnAnyNumberOfThreads)
{
    expect_same_bytes_for_any_thread_count(true);
}

// The spin of OpenMP's waits, as the runtime reports it at its start
// (libgomp's OMP_DISPLAY_ENV) in a run whose environment sets `settings`:
// the program's own spin unless the user chose a wait policy or a spin. The
// standard output is the same in every case.
TEST(Threads, OpenMPWaitsSpinBrieflyUnlessTheUserChoseOtherwise)
{
    const fs::path d = fresh_folder("openmp_waits");
    const std::string plain = run_program(d, "--version").out;
    const struct {
        std::string settings, spin;
    } cases[] = {
        {"", "GOMP_SPINCOUNT = '10000'"},
        {"GOMP_SPINCOUNT=5", "GOMP_SPINCOUNT = '5'"},
        {"OMP_WAIT_POLICY=passive", "GOMP_SPINCOUNT = '0'"},
    };
    for (const auto &c : cases) {
        const RunResult r = run_in(d, "/usr/bin/env",
                                   "-u GOMP_SPINCOUNT -u OMP_WAIT_POLICY OMP_DISPLAY_ENV=verbose " + c.settings + " '" +
                                       std::string(VQ_BINARY) + "' --version");
        if (r.err.find("OPENMP DISPLAY ENVIRONMENT") == std::string::npos)
            GTEST_SKIP() << "not built with libgomp: " << r.err;
        EXPECT_EQ(r.status, 0) << c.settings;
        EXPECT_EQ(r.out, plain) << c.settings;
        EXPECT_NE(r.err.find(c.spin), std::string::npos) << c.settings << ": " << r.err;
    }
    // Started again, the process keeps the program's name (ps, pgrep, top):
    // read from the ended child before it is reaped.
    const Child child = start_program(d, {"--version"});
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOWAIT), 0);
    const std::string name = read_file("/proc/" + std::to_string(child.pid) + "/comm");
    EXPECT_EQ(name, fs::path(VQ_BINARY).filename().string().substr(0, 15) + "\n");
    EXPECT_EQ(finish_program(child).status, 0);
    fs::remove_all(d);
}

} // namespace
} // namespace vq::testing
