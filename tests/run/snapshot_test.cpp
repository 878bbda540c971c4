/*
 * Checks how snapshots are named and written. The naming test only compares returned strings; the
 * other fills a 2 by 3 grid, calls write_snapshot once from inside a scratch folder, then checks
 * both the state it leaves in memory and the text of the files.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "io/list_reader.hpp"
#include "run/snapshot.hpp"
#include "support/scenario.hpp"

namespace vq::testing {
namespace {

TEST(Snapshot, NamesHoldThreeDigitsThenAsterisks)
{
    EXPECT_EQ(snapshot_name("output\\eta", 1), "output/eta001.mdt");
    EXPECT_EQ(snapshot_name("output\\dbed", 7), "output/dbed007.mdt");
    EXPECT_EQ(snapshot_name("output\\u", 999), "output/u999.mdt");
    // From 1000 on the number no longer fits, so all later snapshots of a stem share one name.
    EXPECT_EQ(snapshot_name("output\\u", 1000), "output/u***.mdt");
    EXPECT_EQ(snapshot_name("output\\bed", 12345), "output/bed***.mdt");
}

// Depth and velocity are masked in place below 0.1 m of water; 0.1 m itself is wet.
TEST(Snapshot, MasksShallowCellsInPlaceAndWritesFourFiles)
{
    const fs::path dir = fresh_folder("snapshot");
    fs::create_directory(dir / "output");
    const fs::path here = fs::current_path();
    // The output paths are relative, so the working directory decides where the files land.
    fs::current_path(dir);

    ModelState s;
    s.allocate_grid(2, 3);
    s.grid.dx = 5.0f;
    const float depth[2][3] = {{0.05f, 0.1f, 0.0f}, {2.0f, 0.099f, 10000.0f}};
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 3; ++j) {
            s.bed.zb(i, j) = -1.0f;
            s.flow.eta(i, j) = s.bed.zb(i, j) + depth[i - 1][j - 1];
            s.flow.u(i, j) = 0.5f;
            s.bed.dep(i, j) = -1.0f;
            s.bed.dep0(i, j) = -1.25f;
        }
    s.flow.eta(1, 2) = -0.9f; // exactly 0.1 m in single precision terms: -0.9f - -1.0f
    write_snapshot(s, 3);
    fs::current_path(here);

    // Rounding makes this slightly more than 0.1f, so the expected depth comes from the same
    // subtraction, not a literal.
    const float h12 = -0.9f - -1.0f;
    EXPECT_EQ(s.flow.D(1, 1), 0.0f);
    EXPECT_EQ(s.flow.D(1, 2), h12 >= 0.1f ? h12 : 0.0f);
    EXPECT_EQ(s.flow.u(1, 1), 0.0f);
    EXPECT_EQ(s.flow.u(2, 1), 0.5f);
    EXPECT_EQ(s.flow.u(2, 2), 0.0f);

    const std::string eta_text = read_file(dir / "output/eta003.mdt");
    const auto eta = split_lines(eta_text);
    ASSERT_EQ(eta.size(), 3u);
    EXPECT_EQ(eta[0], "    2    3      0.00      0.00      5.00");
    // The eta file holds masked depth, not surface level: cell (2, 1) has surface 1.0 but prints
    // 2.000. 10000.000 needs nine characters, so the eight-wide field fills with asterisks.
    EXPECT_EQ(eta[2], "   2.000   0.000********");
    auto line = [&](const char *name, std::size_t k) {
        const std::string text = read_file(dir / "output" / name);
        return std::string(split_lines(text).at(k));
    };
    EXPECT_EQ(line("u003.mdt", 2), "   0.500   0.000   0.500");
    EXPECT_EQ(line("bed003.mdt", 1), "  -1.000  -1.000  -1.000");
    // Bed change is dep minus dep0: -1.0 - (-1.25) = 0.25.
    EXPECT_EQ(line("dbed003.mdt", 1), "   0.250   0.250   0.250");
    fs::remove_all(dir);
}

} // namespace
} // namespace vq::testing
