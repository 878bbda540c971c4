// The program run as a user runs it, in scenario folders written here.
#include <gtest/gtest.h>

#include "io/grid_file.hpp"
#include "io/list_reader.hpp"
#include "support/scenario.hpp"

namespace vq::testing {
namespace {

// A 12 x 8 sloping beach: sea in the west, land in the east.
float beach_bed(int i, int)
{
    // Rises 0.5 per cell along i and is the same for every j: -3.0 at i = 1, 0.0 at i = 7 and 2.5
    // at i = 12. The tests below rely on these end values.
    return -3.0f + 0.5f * static_cast<float>(i - 1);
}

// Writes a complete scenario that a test then changes by overwriting or deleting files, so such
// changes must come after this call.
fs::path beach_folder(const std::string &name, const std::string &ctl, bool with_output = true)
{
    const fs::path d = fresh_folder(name);
    write_file(d / "vornaquell.ctl", ctl);
    write_grid(d / "bathy.dat", 12, 8, 10.0f, 2, beach_bed);
    write_grid(d / "rough.dat", 12, 8, 10.0f, 5, [](int, int) { return 0.0009f; });
    // The occupied cells, i = 10 to 12, lie on land, where the bed stands at 1.5 to 2.5.
    write_grid(d / "occ.dat", 12, 8, 10.0f, 2, [](int i, int) { return i > 9 ? 100.0f : 0.0f; });
    if (with_output) fs::create_directory(d / "output");
    return d;
}

// Three seconds of computation, so a run that nothing stops earlier does reach its snapshots; the
// case without an output folder depends on that.
const std::string run_ctl = control_text("2.0 3.0 1.0", "1.0 1.0 2", "0.0 0.5");

TEST(Program, NoStepWhenComputationTimeIsNotPositive)
{
    for (const char *t : {"2.0 0.0 1.0", "2.0 -5.0 1.0"}) {
        const fs::path d = beach_folder("comp0", control_text(t, "1.0 1.0 2", "0.0 0.5"));
        const RunResult r = run_program(d);
        EXPECT_EQ(r.status, 0) << r.err;
        const auto lines = split_lines(r.out);
        // Exactly three lines: a further line from a time step would fail here. Being an ASSERT,
        // it also ends the test before a missing line is indexed.
        ASSERT_EQ(lines.size(), 3u) << r.out;
        EXPECT_EQ(lines[0], " end of dinput");
        // Only the label is compared, 11 characters up to the equals sign; the value after it is
        // left open.
        EXPECT_EQ(lines[1].substr(0, 11), " dt       =");
        EXPECT_EQ(lines[2].substr(0, 11), " comp_time=");
        // Not even a snapshot of the initial state is written when no step is taken.
        EXPECT_TRUE(fs::is_empty(d / "output"));
        EXPECT_EQ(read_file(d / "checkwrite.dat"),
                  " Ksedc and m_s =  0    0.00\n dmean         =  0.0000\n porosity and density =  0.00  0.00\n");
        fs::remove_all(d);
    }
}

TEST(Program, ProcessedBathymetryHoldsElevationsWhateverTheSign)
{
    // depths positive down (isign = 1): 3.00 in the file is a bed at -3.00
    const fs::path d =
        beach_folder("isign", control_text("2.0 0.0 1.0", "1.0 1.0 2", "0.0 0.5", "rough.dat\n0 0.0\nocc.dat\nno\n",
                                           "bathy.dat\n1\n0 0.0009\n"));
    // Replaces the bathymetry written by beach_folder with the same beach, signs reversed: 3.0 at
    // i = 1 down to -2.5 at i = 12.
    write_grid(d / "bathy.dat", 12, 8, 10.0f, 2, [](int i, int) { return 3.0f - 0.5f * static_cast<float>(i - 1); });
    ASSERT_EQ(run_program(d).status, 0);
    const std::string mdt = read_file(d / "depth.mdt");
    const auto lines = split_lines(mdt);
    // A header, then one line for each i holding its 8 values along j. So lines[12] is i = 12,
    // where -2.5 in the input must come out as 2.50.
    ASSERT_EQ(lines.size(), 1u + 12u);
    EXPECT_EQ(lines[0], "   12    8      0.00      0.00     10.00");
    EXPECT_EQ(lines[1], "   -3.00   -3.00   -3.00   -3.00   -3.00   -3.00   -3.00   -3.00");
    EXPECT_EQ(lines[12].substr(0, 8), "    2.50");
    fs::remove_all(d);
}

struct BadRun {
    const char *name;
    // Called on a complete folder just before the run, to bring in the fault under test.
    std::function<void(const fs::path &)> spoil;
    const char *message; // must appear on standard error
    // Together these tell how far the run got: checkwrite.dat exists before the bathymetry is
    // read, depth.mdt only once it has been accepted. A file in neither list is not checked.
    std::vector<const char *> present, absent;
};

TEST(Program, BadInputStopsWithMessageAndKeepsWrittenFiles)
{
    const BadRun cases[] = {
        {"no control file",
         [](const fs::path &d) { fs::remove(d / "vornaquell.ctl"); },
         "vornaquell.ctl",
         {},
         {"checkwrite.dat", "depth.mdt"}},
        {"missing bathymetry",
         [](const fs::path &d) { fs::remove(d / "bathy.dat"); },
         "bathy.dat",
         {"checkwrite.dat"},
         {"depth.mdt"}},
        {"nx beyond the limit",
         [](const fs::path &d) { write_file(d / "bathy.dat", " 1100    8 0.0 0.0 10.0\n"); },
         "1099",
         {"checkwrite.dat"},
         {"depth.mdt"}},
        {"one column",
         [](const fs::path &d) { write_file(d / "bathy.dat", "1 8 0.0 0.0 10.0\n"); },
         "nx = 1",
         {},
         {"depth.mdt"}},
        {"ny of one",
         [](const fs::path &d) { write_file(d / "bathy.dat", "8 1 0.0 0.0 10.0\n"); },
         "ny = 1",
         {},
         {"depth.mdt"}},
        {"spacing not positive",
         [](const fs::path &d) { write_file(d / "bathy.dat", "8 8 0.0 0.0 -1.0\n"); },
         "dx",
         {},
         {"depth.mdt"}},
        {"short bathymetry",
         [](const fs::path &d) {
             std::string t = read_file(d / "bathy.dat");
             // Drops the last line. Starting the search at size - 2 skips the final newline and
             // finds the one before it: for "a\nb\n" that is index 1, and erasing from 2 leaves
             // "a\n".
             t.erase(t.rfind('\n', t.size() - 2) + 1);
             write_file(d / "bathy.dat", t);
         },
         "block 12",
         {"checkwrite.dat"},
         {"depth.mdt"}},
        {"negative roughness in a file",
         [](const fs::path &d) {
             // The last record starts with 1 here, so the roughness comes from rough.dat and not
             // from a uniform value; without this the bad cell written below would not be read.
             write_file(d / "vornaquell.ctl", control_text("2.0 3.0 1.0", "1.0 1.0 2", "0.0 0.5",
                                                           "rough.dat\n0 0.0\nocc.dat\nno\n", "bathy.dat\n0\n1 0.0\n"));
             // A single bad cell with i and j different, so a message that swapped the two indices
             // would not match.
             write_grid(d / "rough.dat", 12, 8, 10.0f, 5,
                        [](int i, int j) { return i == 4 && j == 5 ? -0.001f : 0.0009f; });
         },
         "i = 4, j = 5",
         {"checkwrite.dat", "depth.mdt"},
         {}},
        {"negative uniform occupancy",
         [](const fs::path &d) {
             write_file(d / "vornaquell.ctl",
                        control_text("2.0 3.0 1.0", "1.0 1.0 2", "0.0 0.5", "rough.dat\n0 -5.0\nocc.dat\nno\n"));
         },
         "-5",
         {"depth.mdt"},
         {}},
        {"no output folder",
         [](const fs::path &d) { fs::remove(d / "output"); },
         "eta001",
         {"checkwrite.dat", "depth.mdt"},
         {}},
    };
    // The folder is built anew for each case and removed after it, so no file left by one case can
    // satisfy or break the present and absent checks of the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path d = beach_folder("bad", run_ctl);
        c.spoil(d);
        const RunResult r = run_program(d);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        for (const char *f : c.present)
            EXPECT_TRUE(fs::exists(d / f)) << f;
        for (const char *f : c.absent)
            EXPECT_FALSE(fs::exists(d / f)) << f;
        fs::remove_all(d);
    }
}

TEST(Program, SedimentValuesThatMakeGrainParametersNonFiniteAreRejected)
{
    struct Case {
        // In order: a switch with a uniform value, ms.dat, dmean, d50.dat, porosity and density.
        const char *records; // records 12 to 17
        const char *message;
    };
    // The first four cases each change one number of an otherwise accepted set (0.0002, 0.4,
    // 2.65), so the message can be tied to that number. The last keeps the set and turns the
    // switch to 1, which brings in the grain sizes of d50.dat.
    const Case cases[] = {
        {"0 8.0\nms.dat\n0.0002\nd50.dat\n1.0\n2.65\n", "porosity = 1"},
        {"0 8.0\nms.dat\n0.0002\nd50.dat\n-0.1\n2.65\n", "porosity = -0.1"},
        {"0 8.0\nms.dat\n0.0002\nd50.dat\n0.4\n1.0\n", "density = 1"},
        {"0 8.0\nms.dat\n0.0\nd50.dat\n0.4\n2.65\n", "dmean = 0"},
        {"1 8.0\nms.dat\n0.0002\nd50.dat\n0.4\n2.65\n", "d50.dat: grain size at cell (i = 3, j = 2) is 0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        const fs::path d =
            beach_folder("sedbad", control_text("2.0 3.0 1.0", "1.0 1.0 2", "0.0 0.5",
                                                std::string("rough.dat\n0 0.0\nocc.dat\nyes\nmask.dat\n") + c.records));
        // All three grids are written for every case, so a missing file cannot be what stops the
        // run.
        write_grid(d / "mask.dat", 12, 8, 10.0f, 2, [](int, int) { return 0.0f; });
        write_grid(d / "ms.dat", 12, 8, 10.0f, 2, [](int, int) { return 8.0f; });
        // Zero in one cell only, the one that the last case's message must name.
        write_grid(d / "d50.dat", 12, 8, 10.0f, 5, [](int i, int j) { return i == 3 && j == 2 ? 0.0f : 2.0f; });
        const RunResult r = run_program(d);
        // Exactly 1, the program's own error exit; a run ended by a signal would not pass.
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The run must stop before it prints any dstar figure computed from the rejected values.
        EXPECT_EQ(r.out.find("dstar"), std::string::npos);
        fs::remove_all(d);
    }
}

} // namespace
} // namespace vq::testing
