// The surface along a column after every step (--boundary-out), the record
// of a grid nested in this one.
#include <gtest/gtest.h>

#include "../support/product_scenario.hpp"
#include "input/inflow_file.hpp"
#include "products/netcdf_output.hpp"

#if VQ_HAVE_NETCDF
#include <netcdf.h>
#endif

namespace vq::testing {
namespace {

// Records column 17 in two independent ways in one run, as the boundary series and through one
// gauge per row, and requires the two files to agree text for text. That ties the boundary file to
// the gauge output without a stored reference.
TEST(BoundaryOut, RowsHoldTheColumnAtTheStartAndAfterEveryStep)
{
    const fs::path d = product_folder("boundary_rows");
    std::string gauges;
    // One gauge per row of column 17, in rising j, so the gauge order in gauges.csv matches the
    // order j1 to j10 of the boundary columns.
    for (int j = 1; j <= product_ny; ++j)
        gauges.append("g").append(std::to_string(j)).append(" 17 ").append(std::to_string(j)).append("\n");
    write_file(d / "g.txt", gauges);
    const RunResult r = run_program(d, "--boundary-out 17 --gauges g.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = read_csv(d / "output/boundary.csv");
    ASSERT_GT(rows.size(), 3u);
    // The first line holds no comma, so the CSV reader returns it whole as a single field.
    EXPECT_EQ(rows[0][0], "# vornaquell boundary column=17 nx=40 ny=10 dx=5");
    // Time plus ten rows of the grid gives 11 fields; the surface of row j therefore sits in field
    // j.
    ASSERT_EQ(rows[1].size(), 11u);
    EXPECT_EQ(rows[1][0], "time");
    EXPECT_EQ(rows[1][10], "j10");
    EXPECT_EQ(rows[2][0], "0");
    // the same values, to the last digit, as the gauges on the column
    const auto g = read_csv(d / "output/gauges.csv");
    // Both files must hold the same number of times: gauges.csv has one heading line and ten lines
    // per time, boundary.csv two heading lines and one line per time.
    ASSERT_EQ((g.size() - 1) / product_ny, rows.size() - 2);
    for (std::size_t n = 2; n < rows.size(); ++n)
        for (int j = 1; j <= product_ny; ++j) {
            const auto &gr = g[1 + (n - 2) * product_ny + static_cast<std::size_t>(j - 1)];
            // Fields are compared as text, so a difference in number format fails as well as a
            // difference in value.
            ASSERT_EQ(rows[n][0], gr[1]) << "row " << n;
            ASSERT_EQ(rows[n][static_cast<std::size_t>(j)], gr[2]) << "row " << n << " j " << j;
        }
    // and it reads back as a per-row boundary record of the grid
    const InflowRecord rec = read_inflow_file((d / "output/boundary.csv").string());
    EXPECT_EQ(rec.rows, product_ny);
    EXPECT_NO_THROW(check_inflow_record(rec, product_ny, 40.0f));
    fs::remove_all(d);
}

// Closes the loop between output and input: the series written at column 1 drives a second run,
// which must print the same text and write identical snapshots. This holds only if the file loses
// no digits of the surface.
TEST(BoundaryOut, ColumnOneFedBackAsTheInflowRepeatsTheRunExactly)
{
    const fs::path a = product_folder("boundary_first");
    const RunResult ra = run_program(a, "--boundary-out 1");
    ASSERT_EQ(ra.status, 0) << ra.err;
    const fs::path b = product_folder("boundary_again");
    fs::copy_file(a / "output/boundary.csv", b / "record.csv");
    const RunResult rb = run_program(b, "--inflow record.csv");
    ASSERT_EQ(rb.status, 0) << rb.err;
    EXPECT_EQ(ra.out, rb.out);
    int n = 1;
    // n ends one past the last snapshot of the first run.
    for (; fs::exists(a / snapshot_file("eta", n)); ++n)
        for (const char *stem : {"eta", "u", "bed", "dbed"})
            EXPECT_EQ(read_file(a / snapshot_file(stem, n)), read_file(b / snapshot_file(stem, n))) << stem << n;
    // Guards against an empty comparison: the loop above would also pass with no snapshots at all.
    // Ending above 5 means at least five were compared.
    EXPECT_GT(n, 5);
    fs::remove_all(a);
    fs::remove_all(b);
}

TEST(BoundaryOut, ColumnOutsideTheGridStopsTheRun)
{
    const fs::path d = product_folder("boundary_outside");
    // The grid has 40 columns, so 41 is the first one past its east side. The option itself is
    // well formed and the run stops with status 1.
    const RunResult r = run_program(d, "--boundary-out 41");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("option --boundary-out: column i = 41 lies outside the grid (i = 1..40)"), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(d / "output/boundary.csv"));
    // These values are wrong whatever the grid size: zero, a word, a negative number and a missing
    // value. They end with status 2, unlike a column that only the grid can rule out.
    for (const char *bad : {"--boundary-out 0", "--boundary-out x", "--boundary-out=-3", "--boundary-out"}) {
        const RunResult u = run_program(d, bad);
        EXPECT_EQ(u.status, 2) << bad;
        EXPECT_NE(u.err.find("--boundary-out"), std::string::npos) << u.err;
    }
    fs::remove_all(d);
}

#if VQ_HAVE_NETCDF
// Uses the CSV of the same run as the reference for the NetCDF variables, so both writers must
// record the same times and surfaces.
TEST(BoundaryOut, NetcdfFileHoldsTheSameRows)
{
    const fs::path d = product_folder("boundary_netcdf");
    const RunResult r = run_program(d, "--boundary-out 9 --netcdf");
    ASSERT_EQ(r.status, 0) << r.err;
    const InflowRecord csv = read_inflow_file((d / "output/boundary.csv").string());
    int nc = -1, dim = -1, vt = -1, vs = -1, column = 0;
    ASSERT_EQ(nc_open((d / "output/vornaquell.nc").c_str(), NC_NOWRITE, &nc), NC_NOERR);
    ASSERT_EQ(nc_inq_dimid(nc, "boundary_time", &dim), NC_NOERR);
    std::size_t n = 0;
    nc_inq_dimlen(nc, dim, &n);
    ASSERT_EQ(n, csv.samples());
    ASSERT_EQ(nc_inq_varid(nc, "boundary_time", &vt), NC_NOERR);
    ASSERT_EQ(nc_inq_varid(nc, "boundary_surface", &vs), NC_NOERR);
    nc_get_att_int(nc, vs, "column", &column);
    EXPECT_EQ(column, 9);
    // The query must fail, since this run was given no --inflow and so the attribute must be
    // absent.
    EXPECT_NE(nc_inq_att(nc, NC_GLOBAL, "inflow_file", nullptr, nullptr), NC_NOERR); // the series of record 3
    std::vector<double> t(n);
    // nc_get_var_float fills the whole variable without knowing the buffer size, so there must be
    // room for ten rows at each of the n times.
    std::vector<float> v(n * product_ny);
    nc_get_var_double(nc, vt, t.data());
    nc_get_var_float(nc, vs, v.data());
    nc_close(nc);
    // The file's times are read as double and the CSV record's are narrower, so they are brought
    // to float before the exact comparison.
    for (std::size_t k = 0; k < n; ++k)
        ASSERT_EQ(static_cast<float>(t[k]), csv.time[k]) << k;
    // Compares length, values and order at once; the two layouts must run through times and rows
    // in the same sequence.
    EXPECT_EQ(v, csv.surface);
    fs::remove_all(d);
}
#endif

} // namespace
} // namespace vq::testing
