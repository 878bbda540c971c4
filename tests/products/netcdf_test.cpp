// The NetCDF file of a run, read back with ncdump.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "products/netcdf_output.hpp"
#include "support/product_scenario.hpp"

namespace vq::testing {
namespace {

// Each test runs the program in a scratch folder and checks the NetCDF file it leaves, or the
// error it reports. The file is never opened through the library: ncdump() has the command-line
// tool print it and returns the text, and values() cuts one variable's numbers out of that text.
// The numbers are then compared with the run's own text output, such as snapshot grids, gauge rows
// and maxima grids, so the two kinds of output check each other. Every test starts with
// SKIP_WITHOUT_NETCDF, because both the program's NetCDF support and the tool are optional.
bool have_ncdump()
{
    // The shell exits with 0 only if it finds the command; both output streams are discarded to
    // keep the test log quiet.
    return std::system("command -v ncdump >/dev/null 2>&1") == 0;
}

// This is a macro because GTEST_SKIP returns from the function it stands in; inside a helper
// function it would leave only the helper and the test would go on. The last statement has no
// semicolon, so the caller supplies it.
#define SKIP_WITHOUT_NETCDF()                                                                                          \
    if (!netcdf_supported()) GTEST_SKIP() << "built without NetCDF support";                                           \
    if (!have_ncdump()) GTEST_SKIP() << "ncdump (Debian's netcdf-bin) is not installed"

// Returns standard output and standard error together, so that a failed call shows the tool's own
// message. The failure is recorded but the text is still returned: an ASSERT cannot be used in a
// function that returns a value.
std::string ncdump(const fs::path &file, const std::string &args)
{
    // The text goes through a file beside the NetCDF file, under one fixed name. Two calls for the
    // same folder must therefore not run at the same time.
    const fs::path out = file.parent_path() / "ncdump.txt";
    // The order of the redirections matters: 2>&1 comes after the file redirection, so errors land
    // in the file as well.
    const std::string cmd = "ncdump " + args + " '" + file.string() + "' >'" + out.string() + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    std::string text = read_file(out);
    fs::remove(out);
    EXPECT_EQ(rc, 0) << text;
    return text;
}

// The values of one variable, with all the digits a float or double needs;
// nullopt where the file holds the fill value.
std::vector<std::optional<double>> values(const fs::path &file, const std::string &var)
{
    // With -v the tool still prints the whole header, and only the data section is cut down to the
    // variable. That is why the search below starts from the data marker.
    const std::string text = ncdump(file, "-p 9,17 -v " + var);
    std::vector<std::optional<double>> out;
    const std::size_t data = text.find("\ndata:\n");
    // A missing data section or variable gives an empty vector and no failure of its own; a caller
    // sees it from the size.
    if (data == std::string::npos) return out;
    // The line break and space before the name and the " =" after it make the match a whole name,
    // so asking for bed does not stop at bed_change.
    std::size_t k = text.find("\n " + var + " =", data);
    if (k == std::string::npos) return out;
    k = text.find('=', k) + 1;
    const std::size_t end = text.find(';', k);
    std::string item;
    // The loop includes the closing semicolon, which flushes the last item. Runs of separators add
    // nothing because an empty item is skipped: " 1, _, 3 ;" gives 1, nullopt, 3.
    for (std::size_t p = k; p <= end; ++p) {
        const char c = text[p];
        if (c == ',' || c == ';' || c == ' ' || c == '\n') {
            if (item == "_")
                out.emplace_back(std::nullopt);
            else if (!item.empty())
                out.emplace_back(std::stod(item));
            item.clear();
        } else {
            item += c;
        }
    }
    return out;
}

// One run with all the products supplies everything here: first the header is searched, then
// coordinates, times, snapshots, velocities and maxima are compared value by value. Sizes are
// asserted before a vector is indexed, so a missing variable ends the test instead of reading out
// of range.
TEST(NetcdfFile, HoldsTheSnapshotsAndMaximaOfTheRun)
{
    SKIP_WITHOUT_NETCDF();
    const fs::path d = product_folder("netcdf", "500000.25 4000000.5");
    // The same two cells are looked up again in the velocity check below, so a change here must be
    // made there too.
    write_file(d / "g.txt", "sea 8 5\nland 39 6\n");
    const RunResult r = run_program(d, "--netcdf --maxima --gauges g.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path nc = d / "output/vornaquell.nc";
    ASSERT_TRUE(fs::exists(nc));

    // the snapshot times, from the gauge rows of every step
    const auto rows = read_csv(d / "output/gauges.csv");
    std::vector<float> times;
    // Row 0 holds the column names and the two gauges give two rows per step, so k = 1, 3, 5 takes
    // each step's time once. With another number of gauges the stride must change.
    for (std::size_t k = 1; k < rows.size(); k += 2)
        times.push_back(to_float(rows[k][1]));
    // The expected times are worked out from the steps the run really took. The two file checks
    // below then pin the count: the file with the last number exists and the one after it does
    // not.
    const std::vector<float> snaps = snapshot_times(times, product_dtout);
    ASSERT_GT(snaps.size(), 5u);
    ASSERT_TRUE(fs::exists(d / snapshot_file("eta", static_cast<int>(snaps.size()))));
    ASSERT_FALSE(fs::exists(d / snapshot_file("eta", static_cast<int>(snaps.size()) + 1)));

    const std::string header = ncdump(nc, "-h");
    // The first entry is a std::string built by concatenation, and a braced list in a range-for
    // needs one element type, which is why the literals are wrapped as well.
    for (const std::string &line : {"time = UNLIMITED ; // (" + std::to_string(snaps.size()) + " currently)",
                                    std::string("y = 10 ;"),
                                    std::string("x = 40 ;"),
                                    std::string("double time(time) ;"),
                                    std::string("double x(x) ;"),
                                    std::string("float depth(time, y, x) ;"),
                                    std::string("float u(time, y, x) ;"),
                                    std::string("float v(time, y, x) ;"),
                                    std::string("float bed(time, y, x) ;"),
                                    std::string("float bed_change(time, y, x) ;"),
                                    std::string("float max_depth(y, x) ;"),
                                    std::string("float max_speed(y, x) ;"),
                                    std::string("float max_momentum_flux(y, x) ;"),
                                    std::string("float arrival_time(y, x) ;"),
                                    std::string("float time_wet(y, x) ;"),
                                    std::string("x:units = \"m\""),
                                    std::string("x:standard_name = \"projection_x_coordinate\""),
                                    std::string("y:standard_name = \"projection_y_coordinate\""),
                                    std::string("time:units = \"seconds since 1970-01-01 00:00:00\""),
                                    std::string("time:standard_name = \"time\""),
                                    std::string("depth:units = \"m\""),
                                    std::string("depth:standard_name = \"sea_floor_depth_below_sea_surface\""),
                                    std::string("u:units = \"m s-1\""),
                                    std::string("u:standard_name = \"sea_water_x_velocity\""),
                                    std::string("u:_FillValue = 9.96921e+36f"),
                                    std::string("v:standard_name = \"sea_water_y_velocity\""),
                                    std::string("bed:units = \"m\""),
                                    std::string("bed_change:units = \"m\""),
                                    std::string("bed_change:long_name = "),
                                    std::string("max_speed:cell_methods = \"time: maximum\""),
                                    std::string("max_momentum_flux:units = \"m3 s-2\""),
                                    std::string("arrival_time:units = \"s\""),
                                    std::string("arrival_time:_FillValue = 9.96921e+36f"),
                                    std::string("time_wet:units = \"s\""),
                                    std::string(":Conventions = \"CF-1.8\""),
                                    std::string(":program = \"vornaquell\""),
                                    std::string(":version = \"" VQ_VERSION "\""),
                                    std::string(":dtout = 4.f"),
                                    std::string(":comp_time = 40.f"),
                                    std::string(":ts = 0.f, 0.8f, 0.4f, 0.f"),
                                    std::string(":depfile = \"bathy.dat\""),
                                    std::string(":sedsw = \"yes\""),
                                    std::string(":porosity = 0.4f"),
                                    std::string(":density = 2.65f")})
        EXPECT_NE(header.find(line), std::string::npos) << line;
    // depth and bed are defined everywhere: no fill value
    EXPECT_EQ(header.find("depth:_FillValue"), std::string::npos);
    // The colon ends the name, so this search does not catch bed_change. The search for depth also
    // matches the end of max_depth, which therefore may not have a fill value either.
    EXPECT_EQ(header.find("bed:_FillValue"), std::string::npos);

    // cell centres in metres from the origin the bathymetry header gives
    const auto x = values(nc, "x"), y = values(nc, "y");
    ASSERT_EQ(x.size(), 40u);
    ASSERT_EQ(y.size(), 10u);
    // The centre of cell i lies (i - 0.5) x 5 m from the origin: 500000.25 + 2.5 = 500002.75 for
    // the first and 500000.25 + 197.5 = 500197.75 for the last.
    EXPECT_EQ(x[0], 500002.75);
    EXPECT_EQ(x[39], 500197.75);
    EXPECT_EQ(y[0], 4000003.0);
    EXPECT_EQ(y[9], 4000048.0);

    // the exact time of each snapshot
    const auto t = values(nc, "time");
    ASSERT_EQ(t.size(), snaps.size());
    // The file holds doubles and the run's times are floats, so each value is narrowed before the
    // exact comparison.
    for (std::size_t n = 0; n < snaps.size(); ++n)
        EXPECT_EQ(static_cast<float>(*t[n]), snaps[n]) << n;

    // every value of every snapshot as the text files hold it
    const std::size_t nx = 40, ny = 10;
    // Pairs each NetCDF variable with the stem of its text files. The names differ: depth is
    // compared with the eta files and bed_change with the dbed files.
    const struct {
        const char *var;
        const char *stem;
    } grids[] = {{"depth", "eta"}, {"bed", "bed"}, {"bed_change", "dbed"}};
    bool bed_moved = false;
    for (const auto &g : grids) {
        const auto v = values(nc, g.var);
        ASSERT_EQ(v.size(), snaps.size() * nx * ny) << g.var;
        for (std::size_t n = 0; n < snaps.size(); ++n) {
            // Snapshots count from 0 in the array and from 1 in the file names.
            const GridText text = read_grid_text(d / snapshot_file(g.stem, static_cast<int>(n) + 1));
            for (std::size_t j = 1; j <= ny; ++j)
                for (std::size_t i = 1; i <= nx; ++i) {
                    // Time varies slowest and x fastest, while i and j count from 1. For n = 1, j
                    // = 2, i = 3 the index is (10 + 1) x 40 + 2 = 442.
                    const auto &value = v[(n * ny + j - 1) * nx + i - 1];
                    ASSERT_TRUE(value.has_value()) << g.var;
                    const float f = static_cast<float>(*value);
                    // The comparison is between texts with three decimals, since the grid file
                    // holds no more digits than that.
                    ASSERT_EQ(as_field(f, 3), text(static_cast<int>(i), static_cast<int>(j)))
                        << g.var << " snapshot " << n + 1 << " cell " << i << "," << j;
                    if (std::string(g.var) == "bed_change" && f != 0.0f) bed_moved = true;
                }
        }
    }
    // Without some bed movement the comparison of bed_change would hold for a file full of zeros.
    EXPECT_TRUE(bed_moved);

    // the velocity at the cell centres: as the gauges record it, undefined where dry
    const auto u = values(nc, "u"), v = values(nc, "v");
    ASSERT_EQ(u.size(), snaps.size() * nx * ny);
    ASSERT_EQ(v.size(), snaps.size() * nx * ny);
    int compared = 0;
    for (std::size_t k = 1; k < rows.size(); ++k) {
        const float time = to_float(rows[k][1]);
        for (std::size_t n = 0; n < snaps.size(); ++n) {
            // The times are compared exactly, so a gauge row is used only if its step is the one a
            // snapshot was taken at.
            if (time != snaps[n]) continue;
            const std::size_t i = rows[k][0] == "sea" ? 8 : 39, j = rows[k][0] == "sea" ? 5 : 6;
            // For the first snapshot the sea gauge is at 4 x 40 + 7 = 167 and the land gauge at 5
            // x 40 + 38 = 238.
            const std::size_t at = (n * ny + j - 1) * nx + i - 1;
            SCOPED_TRACE(rows[k][0]);
            // The land gauge is expected to be dry in every snapshot, so both components must be
            // the fill value there.
            if (rows[k][0] == "land") {
                EXPECT_FALSE(u[at].has_value());
                EXPECT_FALSE(v[at].has_value());
            } else {
                ASSERT_TRUE(u[at].has_value() && v[at].has_value());
                EXPECT_EQ(static_cast<float>(*u[at]), to_float(rows[k][4]));
                EXPECT_EQ(static_cast<float>(*v[at]), to_float(rows[k][5]));
            }
            ++compared;
        }
    }
    // Two gauges for each snapshot: this fails if the exact time match above skipped any, which
    // would otherwise go unnoticed.
    EXPECT_EQ(compared, static_cast<int>(2 * snaps.size()));

    // the maxima, as their grid files hold them
    const struct {
        const char *var;
        const char *file;
        int decimals;
        // A null pointer means the variable must be defined in every cell. The other entries keep
        // their leading blanks because whole fields are compared.
        const char *undefined; // the grid file's value where the NetCDF file has none
    } maxima[] = {
        {"max_depth", "max_depth.mdt", 3, nullptr},
        {"max_speed", "max_speed.mdt", 3, "   0.000"},
        {"max_momentum_flux", "max_momentum_flux.mdt", 3, "   0.000"},
        {"arrival_time", "arrival_time.mdt", 1, "    -1.0"},
        {"time_wet", "time_wet.mdt", 1, nullptr},
    };
    // The greatest depth serves as a cross-check: where a maximum of speed or momentum flux is
    // undefined, this grid must show no depth to three decimals.
    const GridText depth = read_grid_text(d / "output/max_depth.mdt");
    for (const auto &m : maxima) {
        SCOPED_TRACE(m.var);
        const auto vals = values(nc, m.var);
        ASSERT_EQ(vals.size(), nx * ny);
        const GridText text = read_grid_text(d / "output" / m.file);
        int undefined = 0;
        for (int j = 1; j <= 10; ++j)
            for (int i = 1; i <= 40; ++i) {
                const auto &value = vals[static_cast<std::size_t>((j - 1) * 40 + i - 1)];
                if (!value) {
                    // Fatal, because the next line would otherwise compare the field with a null
                    // pointer.
                    ASSERT_NE(m.undefined, nullptr) << i << "," << j;
                    EXPECT_EQ(text(i, j), m.undefined) << i << "," << j;
                    // An undefined arrival time is checked only against its own marker of -1.0 and
                    // is not tied to a depth of zero.
                    if (std::string(m.var) != "arrival_time") {
                        EXPECT_EQ(depth(i, j), "   0.000");
                    }
                    ++undefined;
                } else {
                    EXPECT_EQ(as_field(static_cast<float>(*value), m.decimals), text(i, j)) << i << "," << j;
                }
            }
        // Where a variable may be undefined, at least one cell has to be, or the branch above
        // would go untested.
        if (m.undefined) {
            EXPECT_GT(undefined, 0);
        }
    }
    // An ASSERT that fails returns before this point, so the folder then stays on disk for a look
    // at the output.
    fs::remove_all(d);
}

// Reported after the first snapshot, which the run writes as it always does.
TEST(NetcdfFile, UnwritableFileIsAnOutputError)
{
    SKIP_WITHOUT_NETCDF();
    const fs::path d = product_folder("netcdf_unwritable");
    // A directory under the file's name makes creating the file fail, and it does so for root as
    // well, whom a missing write permission would not stop.
    fs::create_directory(d / "output/vornaquell.nc");
    const RunResult r = run_program(d, "--netcdf");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("output/vornaquell.nc: cannot create the file"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(d / "output/eta001.mdt"));
    // The missing second snapshot shows that the run stopped at the error and did not carry on
    // without the NetCDF file.
    EXPECT_FALSE(fs::exists(d / "output/eta002.mdt"));
    fs::remove_all(d);
}

TEST(NetcdfFile, WriteBeyondAFileSizeLimitEndsTheRunWithStatusOne)
{
    // A file-size limit (as a full disk) makes the library fail in the middle
    // of a snapshot; the failure is reported and the run ends with status 1,
    // without the library's shutdown crashing on the file it could not close.
    SKIP_WITHOUT_NETCDF();
    const fs::path d = product_folder("netcdf_file_size_limit");
    // The limit is 64 units of 512 bytes, or 32 KiB for a file. Going beyond it normally kills the
    // process with SIGXFSZ; the ignored signal is inherited across exec, so the write returns an
    // error instead. Because exec replaces the shell, the status seen is the program's own.
    const std::string limited =
        std::string("-c 'ulimit -f 64 && trap \"\" XFSZ && exec \"") + VQ_BINARY + "\" --netcdf --maxima'";
    const RunResult r = run_in(d, "/bin/sh", limited);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("output/vornaquell.nc: "), std::string::npos) << r.err;
    // A file cut short may be left neither under its final name nor under the temporary one.
    EXPECT_FALSE(fs::exists(d / "output/vornaquell.nc"));
    EXPECT_FALSE(fs::exists(d / "output/.vornaquell.nc.tmp"));
    fs::remove_all(d);
}

} // namespace
} // namespace vq::testing

