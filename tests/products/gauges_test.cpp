// Gauges: the gauge file, the placing of gauges on the grid, and the CSV
// they record.
#include <gtest/gtest.h>

#include <map>

#include "io/errors.hpp"
#include "products/gauges.hpp"
#include "support/product_scenario.hpp"

namespace vq::testing {
namespace {

// The way the numbers are written decides their meaning: two integers are a cell, two reals are
// metres. The text is passed in directly, and the file name given with it needs no file on disk.
TEST(Gauges, FileGivesCellsOrMetres)
{
    const auto g = parse_gauges("g.txt", "# name  i j  or  x y\n"
                                         "offshore 1 5\n"
                                         "\n"
                                         "   pier,302.5,97.5   # on the pier head\n"
                                         "\"Harbour mouth, west\"\t12 3\n"
                                         "'quay' 1.5e2 0.\r\n");
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g[0].name, "offshore");
    EXPECT_FALSE(g[0].in_metres);
    EXPECT_EQ(g[0].i, 1);
    EXPECT_EQ(g[0].j, 5);
    EXPECT_EQ(g[0].line, 2);
    EXPECT_EQ(g[1].name, "pier");
    EXPECT_TRUE(g[1].in_metres);
    EXPECT_EQ(g[1].x, 302.5);
    EXPECT_EQ(g[1].y, 97.5);
    EXPECT_EQ(g[1].line, 4);
    // Within quotes the comma and the spaces belong to the name; outside them a comma, a space or
    // a tab separates the fields.
    EXPECT_EQ(g[2].name, "Harbour mouth, west");
    EXPECT_EQ(g[3].name, "quay");
    // An exponent makes a number real even without a decimal point, so 1.5e2 is 150 m. The
    // carriage return at the end of that line must not spoil the number before it.
    EXPECT_EQ(g[3].x, 150.0);
    EXPECT_EQ(g[3].y, 0.0);
}

// Passes only if f throws an InputError whose text contains the message. Any other exception type
// is not caught here and fails the calling test.
void expect_input_error(const std::function<void()> &f, const std::string &message)
{
    try {
        f();
        // Reached only when f returns normally, which means the bad input was accepted.
        ADD_FAILURE() << "accepted; expected: " << message;
    } catch (const InputError &e) {
        EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
}

TEST(Gauges, MalformedLineNamesFileAndLine)
{
    // The messages are fragments, so some leave out the file name or the end of the sentence. Text
    // that is no number is reported as such before the mix of integer and real is considered, as
    // 'a 1 two' shows, and 'nan.' is refused despite its point. 12345678901 is a valid integer but
    // does not fit a 32-bit int.
    const struct {
        const char *text;
        const char *message;
    } cases[] = {
        {"a 1 2\nb 3\n", "g.txt, line 2: a gauge is a name and two numbers"},
        {"a 1 2 3\n", "g.txt, line 1: a gauge is a name and two numbers"},
        {"a 1 2.5\n", "line 1: gauge 'a' mixes an integer and a real"},
        {"a one two\n", "line 1: the position of gauge 'a' ('one' 'two') is not two numbers"},
        {"a 1 two\n", "line 1: the position of gauge 'a' ('1' 'two') is not two numbers"},
        {"a 1.5 y.5\n", "line 1: the position of gauge 'a'"},
        {"a nan. 2.0\n", "line 1: the position of gauge 'a'"},
        {"a 12345678901 1\n", "line 1: the cell of gauge 'a' ('12345678901' '1') is too far outside"},
        {"\"a 1 2\n", "line 1: the quote \" of the name is not closed"},
        {"a 1 2\n# b\nc 1 1\na 2 2\n", "line 4: the gauge name 'a' is used on line 1 already"},
        {"# only comments\n\n", "g.txt: the gauge file lists no gauge"},
    };
    for (const auto &c : cases) {
        // Adds the input text to a failure report, as all cases fail at the same source line.
        SCOPED_TRACE(c.text);
        expect_input_error([&] { parse_gauges("g.txt", c.text); }, c.message);
    }
}

// A cell owns its west and south edges but not its east and north ones, so a point on a shared
// edge belongs to exactly one cell.
TEST(Gauges, PlacedInTheCellThatHoldsThePoint)
{
    // 40 x 10 cells of 5 m: x from 0 to 200 m, y from 0 to 50 m
    auto g = parse_gauges("g.txt", "sw 0.0 0.0\nedge 5.0 4.999\nne 199.99 49.99\ncell 40 10\n");
    place_gauges(g, "g.txt", 40, 10, 5.0f);
    // Cells count from 1, so i is the whole part of x / 5 plus 1: x = 5.0 gives 2, y = 4.999 gives
    // 1, x = 199.99 gives 40. The last gauge was given as a cell and keeps its numbers.
    const int expect[][2] = {{1, 1}, {2, 1}, {40, 10}, {40, 10}};
    for (std::size_t k = 0; k < g.size(); ++k) {
        EXPECT_EQ(g[k].i, expect[k][0]) << g[k].name;
        EXPECT_EQ(g[k].j, expect[k][1]) << g[k].name;
    }
    // x = 200 would fall in column 41 and is outside. y = -0.5 guards the low side: cutting -0.1
    // towards zero would wrongly put it in row 1.
    const struct {
        const char *text;
        const char *message;
    } outside[] = {
        {"a 1 1\nfar 200.0 10.0\n", "g.txt, line 2: gauge 'far' at x = 200 m, y = 10 m lies outside the grid"},
        {"below 10.0 -0.5\n", "line 1: gauge 'below'"},
        {"zero 0 5\n", "line 1: gauge 'zero' at cell (i = 0, j = 5) lies outside the grid (i = 1..40, j = 1..10)"},
        {"north 3 11\n", "gauge 'north' at cell (i = 3, j = 11)"},
    };
    for (const auto &c : outside) {
        SCOPED_TRACE(c.text);
        // Parsed outside the checked call, so an error from the parser cannot pass for one from
        // the placing.
        auto gs = parse_gauges("g.txt", c.text);
        expect_input_error([&] { place_gauges(gs, "g.txt", 40, 10, 5.0f); }, c.message);
    }
}

// Runs the program once and checks the gauge CSV against the grid snapshots of the same run, at
// the rows whose time is a snapshot time.
TEST(Gauges, CsvReproducesTheSnapshotsAtSnapshotTimes)
{
    const fs::path d = product_folder("gauges");
    // in the sea, on the beach the wave floods, on land it never reaches, and
    // on the inflow column
    write_file(d / "g.txt", "sea 8 5\nbeach 102.5 27.5\n\"top, dry\" 39 6\nboundary 1 4\n");
    const RunResult r = run_program(d, "--gauges g.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = read_csv(d / "output/gauges.csv");
    ASSERT_GT(rows.size(), 100u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"gauge", "time", "surface", "depth", "u", "v", "bed"}));
    // The beach gauge is given in metres: 102.5 / 5 = 20.5 puts it in column 21 and 27.5 / 5 = 5.5
    // in row 6. The key of the third gauge is cut at its comma, because the reader splits there
    // even within quotes.
    const std::map<std::string, std::pair<int, int>> cells = {
        {"sea", {8, 5}}, {"beach", {21, 6}}, {"\"top", {39, 6}}, {"boundary", {1, 4}}};
    // one row per gauge, at the start and after every step, in file order
    ASSERT_EQ((rows.size() - 1) % 4, 0u);
    std::vector<float> times;
    // Takes one block of four rows per time and checks that the gauges keep their file order and
    // share the same time.
    for (std::size_t k = 1; k < rows.size(); k += 4) {
        EXPECT_EQ(rows[k][0], "sea");
        EXPECT_EQ(rows[k + 1][0], "beach");
        EXPECT_EQ(rows[k + 2][0], "\"top");
        EXPECT_EQ(rows[k + 2][1], " dry\""); // the quoted name holds a comma
        EXPECT_EQ(rows[k + 3][0], "boundary");
        // For the third gauge the split name moves the time from field 1 to field 2.
        for (int g = 1; g < 4; ++g)
            EXPECT_EQ(rows[k + static_cast<std::size_t>(g)][1 + (g == 2)], rows[k][1]);
        times.push_back(to_float(rows[k][1]));
    }
    EXPECT_EQ(times.front(), 0.0f);
    EXPECT_GE(times.back(), 40.0f);

    // Works out from the recorded step times which of them carried a snapshot, so that the
    // numbered files can be matched to CSV rows.
    const std::vector<float> snaps = snapshot_times(times, product_dtout);
    ASSERT_GT(snaps.size(), 5u);
    bool beach_flooded = false, beach_dry = false;
    for (std::size_t n = 1; n <= snaps.size(); ++n) {
        const GridText eta = read_grid_text(d / snapshot_file("eta", static_cast<int>(n)));
        const GridText u = read_grid_text(d / snapshot_file("u", static_cast<int>(n)));
        const GridText bed = read_grid_text(d / snapshot_file("bed", static_cast<int>(n)));
        for (std::size_t k = 1; k < rows.size(); ++k) {
            const auto &row = rows[k];
            // Shifts the later fields of that gauge by one; its depth, for instance, is in field 4
            // instead of 3.
            const std::size_t o = row[0] == "\"top" ? 1 : 0; // the comma inside the quoted name
            // An exact comparison, so the snapshot times must be the very floats read from the
            // CSV, not multiples of the output interval.
            if (to_float(row[1 + o]) != snaps[n - 1]) continue;
            const auto [i, j] = cells.at(row[0]);
            SCOPED_TRACE(::testing::Message() << "gauge " << row[0] << " at snapshot " << n);
            const float depth = to_float(row[3 + o]), uc = to_float(row[4 + o]);
            // The eta snapshot is matched with the depth column, not the surface column. The CSV
            // value is first put in the snapshot's three-decimal form, so the comparison is
            // between texts.
            EXPECT_EQ(as_field(depth, 3), eta(i, j));
            EXPECT_EQ(as_field(to_float(row[6 + o]), 3), bed(i, j));
            if (row[0] == "sea") {
                // the mean of the two face velocities of the snapshot
                EXPECT_NEAR(uc, 0.5f * (u.value(i, j) + u.value(i + 1, j)), 0.0011f);
            }
            // Column 1 has a computed velocity only on its east face, u(2, j), so that value
            // stands alone instead of a mean.
            if (row[0] == "boundary") {
                EXPECT_NEAR(uc, u.value(2, j), 0.0006f);
            }
            // The conditional picks one of the two flags, and the assignment sets it.
            if (row[0] == "beach") (depth > 0.0f ? beach_flooded : beach_dry) = true;
            // A dry cell must report exactly zero for both velocity components, even if a
            // neighbouring face carries flow.
            if (depth == 0.0f) {
                EXPECT_EQ(uc, 0.0f);
                EXPECT_EQ(to_float(row[5 + o]), 0.0f);
            }
        }
    }
    // Proves that the beach gauge was seen both wet and dry at snapshot times; otherwise the
    // checks above would have covered one state only.
    EXPECT_TRUE(beach_flooded);
    EXPECT_TRUE(beach_dry);
    fs::remove_all(d);
}

// A malformed line stops the run before the grid is read, a gauge outside the grid only
// afterwards. In both cases no gauge CSV and no first snapshot may be left behind.
TEST(Gauges, BadGaugeFileStopsTheRunNamingFileAndLine)
{
    const struct {
        const char *text;
        const char *message;
        bool input_read; // the grid is needed to find the fault
    } cases[] = {
        {"a 3 4\nb 3\n", "g.txt, line 2:", false},
        {"a 3 4\nb 41 4\n", "g.txt, line 2: gauge 'b' at cell (i = 41, j = 4) lies outside the grid", true},
        {"a 3 4\n\nc 100.0 50.0\n", "g.txt, line 3: gauge 'c' at x = 100 m, y = 50 m lies outside", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The folder is removed at the end of each pass, since files from one case would upset the
        // existence checks of the next.
        const fs::path d = product_folder("badgauges");
        write_file(d / "g.txt", c.text);
        const RunResult r = run_program(d, "--gauges g.txt");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // depth.mdt appears in the folder only once the run has got as far as the grid, so its
        // presence shows at which stage the fault was found.
        EXPECT_EQ(fs::exists(d / "depth.mdt"), c.input_read);
        EXPECT_FALSE(fs::exists(d / "output/gauges.csv"));
        EXPECT_FALSE(fs::exists(d / "output/eta001.mdt"));
        fs::remove_all(d);
    }
    const fs::path d = product_folder("nogauges");
    const RunResult r = run_program(d, "--gauges missing.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("missing.txt"), std::string::npos) << r.err;
    fs::remove_all(d);
}

// Reported after the first snapshot, which the run writes as it always does.
TEST(Gauges, UnwritableCsvIsAnOutputError)
{
    const fs::path d = product_folder("gauges_unwritable");
    write_file(d / "g.txt", "a 1 1\n");
    // A directory under the name of the CSV blocks the creation of the file whatever the user's
    // permissions. The call makes only the last part of the path, so the output folder must exist
    // already.
    fs::create_directory(d / "output/gauges.csv");
    const RunResult r = run_program(d, "--gauges g.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("output/gauges.csv: cannot create the file"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(d / "output/eta001.mdt"));
    // The run must end at the failure instead of carrying on without its gauges.
    EXPECT_FALSE(fs::exists(d / "output/eta002.mdt"));
    fs::remove_all(d);
}

} // namespace
} // namespace vq::testing
