// A source at t = 0: the sea lifted above still water (--initial-surface) and
// the bed moved (--initial-bed-change).
#include <gtest/gtest.h>

#include <algorithm>

#include "support/model_builder.hpp"
#include "support/product_scenario.hpp"

namespace vq::testing {
namespace {

// On a beach, a surface lifted or drawn down stands on the sea and nowhere
// else: land stays dry, and a cell whose bed lies above the drawn-down sea
// falls dry.
TEST(InitialSurface, LiftsTheSeaWhereStillWaterCoversTheBedAndLeavesLandDry)
{
    Scenario c;
    c.nx = product_nx;
    c.ny = product_ny;
    c.dx = product_dx;
    c.bed = product_bed;
    ModelState still;
    prepare(still, c);
    for (const float lift : {0.5f, -1.0f}) {
        ModelState s;
        c.surface = [lift](int, int) { return lift; };
        prepare(s, c);
        int dry_by_drawdown = 0;
        for_each_cell(s, [&](int i, int j) {
            // the initial state's own rule: D = max(eta - zb, 0), eta = zb + D
            const float zb = still.bed.zb(i, j);
            const float sea = zb < 0.0f ? lift : 0.0f;
            const float eta = zb + std::max(sea - zb, 0.0f);
            ASSERT_EQ(s.flow.eta(i, j), eta) << "lift " << lift << " at " << i << ", " << j;
            ASSERT_EQ(s.flow.etao(i, j), eta);
            if (zb < 0.0f && lift < zb) ++dry_by_drawdown;
        });
        if (lift < 0.0f) {
            EXPECT_GT(dry_by_drawdown, 0) << "the fixture has sea shallower than the draw-down";
        }
    }
}

void write_uniform(const fs::path &p, float v, int nx = product_nx, int ny = product_ny)
{
    write_grid(p, nx, ny, product_dx, 3, [v](int, int) { return v; });
}

// Zero grids give the run without them, to the byte; a lowered bed shows in
// the bed snapshots, while the bed change is measured from the moved bed.
TEST(InitialGrids, ZeroGridsChangeNothingAndAMovedBedIsTheNewReference)
{
    const fs::path plain = product_folder("initial_plain");
    ASSERT_EQ(run_program(plain).status, 0);
    const fs::path zero = product_folder("initial_zero");
    write_uniform(zero / "surface.dat", 0.0f);
    write_uniform(zero / "change.dat", 0.0f);
    const RunResult z = run_program(zero, "--initial-surface surface.dat --initial-bed-change change.dat");
    ASSERT_EQ(z.status, 0) << z.err;
    for (const char *f : {"output/eta010.mdt", "output/bed010.mdt", "output/dbed010.mdt", "depth.mdt"})
        EXPECT_EQ(read_file(zero / f), read_file(plain / f)) << f;

    const fs::path moved = product_folder("initial_moved");
    write_uniform(moved / "change.dat", -0.5f);
    const RunResult m = run_program(moved, "--initial-bed-change change.dat");
    ASSERT_EQ(m.status, 0) << m.err;
    const GridText bed = read_grid_text(moved / "output/bed001.mdt"),
                   bed0 = read_grid_text(plain / "output/bed001.mdt");
    const GridText dbed = read_grid_text(moved / "output/dbed001.mdt"),
                   dbed0 = read_grid_text(plain / "output/dbed001.mdt");
    // the land at the head of the beach, which the first second's flow does not reach
    for (int i = 31; i <= product_nx; ++i)
        for (int j = 1; j <= product_ny; ++j) {
            ASSERT_NEAR(bed.value(i, j), bed0.value(i, j) - 0.5f, 0.0011f) << i << ", " << j;
            ASSERT_EQ(dbed(i, j), dbed0(i, j)) << i << ", " << j;
        }
    EXPECT_EQ(read_file(moved / "depth.mdt"), read_file(plain / "depth.mdt")) << "depth.mdt holds the bed as read";
    fs::remove_all(plain);
    fs::remove_all(zero);
    fs::remove_all(moved);
}

// A rise time of 0 is the sudden source, to the byte; a long one starts the
// run from still water, the sea rising by T's share each step.
TEST(InitialGrids, RiseTimeOfZeroIsTheSuddenSourceAndALongOneStartsFromStillWater)
{
    const char *files[] = {"output/eta001.mdt", "output/eta010.mdt", "output/bed010.mdt", "output/dbed010.mdt"};
    std::string sudden[4];
    for (const char *rise : {"", " --rise-time 0", " --rise-time 400"}) {
        const fs::path d = product_folder("initial_rise");
        write_uniform(d / "surface.dat", 0.3f);
        const RunResult r = run_program(d, std::string("--initial-surface surface.dat") + rise);
        ASSERT_EQ(r.status, 0) << rise << ": " << r.err;
        if (*rise == '\0') {
            for (int k = 0; k < 4; ++k)
                sudden[k] = read_file(d / files[k]);
        } else if (std::string(rise) == " --rise-time 0") {
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(read_file(d / files[k]), sudden[k]) << files[k];
        } else {
            // the first snapshot's depth at sea (a second or two of 400), away from
            // the imposed western edge, which holds the sea at the series:
            // the sudden source's less its 0.3 m, but half a percent of it
            write_file(d / "sudden.mdt", sudden[0]);
            const GridText rising = read_grid_text(d / files[0]), lifted = read_grid_text(d / "sudden.mdt");
            for (int i = 4; i <= 16; ++i)
                EXPECT_NEAR(std::stof(lifted(i, 5)) - std::stof(rising(i, 5)), 0.3f, 0.01f) << "cell " << i;
            EXPECT_NE(read_file(d / files[1]), sudden[1]);
        }
        fs::remove_all(d);
    }
}

TEST(InitialGrids, BadGridsAreRefusedNamingTheFileAndTheValue)
{
    struct Case {
        const char *name, *option;
        std::string text; // empty: no file
        const char *message;
    };
    const fs::path d = product_folder("initial_bad");
    write_uniform(d / "small.dat", 0.0f, product_nx - 1);
    write_grid(d / "large.dat", product_nx, product_ny, product_dx, 3,
               [](int i, int j) { return i == 7 && j == 3 ? 150.0f : 0.1f; });
    std::string letters = read_file(d / "small.dat");
    const Case cases[] = {
        {"small.dat", "--initial-surface", "",
         "small.dat: line 1: a grid of 39 x 10 cells; the bathymetry has 40 x 10"},
        {"large.dat", "--initial-bed-change", "", "large.dat: cell i = 7, j = 3: 150 m is beyond"},
        {"letters.dat", "--initial-surface", "header\n", "letters.dat: line 1: the header does not begin"},
        {"missing.dat", "--initial-surface", "", "missing.dat"},
        // a GeoTIFF by its first bytes, whatever its name: placed through a
        // georef.json this folder lacks, or refused by a program without GDAL
        {"looks.dat", "--initial-surface", "",
         VQ_READS_RASTERS ? "looks.dat: a GeoTIFF on the map is placed on the grid through the scenario's georef.json"
                          : "looks.dat: a GeoTIFF on the map, and this vornaquell was built without GDAL"},
    };
    write_file(d / "looks.dat", std::string("II*\0", 4) + "the rest of a TIFF");
    write_file(d / "letters.dat", "header\n");
    for (const Case &c : cases) {
        const RunResult r = run_program(d, std::string(c.option) + " " + c.name);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    }
    fs::remove_all(d);
}

} // namespace
} // namespace vq::testing
