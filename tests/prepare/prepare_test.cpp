// vornaquell-prepare on inputs the tests make with GDAL: bathymetry values,
// the turn of each offshore side and its way back on the map, building
// occupancy, and the inputs it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include <gdal.h>

#include "gis_fixture.hpp"
#include "input/georef.hpp"

namespace vq::testing {
namespace {

// The site: 100 m x 60 m of 1 m DEM cells in UTM zone 32N, its south-west
// corner at (x0, y0).
constexpr int epsg = 25832;
constexpr double x0 = 500000.0, y0 = 5900000.0;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// VQ_PREPARE is a macro; as a std::string the program's path can be joined with + into the shell
// commands further down.
std::string prepare()
{
    return VQ_PREPARE;
}

// Damages the GeoTIFF's GeoKey directory (its count of keys, beyond the
// tag's length), as a cut or garbled transfer may leave it.
void damage_geokeys(const fs::path &tif)
{
    std::string b = read_file(tif);
    // Reads 16 bits with the low byte first, so the file must be a little-endian TIFF. The casts
    // to unsigned char keep a byte of 0x80 or more from being sign-extended into the upper bits.
    const auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(b[at])) |
               static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8;
    };
    const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    // In a classic TIFF bytes 4 to 7 hold the offset of the first directory: a 16-bit count, then
    // entries of 12 bytes with the tag at 0, the type at 2, the count at 4 and the value or its
    // offset at 8.
    const std::size_t ifd = u32(4);
    for (std::size_t k = 0; k < u16(ifd); ++k) {
        const std::size_t entry = ifd + 2 + 12 * k;
        if (u16(entry) != 34735) continue;
        // The key directory is longer than the four bytes an entry can hold, so the entry gives
        // its offset. It opens with four 16-bit numbers, the last of them the count of keys, hence
        // the 6.
        const std::size_t keys = u32(entry + 8) + 6;
        // Low byte first, a0 0f is 0x0fa0: a count of 4000 keys, far more than the tag has room
        // for. The file keeps its length and its other bytes.
        b[keys] = static_cast<char>(0xa0);
        b[keys + 1] = 0x0f;
    }
    write_file(tif, b);
}

// The folder of one test and the usual inputs in it. The destructor removes the folder, also when
// a failed ASSERT leaves the test early, so nothing in it outlives the Site.
struct Site {
    fs::path dir;
    explicit Site(const std::string &name) : dir(fresh_folder("prepare_" + name)) {}
    ~Site() { fs::remove_all(dir); }
    // Covers the site with 100 x 60 cells of 1 m. z is asked at the cell centres, x0 + 0.5, x0 +
    // 1.5 and so on, and NaN becomes nodata. Calling it again under the same name replaces the
    // DEM.
    void dem(const std::function<double(double, double)> &z, const std::string &name = "dem.tif", int e = epsg)
    {
        write_raster(dir / name, e, x0, y0 + 60.0, 1.0, 100, 60, z);
    }
    // Two records of a level surface, for tests in which the wave's shape does not matter;
    // `duration` is the time of the last one.
    void still_wave(double duration = 10.0) const
    {
        write_file(dir / "wave.csv", "time,surface\n0,0\n" + std::to_string(duration) + ",0\n");
    }
    // The tool starts inside the folder, so the file names in args are relative to it.
    RunResult run(const std::string &args) const { return run_in(dir, prepare(), args); }
    // no scenario folder, whole or partial, beside the inputs
    bool nothing_written(const std::string &out = "out") const
    {
        for (const auto &e : fs::directory_iterator(dir)) {
            const std::string n = e.path().filename().string();
            // rfind with position 0 tests for a prefix: for "out" both ".out.partial" and
            // ".out.partial" followed by anything count as a leftover, while a folder "out022"
            // does not.
            if (n == out || n.rfind("." + out + ".partial", 0) == 0) return false;
        }
        return true;
    }
};

TEST(Prepare, PlanarDemGivesItsPlaneAtTheCellCentres)
{
    // z = -8 + 0.04 x' + 0.1 y' with x', y' metres from the south-west corner:
    // averaging (coarser cells) and bilinear interpolation (finer cells) both
    // give the plane's value at a cell centre.
    struct Case {
        const char *args;
        bool depth_dem;
        // `offset` is what the option takes off the bed: with 0.5 a bed of -7.3 m has to come out
        // as -7.8 m.
        double dx, offset;
    } cases[] = {
        {"--dx 10", false, 10.0, 0.0},
        {"--dx 10 --dem-kind depth", true, 10.0, 0.0},
        {"--dx 10 --vertical-offset 0.5", false, 10.0, 0.5},
        {"--dx 0.5 --extent 500010 5900010 500030 5900030", false, 0.5, 0.0},
    };
    for (const Case &c : cases) {
        Site s("planar");
        s.dem([&](double x, double y) {
            // A depth DEM holds the same plane with its sign turned, so both kinds must give the
            // same bed.
            const double z = -8.0 + 0.04 * (x - x0) + 0.1 * (y - y0);
            return c.depth_dem ? -z : z;
        });
        s.still_wave();
        const RunResult r = s.run(std::string("--dem dem.tif --manning 0.03 --wave wave.csv --out out ") + c.args);
        ASSERT_EQ(r.status, 0) << c.args << "\n" << r.err;
        const auto bed = read_grid_values(s.dir / "out" / "bathy.dat");
        const bool fine = c.dx < 1.0;
        EXPECT_NE(r.out.find(fine ? "bilinear" : "averaging"), std::string::npos) << r.out;
        // The fine grid's --extent begins 10 m east and 10 m north of the site's corner; the
        // coarse one begins at the corner.
        const double ox = fine ? 10.0 : 0.0, oy = fine ? 10.0 : 0.0;
        for (std::size_t i = 0; i < bed.size(); ++i)
            for (std::size_t j = 0; j < bed[i].size(); ++j) {
                const double x = ox + (static_cast<double>(i) + 0.5) * c.dx;
                const double y = oy + (static_cast<double>(j) + 0.5) * c.dx;
                // The fine grid's first cell has its centre at x = y = 10.25: -8 + 0.41 + 1.025 =
                // -6.565, half-way between two written values. That is what the tolerance of 0.005
                // is for.
                const double want = -8.0 + 0.04 * x + 0.1 * y - c.offset;
                // written with 2 decimals; a value half-way may round either way
                EXPECT_NEAR(bed[i][j], want, 0.005 + 1e-6) << c.args << " cell " << i + 1 << ", " << j + 1;
            }
        // The centre of the first coarse cell is x = y = 5: -8 + 0.2 + 0.5 = -7.3. Two decimals
        // hold that, so it is compared without tolerance.
        if (!fine) {
            EXPECT_EQ(bed[0][0], -7.3 - c.offset) << c.args;
        }
    }
}