namespace vq::testing {
namespace {

// georef.json of the product grid (40 x 10 cells of 5 m) turned 90 degrees:
// the site is 10 cells west to east and 40 south to north, the sea north;
// model cell (i, j) is centred at x = 1000 + 5 (j - 1), y = 2000 - 5 (i - 1).
std::string turned_georef(const std::string &transform = "[1000, 0, 5, 2000, -5, 0]")
{
    // The transform lists an origin, a step per i and a step per j, first for x and then for y.
    // Cell (40, 1) thus lies at x = 1000 and y = 2000 - 5 x 39 = 1805. The quotes within crs_wkt
    // are escaped twice, once for C++ and once for JSON.
    return "{\"format\": \"vornaquell-georef\", \"version\": 1,\n"
           " \"crs_wkt\": \"PROJCRS[\\\"ETRS89 / UTM zone 32N\\\",ID[\\\"EPSG\\\",25832]]\", \"epsg\": 25832,\n"
           " \"dx\": 5, \"nx\": 40, \"ny\": 10, \"offshore\": \"north\", \"turn_degrees\": 90,\n"
           " \"cell_centre_transform\": " +
           transform + ", \"options\": {\"dem\": \"dem.tif\"}}\n";
}

TEST(NetcdfFile, GeorefPutsTheArraysOnTheSitesMap)
{
    SKIP_WITHOUT_NETCDF();
    const fs::path d = product_folder("netcdf_georef");
    // No option names this file: the run finds it in its own folder, so it has to be there before
    // the program starts.
    write_file(d / "georef.json", turned_georef());
    const RunResult r = run_program(d, "--netcdf");
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path nc = d / "output/vornaquell.nc";
    const std::string header = ncdump(nc, "-h");
    // The dimensions are swapped against the untransformed file, 40 rows by 10 columns. The
    // backslashes in the searched text are those ncdump prints before quotes within a string.
    for (const char *line :
         {"y = 40 ;", "x = 10 ;", "int crs ;", "crs:crs_wkt = \"PROJCRS[\\\"ETRS89 / UTM zone 32N",
          "crs:spatial_ref = \"PROJCRS[", "depth:grid_mapping = \"crs\"", "u:grid_mapping = \"crs\"",
          "max_depth:grid_mapping = \"crs\"", "time_wet:grid_mapping = \"crs\"", ":turn_degrees = 90"})
        EXPECT_NE(header.find(line), std::string::npos) << line;
    EXPECT_EQ(header.find("\tx:grid_mapping"), std::string::npos); // coordinates carry none

    const auto x = values(nc, "x"), y = values(nc, "y");
    ASSERT_EQ(x.size(), 10u);
    ASSERT_EQ(y.size(), 40u);
    EXPECT_EQ(x[0], 1000.0);
    EXPECT_EQ(x[9], 1045.0);
    EXPECT_EQ(y[0], 1805.0); // model row i = 40, the landward end
    EXPECT_EQ(y[39], 2000.0);

    // the bed of the last snapshot, site cell (c, r) from model cell (41 - r, c)
    const auto bed = values(nc, "bed");
    // A snapshot has 400 cells, so the number of values divided by 400 is also the number of the
    // last text file.
    const GridText last = read_grid_text(d / snapshot_file("bed", static_cast<int>(bed.size() / 400)));
    const std::size_t base = bed.size() - 400;
    for (int r = 1; r <= 40; ++r)
        for (int c = 1; c <= 10; ++c)
            ASSERT_EQ(as_field(static_cast<float>(*bed[base + static_cast<std::size_t>((r - 1) * 10 + c - 1)]), 3),
                      last(41 - r, c))
                << c << ", " << r;
}

TEST(NetcdfFile, BadGeorefStopsTheRunNamingTheFile)
{
    SKIP_WITHOUT_NETCDF();
    // The first text ends after 30 characters, hence the error at column 31. In the second, a step
    // in i is (1, -5) and a step in j is (5, 0), which are not at right angles. The third replaces
    // exactly the eight characters of the nx entry, so the rest stays valid.
    struct Case {
        std::string text, message;
    } cases[] = {
        {"{\"format\": \"vornaquell-georef\"", "georef.json: line 1, column 31: expected ',' or '}'"},
        {turned_georef("[1000, 1, 5, 2000, -5, 0]"), "georef.json: key \"cell_centre_transform\": not a grid"},
        {std::string(turned_georef()).replace(turned_georef().find("\"nx\": 40"), 8, "\"nx\": 41"),
         "georef.json: the grid of 41 x 10 cells is not the bathymetry's 40 x 10"},
    };
    for (const Case &c : cases) {
        const fs::path d = product_folder("netcdf_badgeoref");
        write_file(d / "georef.json", c.text);
        const RunResult r = run_program(d, "--netcdf");
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // without --netcdf the file is not read
        EXPECT_EQ(run_program(d).status, 0);
    }
}

TEST(NetcdfFile, OptionsAreRecordedOnlyWithAnOptionsFileOrASet)
{
    SKIP_WITHOUT_NETCDF();
    // A null file means that no options file is written. The first case shows the recorded order:
    // the words of the file, those of the command line, then the choices the named scheme stands
    // for.
    const struct {
        const char *file, *args;
        std::vector<std::string> present, absent;
    } cases[] = {
        {"--scheme validated\n",
         "--netcdf",
         {":options = \"--scheme validated --netcdf --inflow-boundary absorbing --sea-friction\" ;",
          ":options_file = \"vornaquell.options\" ;", ":scheme_set = \"validated\" ;"},
         {}},
        {nullptr,
         "--netcdf --scheme default --side-walls",
         {":options = \"--netcdf --scheme default --side-walls\" ;", ":scheme_set = \"default\" ;"},
         {":options_file"}},
        // the choices of the scheme alone write the file they always wrote
        {nullptr, "--netcdf --sea-friction", {}, {":options", ":scheme_set"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        const fs::path d = product_folder("netcdf_options");
        if (c.file != nullptr) write_file(d / "vornaquell.options", c.file);
        const RunResult r = run_program(d, c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string header = ncdump(d / "output/vornaquell.nc", "-h");
        for (const std::string &p : c.present)
            EXPECT_NE(header.find(p), std::string::npos) << p << "\n" << header;
        // These are substring searches, so the absent entry ":options" rules out ":options_file"
        // as well.
        for (const std::string &a : c.absent)
            EXPECT_EQ(header.find(a), std::string::npos) << a;
        fs::remove_all(d);
    }
}

} // namespace
} // namespace vq::testing
