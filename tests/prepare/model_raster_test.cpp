// The model's source grids as rasters on the map: the GeoTIFFs that
// `vornaquell-prepare source` writes, and NetCDF files GDAL reads, given to
// --initial-surface and --initial-bed-change directly, placed through the
// scenario's georef.json as the tool places them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>

#include "ocean_fixture.hpp"

namespace vq::testing {
namespace {

// Every file below a folder, by its path within it.
std::map<std::string, std::string> folder_files(const fs::path &dir)
{
    std::map<std::string, std::string> files;
    for (const auto &e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = read_file(e.path());
    return files;
}

// A copy of the prepared scenario `sea` of `dir`, run with `args`.
RunResult run_copy(const fs::path &dir, const std::string &name, const std::string &args)
{
    fs::copy(dir / "sea", dir / name, fs::copy_options::recursive);
    return run_in(dir / name, VQ_BINARY, args);
}

// Band 1 of a raster, row by row from the north, NaN where it has no data.
std::vector<double> raster_values(const fs::path &file, int &w, int &h)
{
    GDALAllRegister();
    GDALDatasetH ds = GDALOpen(file.c_str(), GA_ReadOnly);
    EXPECT_NE(ds, nullptr) << file;
    w = GDALGetRasterXSize(ds);
    h = GDALGetRasterYSize(ds);
    std::vector<double> v(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    GDALRasterBandH b = GDALGetRasterBand(ds, 1);
    EXPECT_EQ(GDALRasterIO(b, GF_Read, 0, 0, w, h, v.data(), w, h, GDT_Float64, 0, 0), CE_None);
    int has_nodata = 0;
    const double nodata = GDALGetRasterNoDataValue(b, &has_nodata);
    for (double &x : v)
        if (has_nodata && x == nodata) x = std::nan("");
    GDALClose(ds);
    return v;
}

void copy_as_netcdf(const fs::path &from, const fs::path &to)
{
    GDALAllRegister();
    GDALDatasetH src = GDALOpen(from.c_str(), GA_ReadOnly);
    GDALDriverH nc = GDALGetDriverByName("netCDF");
    ASSERT_NE(nc, nullptr) << "GDAL without its netCDF driver";
    GDALDatasetH out = GDALCreateCopy(nc, to.c_str(), src, FALSE, nullptr, nullptr, nullptr);
    ASSERT_NE(out, nullptr);
    GDALClose(out);
    GDALClose(src);
}

// On the site's own cells, a source in whole millimetres: the grid files
// prepare writes hold it exactly, so the GeoTIFFs beside them, and a NetCDF
// copy, must start the same run to the byte.
TEST(ModelRasters, PreparedGeoTiffsAndANetcdfCopyRunAsTheGridFilesBesideThem)
{
    const fs::path dir = ocean_scenario("model_same");
    const auto mm = [](double v) { return std::round(v * 1000.0) / 1000.0; };
    // a hump at sea, nothing at the coast; the ground lifted and lowered everywhere, land too
    write_raster(dir / "hump.tif", epsg, x0, y0 + 30000.0, 1000.0, 40, 30, [&](double x, double y) {
        const double r2 = (std::pow(x - x0 - 15000.0, 2) + std::pow(y - y0 - 15000.0, 2)) / 2.5e7;
        return mm(1.5 * std::exp(-r2));
    });
    write_raster(dir / "lift.tif", epsg, x0, y0 + 30000.0, 1000.0, 40, 30,
                 [&](double x, double y) { return mm(0.3 * std::sin((x - x0) / 7000.0) - 1e-5 * (y - y0)); });
    const RunResult p =
        run_in(dir, VQ_PREPARE, "source sea --surface-raster hump.tif --bed-change-raster lift.tif --out src");
    ASSERT_EQ(p.status, 0) << p.err;
    copy_as_netcdf(dir / "src/initial_surface.tif", dir / "surface.grid"); // told apart by its bytes, not its name

    const RunResult plain = run_copy(dir, "plain", "");
    const RunResult dat =
        run_copy(dir, "dat", "--initial-surface ../src/initial_surface.dat --initial-bed-change ../src/bed_change.dat");
    const RunResult tif =
        run_copy(dir, "tif", "--initial-surface ../src/initial_surface.tif --initial-bed-change ../src/bed_change.tif");
    const RunResult nc =
        run_copy(dir, "nc", "--initial-surface ../surface.grid --initial-bed-change ../src/bed_change.tif");
    for (const RunResult *r : {&plain, &dat, &tif, &nc}) {
        ASSERT_EQ(r->status, 0) << r->err;
        EXPECT_EQ(r->err, plain.err) << "a raster covering the grid is taken without a word";
    }
    EXPECT_EQ(tif.out, dat.out);
    EXPECT_EQ(nc.out, dat.out);
    const auto dat_files = folder_files(dir / "dat");
    EXPECT_EQ(folder_files(dir / "tif"), dat_files);
    EXPECT_EQ(folder_files(dir / "nc"), dat_files);
    EXPECT_NE(folder_files(dir / "plain"), dat_files) << "the source moved the sea";
    fs::remove_all(dir);
}

// A fault's field is no whole number of millimetres: the grid file holds it
// rounded to 3 decimals, the GeoTIFF as the single-precision value the model
// takes from it, at sea; on land (bed at or above 0 m) the GeoTIFF has no
// value, the model takes 0 there, the grid file has the field. Those are the
// two differences of a run from the one or the other.
TEST(ModelRasters, AFaultsGeoTiffHoldsTheGridFileUnroundedAtSeaAndNothingOnLand)
{
    const fs::path dir = ocean_scenario("model_fault");
    const std::string header = "position,x [m],y [m],depth [km],length [km],width [km],strike [deg],dip [deg],"
                               "rake [deg],slip [m]\n";
    write_file(dir / "f.csv", header + "top-centre,530000,5915000,2,16,10,0,20,90,3\n"); // under the coast
    ASSERT_EQ(run_in(dir, VQ_PREPARE, "source sea --faults f.csv --out fault").status, 0);
    int w = 0, h = 0;
    const std::vector<double> tif = raster_values(dir / "fault/initial_surface.tif", w, h);
    ASSERT_EQ(w, 40);
    ASSERT_EQ(h, 30);
    const auto dat = read_grid_values(dir / "fault/initial_surface.dat");
    int rounded = 0, land_lifted = 0;
    for (int i = 1; i <= 40; ++i)
        for (int j = 1; j <= 30; ++j) {
            const double t = tif[static_cast<std::size_t>(30 - j) * 40 + static_cast<std::size_t>(i - 1)];
            const double d = dat[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
            if (i > 35) { // land
                EXPECT_TRUE(std::isnan(t)) << i << ", " << j << ": " << t;
                land_lifted += d != 0.0;
                continue;
            }
            ASSERT_TRUE(std::isfinite(t)) << i << ", " << j;
            EXPECT_NEAR(t, d, 0.0005 + 1e-7) << i << ", " << j;
            rounded += t != d;
        }
    EXPECT_GT(rounded, 100) << "the grid file rounds";
    EXPECT_GT(land_lifted, 0) << "the fixture's fault moves the coast";
    const RunResult plain = run_copy(dir, "plain", "");
    const RunResult r = run_copy(dir, "tif", "--initial-surface ../fault/initial_surface.tif");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, plain.err) << "no value on land is no fault";
    fs::remove_all(dir);
}

TEST(ModelRasters, RastersThatDoNotPlaceASourceAreRefusedNamingTheFileAndTheCell)
{
    const fs::path dir = ocean_scenario("model_bad");
    const auto flat = [](double, double) { return 0.2; };
    write_raster(dir / "sea/far.tif", epsg, x0 + 1.0e6, y0 + 30000.0, 1000.0, 40, 30, flat);
    write_raster(dir / "sea/holes.tif", epsg, x0, y0 + 30000.0, 1000.0, 40, 30, [](double x, double y) {
        return std::fabs(x - x0 - 10500.0) < 1.0 && std::fabs(y - y0 - 10500.0) < 1.0 ? std::nan("") : 0.2;
    });
    write_raster(dir / "sea/big.tif", epsg, x0, y0 + 30000.0, 1000.0, 40, 30, [](double x, double y) {
        return std::fabs(x - x0 - 2500.0) < 1.0 && std::fabs(y - y0 - 3500.0) < 1.0 ? 150.0 : 0.2;
    });
    write_raster(dir / "sea/part.tif", epsg, x0, y0 + 30000.0, 1000.0, 20, 30, flat);
    write_raster(dir / "sea/nocrs.tif", epsg, x0, y0 + 30000.0, 1000.0, 40, 30, flat);
    GDALDatasetH ds = GDALOpen((dir / "sea/nocrs.tif").c_str(), GA_Update);
    GDALSetSpatialRef(ds, nullptr);
    GDALClose(ds);
    write_file(dir / "sea/broken.dat", std::string("II*\0", 4) + "not a TIFF after all");
    // a NetCDF file of two variables opens as a list of them, with no band
    GDALDatasetH two =
        GDALCreate(GDALGetDriverByName("netCDF"), (dir / "sea/two.nc").c_str(), 40, 30, 2, GDT_Float32, nullptr);
    ASSERT_NE(two, nullptr);
    GDALClose(two);
    write_raster(dir / "hump.tif", epsg, x0, y0 + 30000.0, 1000.0, 40, 30, flat);
    fs::copy(dir / "sea", dir / "noref", fs::copy_options::recursive);
    fs::remove(dir / "noref/georef.json");

    struct Case {
        const char *folder, *args;
        int status;
        const char *message;
    } cases[] = {
        {"noref", "--initial-surface ../hump.tif", 1,
         "../hump.tif: a GeoTIFF on the map is placed on the grid through the scenario's georef.json, and there is "
         "none beside vornaquell.ctl"},
        {"sea", "--initial-surface far.tif", 1, "far.tif: the raster covers no cell of the grid"},
        {"sea", "--initial-surface holes.tif", 1,
         "holes.tif: cell i = 11, j = 11 (x = 510500.00, y = 5910500.00): no value (nodata) at sea"},
        {"sea", "--initial-bed-change big.tif", 1,
         "big.tif: cell i = 3, j = 4 (x = 502500.00, y = 5903500.00): 150 m is beyond the +-100 m"},
        {"sea", "--initial-surface nocrs.tif", 1, "nocrs.tif: the raster has no CRS"},
        {"sea", "--initial-bed-change broken.dat", 1, "broken.dat: cannot be read as a raster"},
        {"sea", "--initial-surface two.nc", 1, "two.nc: holds several grids and no one band"},
        {"sea", "--initial-bed-change part.tif", 0,
         "warning: part.tif: 600 cells of the grid lie beyond the raster and take 0, the first cell i = 21, j = 1"},
    };
    for (const Case &c : cases) {
        const RunResult r = run_in(dir / c.folder, VQ_BINARY, c.args);
        EXPECT_EQ(r.status, c.status) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace vq::testing