// GDAL's value of band 1 of `file` at the map position (x, y), and the number
// of cells holding data.
double value_at(const std::string &file, double x, double y, int *valid = nullptr)
{
    GDALDatasetH ds = GDALOpen(file.c_str(), GA_ReadOnly);
    EXPECT_NE(ds, nullptr) << file;
    // EXPECT_NE does not leave the function, so a null dataset has to be caught here. NaN equals
    // no number, so the caller's EXPECT_EQ fails too.
    if (!ds) return nan;
    double gt[6];
    GDALGetGeoTransform(ds, gt);
    const int w = GDALGetRasterXSize(ds), h = GDALGetRasterYSize(ds);
    std::vector<double> v(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    GDALRasterBandH b = GDALGetRasterBand(ds, 1);
    EXPECT_EQ(GDALRasterIO(b, GF_Read, 0, 0, w, h, v.data(), w, h, GDT_Float64, 0, 0), CE_None);
    int has = 0;
    const double nodata = GDALGetRasterNoDataValue(b, &has);
    if (valid) {
        *valid = 0;
        // Both marks of a missing value count as empty, the nodata number and NaN. A plain zero
        // counts as data.
        for (const double a : v)
            *valid += (has && a == nodata) || std::isnan(a) ? 0 : 1;
    }
    // Only the steps gt[1] and gt[5] are used, so the raster must be north-up, without rotation.
    // gt[5] is negative, which makes rows count down from the top. floor sends a point just west
    // of the raster to column -1, where a bare cast would give 0.
    const int c = static_cast<int>(std::floor((x - gt[0]) / gt[1]));
    const int r = static_cast<int>(std::floor((y - gt[3]) / gt[5]));
    GDALClose(ds);
    // A point off the raster gives NaN; *valid has been filled by then and still holds for the
    // whole band.
    if (c < 0 || r < 0 || c >= w || r >= h) return nan;
    return v[static_cast<std::size_t>(r) * static_cast<std::size_t>(w) + static_cast<std::size_t>(c)];
}

TEST(Prepare, EachOffshoreSideTurnsTheSiteAndComesBackOnTheMap)
{
    // a land block of one 10 m cell, site column 2, row 3 (from the south), in a sea of -5 m
    const double mx = x0 + 15.0, my = y0 + 25.0;
    struct Case {
        const char *side;
        // i runs inward from the offshore side. Site column 2, row 3 of 10 x 6 becomes, for north,
        // i = 7 - 3 = 4 and j = 2; for east, i = 11 - 2 = 9 and j = 7 - 3 = 4; for south, i = 3
        // and j = 11 - 2 = 9. North and south also swap nx and ny.
        int turn, nx, ny, i, j;
    } cases[] = {
        {"west", 0, 10, 6, 2, 3}, {"north", 90, 6, 10, 4, 2}, {"east", 180, 10, 6, 9, 4}, {"south", 270, 6, 10, 3, 9}};
    for (const Case &c : cases) {
        Site s(std::string("side_") + c.side);
        // The block covers just the DEM cells from 10 to 20 m east and 20 to 30 m north, one whole
        // 10 m cell. No cell averages land with sea, so 3.0 and -5.0 can be compared exactly.
        s.dem([&](double x, double y) { return std::fabs(x - mx) < 5.0 && std::fabs(y - my) < 5.0 ? 3.0 : -5.0; });
        s.still_wave(4.0);
        const RunResult r =
            s.run(std::string("--dem dem.tif --dx 10 --manning 0.03 --wave wave.csv --dtout 2 --out out --offshore ") +
                  c.side);
        ASSERT_EQ(r.status, 0) << c.side << "\n" << r.err;
        const fs::path out = s.dir / "out";
        // No size is passed, so it comes from the file's header, and the two checks that follow
        // also show that the turn reached the header.
        const auto bed = read_grid_values(out / "bathy.dat");
        ASSERT_EQ(static_cast<int>(bed.size()), c.nx) << c.side;
        ASSERT_EQ(static_cast<int>(bed[0].size()), c.ny) << c.side;
        for (int i = 1; i <= c.nx; ++i)
            for (int j = 1; j <= c.ny; ++j)
                EXPECT_EQ(bed[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)],
                          i == c.i && j == c.j ? 3.0 : -5.0)
                    << c.side << " cell " << i << ", " << j;

        const Georef g = read_georef((out / "georef.json").string());
        EXPECT_EQ(g.turn_degrees, c.turn);
        EXPECT_EQ(g.offshore, c.side);
        ASSERT_TRUE(g.epsg);
        EXPECT_EQ(*g.epsg, epsg);
        const auto &t = g.cell_centre_transform;
        // The transform starts at the centre of cell (1, 1), hence the - 1. For north, cell (4, 2)
        // lies three steps south and one step east of the north-west cell: x0 + 5 + 10 = mx and y0
        // + 55 - 30 = my.
        EXPECT_EQ(t[0] + t[1] * (c.i - 1) + t[2] * (c.j - 1), mx) << c.side;
        EXPECT_EQ(t[3] + t[4] * (c.i - 1) + t[5] * (c.j - 1), my) << c.side;

        // the model's NetCDF file and the export put the cell back on the map
        const RunResult m = run_in(out, VQ_BINARY, "--maxima --netcdf");
        ASSERT_EQ(m.status, 0) << m.err;
        // GDAL's name for one variable of a NetCDF file; the quotes belong to the name and keep
        // the path in one piece.
        const std::string nc = "NETCDF:\"" + (out / "output" / "vornaquell.nc").string() + "\":bed";
        int valid = 0;
        EXPECT_EQ(value_at(nc, mx, my), 3.0) << c.side;
        // The neighbour to the east must be sea again, so a marker spread over more than its own
        // cell would show.
        EXPECT_EQ(value_at(nc, mx + 10.0, my), -5.0) << c.side;
        GDALDatasetH ds = GDALOpen(nc.c_str(), GA_ReadOnly);
        ASSERT_NE(ds, nullptr);
        const OGRSpatialReferenceH srs = GDALGetSpatialRef(ds);
        ASSERT_NE(srs, nullptr);
        // The file has to carry the CRS by its authority code, which GDAL returns as text.
        EXPECT_STREQ(OSRGetAuthorityCode(srs, nullptr), "25832");
        GDALClose(ds);

        // a flood in the marker cell only, as a run would leave it
        write_grid(out / "output" / "max_depth.mdt", c.nx, c.ny, 10.0f, 3,
                   [&](int i, int j) { return i == c.i && j == c.j ? 1.25f : 0.0f; });
        // Replaces the first snapshot of the run above. Its 0.5 has to come out of the export
        // unchanged although the bed in that cell is 3.0, so the bed is not subtracted on the way.
        // 0.5 and 1.25 are exact both in three decimals and in binary.
        write_grid(out / "output" / "eta001.mdt", c.nx, c.ny, 10.0f, 3,
                   [&](int i, int j) { return i == c.i && j == c.j ? 0.5f : 0.0f; });
        const RunResult e = run_in(out, prepare(), "export . --snapshot 1");
        ASSERT_EQ(e.status, 0) << e.err;
        EXPECT_EQ(value_at((out / "output/gis/max_depth.tif").string(), mx, my, &valid), 1.25) << c.side;
        // One cell with data means the dry cells are exported as nodata; written as 0 they would
        // all count.
        EXPECT_EQ(valid, 1) << c.side;
        EXPECT_EQ(value_at((out / "output/gis/depth_001.tif").string(), mx, my, &valid), 0.5) << c.side;
        EXPECT_EQ(valid, 1) << c.side;
        GDALDatasetH v =
            GDALOpenEx((out / "output/gis/flooded.gpkg").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        ASSERT_NE(v, nullptr);
        OGRLayerH l = GDALDatasetGetLayer(v, 0);
        // ASSERT, because with no feature the next call returns null and the geometry calls would
        // get it.
        ASSERT_EQ(OGR_L_GetFeatureCount(l, TRUE), 1);
        OGRFeatureH f = OGR_L_GetNextFeature(l);
        OGREnvelope env;
        OGR_G_GetEnvelope(OGR_F_GetGeometryRef(f), &env);
        // The polygon follows the cell's edges and not its centre, so the envelope reaches half a
        // cell, 5 m, out from (mx, my).
        EXPECT_EQ(env.MinX, mx - 5.0);
        EXPECT_EQ(env.MaxY, my + 5.0);
        EXPECT_EQ(OGR_F_GetFieldAsDouble(f, OGR_F_GetFieldIndex(f, "area_m2")), 100.0);
        OGR_F_Destroy(f);
        GDALClose(v);
    }
}

TEST(Prepare, OccupancyIsTheCoveredShareOfEachCellCountingOverlapsOnce)
{
    Site s("occupancy");
    s.dem([](double, double) { return -2.0; });
    s.still_wave();
    // Takes corners in metres from the site's south-west corner, so that with --dx 10 the cell (i,
    // j) spans 10 (i - 1) to 10 i and 10 (j - 1) to 10 j.
    const auto at = [](double a, double b, double c, double d) { return rect(x0 + a, y0 + b, x0 + c, y0 + d); };
    write_footprints(s.dir / "b.gpkg", epsg,
                     {{at(0, 0, 5, 10)}, // half of cell (1, 1)
                      {at(20, 0, 24, 10)},
                      {at(22, 0, 26, 10)},  // 40 % and 40 %, overlapping by 20 %
                      {at(45, 15, 55, 25)}, // a quarter of four cells
                      {"POLYGON((500070 5900040,500080 5900040,500080 5900050,500070 5900050,500070 5900040),"
                       "(500072 5900042,500078 5900042,500078 5900048,500072 5900048,500072 5900042))"},
                      {at(90, 50, 100, 60), "shed"}}); // a whole cell
    for (const bool filtered : {false, true}) {
        // The tool refuses an output folder that exists, so the first pass's folder has to go
        // before the second.
        fs::remove_all(s.dir / "out");
        const RunResult r = s.run(std::string("--dem dem.tif --dx 10 --manning 0.03 --wave wave.csv --out out "
                                              "--buildings b.gpkg") +
                                  (filtered ? " --buildings-where \"kind = 'house'\"" : ""));
        ASSERT_EQ(r.status, 0) << r.err;
        // With the size given, the reader skips the file's first line without taking a size from
        // it.
        const auto occ = read_grid_values(s.dir / "out" / "occ.dat", 10, 6);
        const auto cell = [&](int i, int j) {
            return occ[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
        };
        EXPECT_EQ(cell(1, 1), 50.0);
        // The two buildings span 20 to 24 and 22 to 26, together 6 of the cell's 10 m. Adding
        // their shares would give 80.
        EXPECT_EQ(cell(3, 1), 60.0);
        // The square from (45, 15) to (55, 25) is centred on the corner where these four cells
        // meet and puts 5 x 5 = 25 of 100 square metres in each.
        for (const int i : {5, 6})
            for (const int j : {2, 3})
                EXPECT_EQ(cell(i, j), 25.0) << i << ", " << j;
        // The polygon's second ring is a hole: 10 x 10 less 6 x 6 leaves 64 of 100 square metres.
        EXPECT_EQ(cell(8, 5), 64.0);
        // The shed fills its cell, 100 %, and is written as 99. With the filter on the kind
        // "house" it drops out and the cell is empty.
        EXPECT_EQ(cell(10, 6), filtered ? 0.0 : 99.0); // capped as the model caps it
        EXPECT_EQ(cell(2, 1), 0.0);
    }
}

TEST(Prepare, RoughnessFromLandCoverIsNSquared)
{
    Site s("landcover");
    s.dem([](double, double) { return -1.0; });
    s.still_wave();
    // class 1 west of x' = 50, class 2 east
    write_raster(
        s.dir / "lc.tif", epsg, x0, y0 + 60.0, 2.0, 50, 30, [](double x, double) { return x - x0 < 50.0 ? 1.0 : 2.0; },
        GDT_Byte);
    write_file(s.dir / "n.csv", "class,n\n1,0.025\n2,0.1\n");
    const RunResult r =
        s.run("--dem dem.tif --dx 10 --landcover lc.tif --roughness-table n.csv --wave wave.csv --out out");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto n2 = read_grid_values(s.dir / "out" / "rough.dat", 10, 6);
    // The south-west cell lies in class 1 and the north-east one in class 2: 0.025 squared is
    // 0.000625 and 0.1 squared is 0.01.
    EXPECT_EQ(n2[0][0], 0.000625);
    EXPECT_EQ(n2[9][5], 0.01);
    EXPECT_NE(read_file(s.dir / "out" / "vornaquell.ctl").find("1 0.0"), std::string::npos);

    // a land cover that stops 20 m short of the east: those cells take the
    // default class
    write_raster(
        s.dir / "lc_short.tif", epsg, x0, y0 + 60.0, 2.0, 40, 30, [](double, double) { return 1.0; }, GDT_Byte);
    fs::remove_all(s.dir / "out");
    const RunResult d = s.run("--dem dem.tif --dx 10 --landcover lc_short.tif --roughness-table n.csv "
                              "--landcover-default 2 --wave wave.csv --out out");
    ASSERT_EQ(d.status, 0) << d.err;
    // 40 cells of 2 m reach 80 m east, which leaves two columns of 10 m cells, 2 x 6 = 12, without
    // a class.
    EXPECT_NE(d.out.find("land cover: 12 cells without a class take the default class 2"), std::string::npos) << d.out;
    const auto short_n2 = read_grid_values(s.dir / "out" / "rough.dat", 10, 6);
    // Index 7 is the column from 70 to 80 m, the last one covered; index 8 is the first to take
    // class 2.
    EXPECT_EQ(short_n2[7][0], 0.000625);
    EXPECT_EQ(short_n2[8][0], 0.01);
    EXPECT_EQ(short_n2[9][5], 0.01);
}

TEST(Prepare, RefusedInputLeavesNoScenarioFolder)
{
    // a land cover of class 1 that stops 20 m short of the east
    const auto short_landcover = [](Site &s) {
        // Eight columns of 10 m end at 80 m. Columns 9 and 10 in six rows are the 12 cells that
        // the message counts.
        write_raster(
            s.dir / "lc.tif", epsg, x0, y0 + 60.0, 10.0, 8, 6, [](double, double) { return 1.0; }, GDT_Byte);
        write_file(s.dir / "n.csv", "1,0.03\n");
    };
    // One way to be refused: a change to an otherwise good site, the options, and a part of the
    // message that must appear.
    struct Case {
        const char *name;
        // Runs after the usual DEM and wave are written, so it can replace or damage them; an
        // empty one leaves the fault to the options.
        std::function<void(Site &)> make;
        const char *args;
        // The sizes follow from 100 m / 0.05 = 2000 and 60 m / 0.05 = 1200, swapped for offshore
        // north. At the suggested 0.10 the grid is 1000 x 600, within 1099 x 1599.
        const char *message;
    } cases[] = {
        {"degrees",
         [](Site &s) {
             write_raster(s.dir / "dem.tif", 4326, 9.0, 54.0, 0.001, 20, 20, [](double, double) { return 1.0; });
         },
         "--dem dem.tif --dx 10", "is in degrees"},
        {"crs_degrees", [](Site &) {}, "--dem dem.tif --dx 10 --crs 4326", "is in degrees"},
        {"nodata",
         [](Site &s) {
             // The gap is all of the 10 m cell i = 4, j = 1, so averaging finds no DEM value
             // there; a gap of only part of a cell would be a different case.
             s.dem([](double x, double y) { return x - x0 > 30 && x - x0 < 40 && y - y0 < 10 ? nan : 1.0; });
         },
         "--dem dem.tif --dx 10",
         "1 cells of the grid are nodata in the DEM; the first at x = 500035.00, y = 5900005.00 (model cell i = 4, j = "
         "1)"},
        {"all_nodata", [](Site &s) { s.dem([](double, double) { return nan; }); },
         "--dem dem.tif --dx 10 --fill-nodata", "every cell of the grid is nodata"},
        {"too_large", [](Site &) {}, "--dem dem.tif --dx 0.05",
         "grid of 2000 x 1200 cells at --dx 0.05 (after the turn for offshore west) is beyond the model's 1099 x 1599; "
         "--dx 0.10 or more would fit"},
        {"too_large_turned", [](Site &) {}, "--dem dem.tif --dx 0.05 --offshore north", "grid of 1200 x 2000 cells"},
        {"outside", [](Site &) {}, "--dem dem.tif --dx 10 --extent 499990 5900000 500050 5900050",
         "reaches outside the DEM"},
        {"dx", [](Site &) {}, "--dem dem.tif --dx -1", "--dx -1: the cell size must be positive"},
        {"tiny_dx", [](Site &) {}, "--dem dem.tif --dx 1e-300",
         "grid of 1e+302 x 6e+301 cells at --dx 1e-300 (after the turn for offshore west) is beyond the model's"},
        {"bed_beyond_the_model",
         [](Site &s) { s.dem([](double x, double y) { return x - x0 > 90 && y - y0 > 50 ? 20000.0 : 1.0; }); },
         "--dem dem.tif --dx 10",
         "bed elevation 20000.00 m at x = 500095.00, y = 5900055.00 (model cell i = 10, j = 6) is beyond the 12000 m"},
        {"damaged_tags", [](Site &s) { damage_geokeys(s.dir / "dem.tif"); }, "--dem dem.tif --dx 10",
         "dem.tif: GDAL read no CRS from the DEM and warned of the file (see above: is it damaged?)"},
        {"class",
         [](Site &s) {
             // Columns 1 and 2 are class 7, columns 3 and 4 class 9, and the rest class 1. Only
             // class 1 is in the table, and one message must name both of the others.
             write_raster(
                 s.dir / "lc.tif", epsg, x0, y0 + 60.0, 10.0, 10, 6,
                 [](double x, double) { return x - x0 < 20   ? 7.0
                                               : x - x0 < 40 ? 9.0
                                                             : 1.0; }, GDT_Byte);
             write_file(s.dir / "n.csv", "1,0.03\n");
         },
         "--dem dem.tif --dx 10 --landcover lc.tif --roughness-table n.csv",
         "land-cover classes 7, 9 missing from the roughness table"},
        {"landcover_nodata", short_landcover, "--dem dem.tif --dx 10 --landcover lc.tif --roughness-table n.csv",
         "12 cells of the grid have no land-cover class (nodata or outside the raster); the first at x = 500085.00, "
         "y = 5900055.00 (model cell i = 9, j = 6) (--landcover-default CLASS gives them a class of the roughness "
         "table)"},
        {"landcover_default_unknown", short_landcover,
         "--dem dem.tif --dx 10 --landcover lc.tif --roughness-table n.csv --landcover-default 5",
         "--landcover-default 5: the class is missing from the roughness table n.csv"},
        {"offshore_over_land", [](Site &s) { s.dem([](double x, double) { return x - x0 < 50.0 ? 3.0 : -5.0; }); },
         "--dem dem.tif --dx 10",
         "--offshore west: 100 % of the western edge lies above still water, so the wave would enter over land; "
         "the sides facing the sea: east (--vertical-offset"},
        {"offshore_all_land", [](Site &s) { s.dem([](double, double) { return 1.0; }); },
         "--dem dem.tif --dx 10 --offshore south", "no side of the grid lies mostly below still water"},
        {"empty_layer", [](Site &s) { write_footprints(s.dir / "b.gpkg", epsg, {{rect(x0, y0, x0 + 5, y0 + 5)}}); },
         "--dem dem.tif --dx 10 --buildings b.gpkg --buildings-where \"kind = 'church'\"", "the layer is empty"},
    };
    for (const Case &c : cases) {
        Site s(std::string("refuse_") + c.name);
        s.dem([](double, double) { return -1.0; });
        s.still_wave();
        // After the defaults, or the plain DEM would overwrite what the case has prepared.
        c.make(s);
        std::string args = c.args;
        // Roughness comes either from one Manning value or from a land cover; a case that brings
        // no land cover gets the value here, so that roughness is not what it is refused for.
        if (args.find("--landcover") == std::string::npos) args += " --manning 0.03";
        const RunResult r = s.run(args + " --wave wave.csv --out out");
        // Status 1 stands for input that is refused; wrong use of an option ends with 2 in the
        // tests below.
        EXPECT_EQ(r.status, 1) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << "\n" << r.err;
        EXPECT_TRUE(s.nothing_written()) << c.name;
    }
}

// Longitude and latitude of a point of the site's CRS.
std::pair<double, double> lon_lat(double x, double y)
{
    OGRSpatialReferenceH site = OSRNewSpatialReference(nullptr), wgs84 = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(site, epsg);
    OSRImportFromEPSG(wgs84, 4326);
    // The axis order EPSG defines for 4326 is latitude first. The traditional order gives
    // longitude first, which this function returns and GeoJSON expects.
    OSRSetAxisMappingStrategy(site, OAMS_TRADITIONAL_GIS_ORDER);
    OSRSetAxisMappingStrategy(wgs84, OAMS_TRADITIONAL_GIS_ORDER);
    OGRCoordinateTransformationH t = OCTNewCoordinateTransformation(site, wgs84);
    // Transforms in place: x and y are the function's own copies and hold longitude and latitude
    // afterwards.
    OCTTransform(t, 1, &x, &y, nullptr);
    OCTDestroyCoordinateTransformation(t);
    OSRDestroySpatialReference(site);
    OSRDestroySpatialReference(wgs84);
    return {x, y};
}

TEST(Prepare, GaugePointsOnTheMapLandInTheirModelCellsByName)
{
    // the site turned for a sea in the north: model i runs from the north,
    // j from the west, so site cell (c, r) is model cell (7 - r, c)
    Site s("gauges");
    s.dem([](double, double) { return -5.0; });
    s.still_wave(4.0);
    ASSERT_EQ(s.run("--dem dem.tif --dx 10 --manning 0.03 --wave wave.csv --dtout 2 --out out --offshore north").status,
              0);
    // Site cells count from 1 here, from the south-west corner: cell (6, 4) has its centre at x0 +
    // 55, y0 + 35.
    const auto centre = [](int c, int r) { return std::pair{x0 + 10.0 * c - 5.0, y0 + 10.0 * r - 5.0}; };
    const auto [px, py] = centre(6, 4); // model (3, 6)
    const auto [vx, vy] = centre(2, 3); // model (4, 2): in the boundary zone
    // The first point is 4 m east and 4 m south of the centre, still inside the cell, whose edges
    // are 5 m away. So the cell must be found from the position, not by matching a centre.
    write_file(s.dir / "points.csv", "name,x,y\n\"pier head\"," + std::to_string(px + 4.0) + "," +
                                         std::to_string(py - 4.0) + "\nvilla," + std::to_string(vx) + "," +
                                         std::to_string(vy) + "\n");
    const RunResult r = s.run("gauges out points.csv");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("warning: gauge villa at model cell (4, 2) lies in the boundary zone"), std::string::npos)
        << r.err;
    // The gauge in the interior passes without a warning; only villa is named.
    EXPECT_EQ(r.err.find("pier"), std::string::npos) << r.err;
    const std::string txt = read_file(s.dir / "out" / "gauges.txt");
    // The name has a blank and so keeps its quotes in gauges.txt. The remark gives the point as
    // asked for, x = 500055 + 4, not the centre of its cell.
    EXPECT_NE(txt.find("\n\"pier head\" 3 6  # x = 500059.00"), std::string::npos) << txt;
    EXPECT_NE(txt.find("\nvilla 4 2  #"), std::string::npos) << txt;
    // the model reads it as any gauge file
    const RunResult m = run_in(s.dir / "out", VQ_BINARY, "--gauges gauges.txt");
    ASSERT_EQ(m.status, 0) << m.err;
    // The quotes only delimit the name in the gauge file: the model's table has it without them,
    // and its first record is at time 0.
    EXPECT_NE(read_file(s.dir / "out" / "output" / "gauges.csv").find("\npier head,0,"), std::string::npos);

    // longitude and latitude, and the name from another field
    const auto [lon, lat] = lon_lat(px, py);
    // Ten decimals of a degree are about a hundredth of a millimetre on the ground, so rounding
    // cannot carry the point out of its cell.
    char geojson[512];
    std::snprintf(geojson, sizeof geojson,
                  "{\"type\": \"FeatureCollection\", \"features\": [{\"type\": \"Feature\", \"properties\": "
                  "{\"id\": \"buoy\"}, \"geometry\": {\"type\": \"Point\", \"coordinates\": [%.10f, %.10f]}}]}",
                  lon, lat);
    write_file(s.dir / "buoy.geojson", geojson);
    const RunResult b = s.run("gauges out buoy.geojson --name-field id --out out/buoy.txt");
    ASSERT_EQ(b.status, 0) << b.err;
    // The same cell (3, 6) as before, now reached through a change of CRS, with the name taken
    // from the field "id".
    EXPECT_NE(read_file(s.dir / "out" / "buoy.txt").find("\nbuoy 3 6  #"), std::string::npos);

    struct Case {
        // Empty args stand for an output file of the case's own; the last case names gauges.txt,
        // which the first run of this test has written.
        const char *name, *points, *args, *message;
    } cases[] = {
        {"outside", "name,x,y\nfar,499950,5900020\nnear,500055,5900035\n", "",
         "outside the grid of out (in EPSG:25832): gauge far at x = 499950.00, y = 5900020.00"},
        {"twice", "name,x,y\na,500055,5900035\na,500065,5900035\n", "", "the gauge name a is that of feature 1"},
        {"no_name", "label,x,y\na,500055,5900035\n", "",
         "has no field \"name\" for the gauge names (its fields: label; --name-field"},
        {"exists", "name,x,y\na,500055,5900035\n", " --out out/gauges.txt", "out/gauges.txt: exists; remove it first"},
    };
    for (const Case &c : cases) {
        write_file(s.dir / "bad.csv", c.points);
        const std::string out = *c.args ? std::string(c.args) : std::string(" --out out/bad_") + c.name + ".txt";
        const RunResult f = s.run("gauges out bad.csv" + out);
        EXPECT_EQ(f.status, 1) << c.name << "\n" << f.err;
        EXPECT_NE(f.err.find(c.message), std::string::npos) << c.name << "\n" << f.err;
        // One bad gauge refuses the whole file: in the first case the second point is good, and
        // still nothing is written.
        EXPECT_FALSE(fs::exists(s.dir / "out" / (std::string("bad_") + c.name + ".txt"))) << c.name;
    }
}

TEST(Prepare, ExportRefusesAFolderWithoutItsFiles)
{
    Site s("export_refused");
    s.dem([](double, double) { return -1.0; });
    s.still_wave();
    // The scenario is prepared but the model is not run, so its output folder holds no results to
    // export.
    ASSERT_EQ(s.run("--dem dem.tif --dx 10 --manning 0.03 --wave wave.csv --out out").status, 0);
    struct Case {
        const char *args;
        const char *message;
    } cases[] = {{"export out", "out/output/max_depth.mdt: not found (run vornaquell --maxima"},
                 {"export out --snapshot 3", "out/output/eta003.mdt: no such snapshot"},
                 {"export .", "./georef.json: cannot"},
                 {"export out --threshold -1", "option --threshold"}};
    for (const Case &c : cases) {
        const RunResult r = s.run(c.args);
        // The cases mix missing files with a bad option value, so only failure is asked for and
        // not a particular status.
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    }
    // Refusal comes before the export makes its own folder.
    EXPECT_FALSE(fs::exists(s.dir / "out" / "output" / "gis"));
}

TEST(Prepare, FoldersFollowTheUmaskAndAWaveNameMustFitALine)
{
    Site s("umask");
    s.dem([](double, double) { return -1.0; });
    s.still_wave();
    // A new folder gets 0777 less the mask's bits: 022 leaves 0755 and 007 leaves 0770. The
    // leading 0 makes the modes octal.
    for (const auto &[mask, mode] : {std::pair{"022", 0755}, std::pair{"007", 0770}}) {
        const std::string out = std::string("out") + mask;
        // The umask is set in a shell of its own, so this process and the tests after it keep
        // theirs. It passes through exec to the tool, whose exit status becomes that of the
        // command.
        const RunResult r = run_in(s.dir, "/bin/sh",
                                   std::string("-c 'umask ") + mask + " && exec \"" + prepare() +
                                       "\" --dem dem.tif --dx 10 --manning 0.03 --wave wave.csv --out " + out + "'");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(static_cast<int>(fs::status(s.dir / out).permissions()), mode) << mask;
        // The folder inside must follow the mask as well, not only the one named by --out.
        EXPECT_EQ(static_cast<int>(fs::status(s.dir / out / "output").permissions()), mode) << mask;
    }
    // a line break in the wave's name would split the control file's records
    fs::copy_file(s.dir / "wave.csv", s.dir / "wa\nve.csv");
    const RunResult r = s.run("--dem dem.tif --dx 10 --manning 0.03 --wave 'wa\nve.csv' --out out");
    EXPECT_EQ(r.status, 2);
    // The message spells the line break as the four characters \x0a, so it stays on one line
    // itself.
    EXPECT_NE(r.err.find("option --wave: the file name \"wa\\x0ave.csv\" holds a line break"), std::string::npos)
        << r.err;
    EXPECT_TRUE(s.nothing_written());
}

TEST(Prepare, TheDescriptionIsKeptInGeorefAsWritten)
{
    Site s("description");
    s.dem([](double, double) { return -1.0; });
    s.still_wave();
    const std::string base = "--dem dem.tif --dx 10 --manning 0.03 --wave wave.csv ";
    // quotes, markup and a line break: JSON-escaped, never cut
    RunResult r = s.run(base + "--out out --description 'Harbour \"north\" <quay> & town\n1 in 500 years'");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string g = read_file(s.dir / "out" / "georef.json");
    // The pattern covers the key's indentation and the comma after the value, so it finds the
    // whole text: escaped quotes and line break, with the markup characters left as they are.
    EXPECT_NE(g.find("\n  \"description\": \"Harbour \\\"north\\\" <quay> & town\\n1 in 500 years\",\n"),
              std::string::npos)
        << g;
    // The search starts at the key "options", so a second copy of the text in the recorded command
    // line would be found.
    EXPECT_EQ(g.find("\"description\": \"Harbour", g.find("\"options\"")), std::string::npos) << "in the options";
    // without it, no key at all
    ASSERT_EQ(s.run(base + "--out plain").status, 0);
    EXPECT_EQ(read_file(s.dir / "plain" / "georef.json").find("description"), std::string::npos);
    // A blank text and a repeated option are errors of the command line: status 2, and no folder.
    for (const auto &[args, message] : {std::pair{"--description ' '", "option --description needs a text"},
                                        std::pair{"--description a --description b", "given twice"}}) {
        r = s.run(base + "--out refused " + args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        EXPECT_TRUE(s.nothing_written("refused"));
    }
}

TEST(Prepare, ExportWritesNoFileThroughALinkAndLeavesNoneCutShort)
{
    Site s("export_safe");
    // Sea in the western half, land 0.5 m above still water in the east, below the wave's final
    // height of 1 m.
    s.dem([](double x, double) { return x - x0 < 50 ? -2.0 : 0.5; });
    write_file(s.dir / "wave.csv", "time,surface\n0,0\n5,1\n10,1\n");
    ASSERT_EQ(s.run("--dem dem.tif --dx 10 --manning 0.03 --wave wave.csv --out out").status, 0);
    // The export needs max_depth.mdt, which the model writes with --maxima.
    ASSERT_EQ(run_in(s.dir / "out", VQ_BINARY, "--maxima").status, 0);
    // a link where the export once put its temporary file: never written through
    const fs::path gis = s.dir / "out/output/gis";
    fs::create_directories(gis);
    write_file(s.dir / "mine.tif", "mine");
    fs::create_symlink(s.dir / "mine.tif", gis / "max_depth.tif.partial");
    RunResult r = s.run("export out");
    ASSERT_EQ(r.status, 0) << r.err;
    // The link pointed at this file, so a write through the link would have replaced its text.
    EXPECT_EQ(read_file(s.dir / "mine.tif"), "mine");
    // symlink_status looks at the entry itself; plain status would follow a link and report its
    // target.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(gis / "max_depth.tif")));
    EXPECT_TRUE(fs::is_regular_file(gis / "flooded.gpkg"));
    // a full disk (a file-size limit): a clear message, and nothing cut short left
    r = run_in(s.dir, "/bin/sh",
               std::string("-c 'ulimit -f 16 && trap \"\" XFSZ && exec \"") + prepare() + "\" export out --out full'");
    // The shell ignores XFSZ before exec, and an ignored signal stays ignored in the program
    // started. A write beyond the limit then fails with an error the tool can report, where the
    // signal would have ended it without a word.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("cannot be written (is the disk full, or a file-size limit reached?)"), std::string::npos)
        << r.err;
    // The folder itself may stay, and so may files finished before the limit; what must not be
    // there is a partial or hidden name.
    for (const auto &e : fs::directory_iterator(s.dir / "full")) {
        const std::string n = e.path().filename().string();
        EXPECT_TRUE(n.find("partial") == std::string::npos && n[0] != '.') << n;
    }
}

TEST(Prepare, DemInAnotherCrsIsReprojected)
{
    // a DEM in degrees covering the site, brought onto a UTM grid by --crs
    Site s("reproject");
    // 100 columns of 0.0002 degrees run from 8.99 to 9.01, so the step from sea to land lies in
    // the middle, at 9 degrees.
    write_raster(s.dir / "geo.tif", 4326, 8.99, 53.26, 0.0002, 100, 100,
                 [](double lon, double) { return lon < 9.0 ? -4.0 : 2.0; });
    s.still_wave();
    const RunResult r = s.run("--dem geo.tif --crs EPSG:25832 --dx 20 --extent 499400 5900600 500600 5901000 "
                              "--manning 0.03 --wave wave.csv --out out");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto bed = read_grid_values(s.dir / "out" / "bathy.dat");
    // The extent is 1200 m wide: 60 cells of 20 m.
    ASSERT_EQ(bed.size(), 60u);
    // 9 degrees east is the central meridian of zone 32: x = 500000 m
    EXPECT_EQ(bed[0][5], -4.0);
    // The first column's centre is at x = 499410 and the last one's at 500590, each 590 m from the
    // step, far from any cell in which interpolation could mix the two values.
    EXPECT_EQ(bed[59][5], 2.0);
    EXPECT_NE(read_file(s.dir / "out" / "georef.json").find("\"epsg\": 25832"), std::string::npos);
}

TEST(Prepare, AnExistingFolderIsNeverTouchedAndNodataCanBeFilled)
{
    Site s("existing");
    s.dem([](double x, double y) { return x - x0 > 30 && x - x0 < 40 && y - y0 < 10 ? nan : -2.0; });
    s.still_wave();
    fs::create_directories(s.dir / "out");
    write_file(s.dir / "out" / "keep.txt", "mine");
    // With --fill-nodata the gap in the DEM is no reason to refuse, so the existing folder is the
    // only one left. The same options succeed below under another name.
    RunResult r = s.run("--dem dem.tif --dx 10 --manning 0.03 --wave wave.csv --out out --fill-nodata");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("out: exists already"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(s.dir / "out" / "keep.txt"), "mine");
    r = s.run("--dem dem.tif --dx 10 --manning 0.03 --wave wave.csv --out filled --fill-nodata");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("1 nodata cells filled"), std::string::npos) << r.out;
    // [3][0] is the cell i = 4, j = 1 that had no value. The bed around it is -2 throughout, so
    // the fill has to be -2 too.
    EXPECT_EQ(read_grid_values(s.dir / "filled" / "bathy.dat")[3][0], -2.0);
}

TEST(Prepare, WaveRecordBecomesTheSeriesOfTheControlFile)
{
    Site s("wave");
    s.dem([](double, double) { return -3.0; });
    // a record with finer detail than 27 values over 260 s can hold
    std::string w = "t,eta\n";
    // A single spike of 1 m at 5 s. Samples every 10 s, at 0, 10 and so on to 260, are 27 values
    // and all miss it, which is why the largest difference reported is the spike's full 1.0000 m.
    for (int k = 0; k <= 260; ++k)
        w += std::to_string(k) + "," + std::to_string(k == 5 ? 1.0 : 0.0) + "\n";
    write_file(s.dir / "wave.csv", w);
    const RunResult r = s.run("--dem dem.tif --dx 10 --manning 0.03 --wave wave.csv --out out");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("whole in inflow.csv; record 3, for a run without it, holds 27 values every 10 s; largest "
                         "difference between the record and its resampling 1.0000 m (at 5 s)"),
              std::string::npos)
        << r.out;
    // the whole record for --inflow, from 0 s to the end of the run
    const std::string inflow = read_file(s.dir / "out" / "inflow.csv");
    EXPECT_EQ(inflow.substr(0, 28), "time,surface\n0,0\n1,0\n2,0\n3,0");
    // 261 records, from 0 to 260 s, and the heading.
    EXPECT_EQ(std::count(inflow.begin(), inflow.end(), '\n'), 262);
    const std::string ctl = read_file(s.dir / "out" / "vornaquell.ctl");
    // The second number is the end of the run, here the time of the last wave record.
    EXPECT_EQ(ctl.substr(0, ctl.find('\n')).substr(0, 16), "5.0 260.0 13.0  ");

    // the folder runs with the whole record and the validated set by itself
    const std::string options = read_file(s.dir / "out" / "vornaquell.options");
    EXPECT_NE(options.find("\n--inflow inflow.csv\n--scheme validated\n"), std::string::npos) << options;
    // Runs the model again in the same folder and returns the maxima file with what went to
    // stderr. The file is read at once, since the next run replaces it.
    const auto max_depth = [&](const std::string &args) {
        const RunResult m = run_in(s.dir / "out", VQ_BINARY, args);
        EXPECT_EQ(m.status, 0) << m.err;
        return std::make_pair(read_file(s.dir / "out" / "output" / "max_depth.mdt"), m.err);
    };
    const auto [by_file, note] = max_depth("--maxima");
    // The note must open the output: rfind with position 0 matches only at the start.
    EXPECT_EQ(note.rfind("vornaquell: options from vornaquell.options: --inflow inflow.csv --scheme validated\n", 0),
              0u)
        << note;
    // Spelling out the options by hand gives the same bytes as the options file.
    EXPECT_EQ(by_file, max_depth("--maxima --no-options-file --inflow inflow.csv --scheme validated").first);
    // Without the inflow file the model falls back on the 27 values, where the spike is lost. The
    // maxima differ, so the equality above is not merely a result that no option changes.
    EXPECT_NE(by_file, max_depth("--maxima --no-options-file --scheme validated").first);
}

} // namespace
} // namespace vq::testing

namespace vq::testing {
namespace {

TEST(Prepare, ExampleSiteBuildsWithTheReadmeCommand)
{
    const fs::path dir = fresh_folder("prepare_example");
    // The whole path is needed because the tool runs in the fresh folder, not beside the examples.
    const std::string site = std::string(VQ_EXAMPLES) + "/site/";
    const RunResult r = run_in(dir, VQ_PREPARE,
                               "--dem " + site + "dem.tif --dx 10 --offshore north --buildings " + site +
                                   "buildings.gpkg --landcover " + site + "landcover.tif --roughness-table " + site +
                                   "roughness.csv --wave " + site + "wave.csv --duration 600 --out site");
    ASSERT_EQ(r.status, 0) << r.err;
    // The example has to build without a single warning.
    EXPECT_EQ(r.err, "");
    const Georef g = read_georef((dir / "site" / "georef.json").string());
    EXPECT_EQ(g.turn_degrees, 90);
    // After the quarter turn nx counts cells from north to south: 120 x 10 m = 1200 m, and ny =
    // 160 covers 1600 m from west to east.
    EXPECT_EQ(g.nx, 120);
    EXPECT_EQ(g.ny, 160);
    fs::remove_all(dir);
}

} // namespace
} // namespace vq::testing
