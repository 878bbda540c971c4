// Grids beyond 1099 x 1599 cells (--large-grid) and the memory they need.
#include <gtest/gtest.h>

#include "../support/product_scenario.hpp"
#include "io/system_memory.hpp"
#include "state/model_state.hpp"

namespace vq::testing {
namespace {

TEST(LargeGrid, EstimateIsWhatTheGridTakes)
{
    for (const bool sediment : {false, true})
        for (const auto &[nx, ny] : {std::pair{7, 5}, std::pair{30, 1700}}) {
            ModelState s;
            s.allocate_grid(nx, ny);
            if (sediment) s.allocate_sediment();
            EXPECT_EQ(ModelState::grid_bytes(nx, ny, sediment), s.field_bytes() + s.work_bytes())
                << nx << " x " << ny << (sediment ? " with sediment" : "");
        }
    for (const auto &[nx, ny] : {std::pair{7, 5}, std::pair{30, 1700}}) {
        PressureSystem nh;
        nh.allocate(nx, ny);
        EXPECT_EQ(PressureSystem::bytes_for(nx, ny), nh.bytes()) << nx << " x " << ny << " non-hydrostatic";
    }
    EXPECT_GT(available_memory().bytes, 0u);
    EXPECT_EQ(bytes_text(3u << 29), "1.5 GiB");
}

// A sloping beach of nx x ny cells, a short run.
fs::path beach(const std::string &name, int nx, int ny)
{
    const fs::path d = fresh_folder(name);
    write_file(d / "vornaquell.ctl", control_text("1.0 3.0 1.0", "1.0 1.0 2", "0.0 0.5"));
    write_grid(d / "bathy.dat", nx, ny, 10.0f, 2, [&](int i, int j) {
        return -4.0f + 6.0f * static_cast<float>(i) / static_cast<float>(nx) + 0.001f * static_cast<float>(j % 7);
    });
    write_grid(d / "rough.dat", nx, ny, 10.0f, 5, [](int, int) { return 0.0009f; });
    write_grid(d / "occ.dat", nx, ny, 10.0f, 2, [](int, int) { return 0.0f; });
    fs::create_directory(d / "output");
    return d;
}

TEST(LargeGrid, GridJustBeyondTheLimitRunsWithTheOption)
{
    const struct {
        int nx, ny;
        const char *limit;
    } cases[] = {{1100, 4, "nx = 1100 is outside the accepted range 2..1099"},
                 {24, 1600, "ny = 1600 is outside the accepted range 2..1599"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.nx) + " x " + std::to_string(c.ny));
        const fs::path d = beach("large", c.nx, c.ny);
        const RunResult refused = run_program(d);
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find(c.limit), std::string::npos) << refused.err;
        EXPECT_FALSE(fs::exists(d / "depth.mdt"));

        // Several threads, so that the solver's helpers hand rows over beyond
        // the old limit; the files are those of one thread.
        const RunResult four = run_program(d, "--large-grid");
        ASSERT_EQ(four.status, 0) << four.err;
        const std::string eta = read_file(d / snapshot_file("eta", 2));
        EXPECT_FALSE(eta.empty());
        const fs::path one = beach("large_one", c.nx, c.ny);
        const std::string cmd =
            "cd '" + one.string() + "' && OMP_NUM_THREADS=1 '" + VQ_BINARY + "' --large-grid >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        EXPECT_EQ(read_file(one / snapshot_file("eta", 2)), eta);
        EXPECT_EQ(read_file(one / snapshot_file("u", 2)), read_file(d / snapshot_file("u", 2)));
        fs::remove_all(one);
        fs::remove_all(d);
    }
}

TEST(LargeGrid, GridBeyondTheMemoryIsRefusedBeforeAllocating)
{
    // Only the header is read before the estimate.
    const fs::path d = beach("huge", 4, 4);
    write_file(d / "bathy.dat", "200000 200000 0.0 0.0 10.0\n");
    const RunResult r = run_program(d, "--large-grid");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("bathy.dat: a grid of 200000 x 200000 cells needs "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" GiB for the fields of the model, the reading of its files and the products of the run, "
                         "but only "),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(d / "depth.mdt"));
    fs::remove_all(d);
}

// (AddressSanitizer cannot start under an address-space limit.)
#if !defined(__SANITIZE_ADDRESS__)
TEST(LargeGrid, MemoryCheckCountsTheReadingOfTheFilesAndTheProducts)
{
    // Under an address-space limit the fields fit, with room for the
    // program's own (taken as at most 300 MiB), but not the text of a grid
    // file while it is read and the buffers of the maxima and the NetCDF
    // file: refused before anything is allocated, not failing in the run.
    const int n = 4000;
    const std::size_t cells = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    const fs::path d = beach("products_memory", 4, 4);
    write_file(d / "bathy.dat", std::to_string(n) + " " + std::to_string(n) + " 0.0 0.0 10.0\n");
    const std::size_t limit = ModelState::grid_bytes(n, n, false) + (std::size_t{300} << 20) + 24 * cells;
    const RunResult r = run_in(d, "/bin/sh",
                               "-c 'ulimit -v " + std::to_string(limit / 1024) + " && exec \"" + VQ_BINARY +
                                   "\" --large-grid --maxima --netcdf'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("bathy.dat: a grid of 4000 x 4000 cells needs "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the reading of its files and the products of the run"), std::string::npos) << r.err;
    fs::remove_all(d);
}

TEST(LargeGrid, AddressSpaceLimitIsHonoured)
{
    // 3000 x 3000 cells need about 3 GiB; the limit leaves 1.5 GiB.
    const fs::path d = beach("limited", 4, 4);
    write_file(d / "bathy.dat", "3000 3000 0.0 0.0 10.0\n");
    const std::string cmd =
        "cd '" + d.string() + "' && ulimit -v 1572864 && '" + VQ_BINARY + "' --large-grid >out.txt 2>err.txt";
    const int rc = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 1);
    const std::string err = read_file(d / "err.txt");
    EXPECT_NE(err.find("a grid of 3000 x 3000 cells needs "), std::string::npos) << err;
    EXPECT_NE(err.find("left by the address-space limit (ulimit -v)"), std::string::npos) << err;
    // the pressure of the non-hydrostatic correction is counted with the fields
    const std::string nh = "cd '" + d.string() + "' && ulimit -v 1572864 && '" + VQ_BINARY +
                           "' --large-grid --non-hydrostatic >out.txt 2>err.txt";
    const int rc_nh = std::system(nh.c_str());
    EXPECT_EQ(WIFEXITED(rc_nh) ? WEXITSTATUS(rc_nh) : -1, 1);
    EXPECT_NE(read_file(d / "err.txt").find("for the fields of the model (with the non-hydrostatic pressure)"),
              std::string::npos)
        << read_file(d / "err.txt");
    fs::remove_all(d);
}
#endif

} // namespace
} // namespace vq::testing
