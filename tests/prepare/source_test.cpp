// Tsunami sources: the displacement of a rectangular fault against the
// published check list and its symmetries, the smoothing through the water
// column, the fault table and what it refuses, and `vornaquell-prepare
// source` placing a fault on a scenario's grid.
#include <gtest/gtest.h>

#include <cmath>

#include "fault_table.hpp"
#include "io/errors.hpp"
#include "kajiura.hpp"
#include "ocean_fixture.hpp"
#include "okada.hpp"

namespace vq::testing {
namespace {

using prepare::Dislocation;
using prepare::surface_displacement;

constexpr double pi = 3.141592653589793;

// Okada (1985), Bull. Seism. Soc. Am. 75(4), 1135-1154, Table 2: the check
// list for numerical calculations, finite rectangular source, surface
// displacements for a unit dislocation, Poisson's ratio 0.25. In the fault's
// frame (x along strike, reference corner at (0, 0, -d), the fault spanning
// 0..L along strike and 0..W up the dip), to the paper's four digits.
struct CheckCase {
    double x, y, d, dip, l, w;
    int mode; // 0 strike slip, 1 dip slip, 2 tensile
    double u[3];
};
constexpr CheckCase okada_table2[] = {
    {2, 3, 4, 70, 3, 2, 0, {-8.689E-3, -4.298E-3, -2.747E-3}},
    {2, 3, 4, 70, 3, 2, 1, {-4.682E-3, -3.527E-2, -3.564E-2}},
    {2, 3, 4, 70, 3, 2, 2, {-2.660E-4, +1.056E-2, +3.214E-3}},
    {0, 0, 4, 90, 3, 2, 0, {0, +5.253E-3, 0}},
    {0, 0, 4, 90, 3, 2, 1, {0, 0, 0}},
    {0, 0, 4, 90, 3, 2, 2, {+1.223E-2, 0, -1.606E-2}},
};

Dislocation fault(double d, double dip_deg, double l, double w, int mode, double slip = 1.0)
{
    Dislocation f;
    f.depth = d;
    f.dip = dip_deg * pi / 180.0;
    f.length = l;
    f.width = w;
    (mode == 0 ? f.strike_slip : mode == 1 ? f.dip_slip : f.tensile) = slip;
    return f;
}

TEST(Okada, SurfaceDisplacementsOfTheCheckListToTheirFourDigits)
{
    for (const CheckCase &c : okada_table2) {
        const auto u = surface_displacement(c.x, c.y, fault(c.d, c.dip, c.l, c.w, c.mode), 0.25);
        for (int k = 0; k < 3; ++k) {
            const double ref = c.u[k];
            // half a unit of the fourth digit; a zero of the table is zero to rounding
            const double tol = ref == 0.0 ? 1e-12 : 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(ref))) - 3);
            EXPECT_NEAR(u[static_cast<std::size_t>(k)], ref, tol)
                << "dip " << c.dip << ", mode " << c.mode << ", component " << k;
        }
    }
}

TEST(Okada, DipSlipOnAVerticalFaultIsAntisymmetricAndStrikeSlipLiftsNothingOnItsMidline)
{
    // a vertical fault lies in the plane y = 0: the two sides move up and down alike
    const Dislocation v = fault(8.0, 90.0, 10.0, 5.0, 1);
    for (const double x : {-3.0, 0.0, 2.5, 5.0, 12.0})
        for (const double y : {0.3, 1.0, 4.0, 15.0}) {
            const double up = surface_displacement(x, y, v, 0.25)[2];
            EXPECT_NEAR(up, -surface_displacement(x, -y, v, 0.25)[2], 1e-12 * (1.0 + std::fabs(up))) << x << ", " << y;
            EXPECT_GT(std::fabs(up), 1e-6) << "no trivial zero at " << x << ", " << y;
        }
    // strike slip: the mirror across the fault's perpendicular bisector turns
    // the slip round, so the uplift vanishes on it, at every dip
    for (const double dip : {15.0, 45.0, 70.0, 90.0}) {
        const Dislocation s = fault(6.0, dip, 10.0, 4.0, 0);
        for (const double y : {-20.0, -2.0, 0.0, 1.5, 3.0, 9.0}) {
            EXPECT_NEAR(surface_displacement(5.0, y, s, 0.25)[2], 0.0, 1e-12) << "dip " << dip << ", y " << y;
            EXPECT_NEAR(surface_displacement(2.0, y, s, 0.25)[2], -surface_displacement(8.0, y, s, 0.25)[2], 1e-12);
        }
    }
}

TEST(Okada, UpliftIsContinuousAcrossTheSpecialLinesOfItsFormulas)
{
    // x = 0 and x = L (xi = 0 at two corners), and the surface line of the
    // fault's plane (q = 0), of a buried dipping thrust
    const Dislocation f = fault(10.0, 30.0, 20.0, 8.0, 1);
    const double q0 = f.depth / std::tan(f.dip); // y where q = 0
    for (const auto &p : {std::array<double, 2>{0.0, 5.0}, {20.0, 5.0}, {7.0, q0}, {0.0, q0}}) {
        const double e = 1e-7;
        const double at = surface_displacement(p[0], p[1], f, 0.25)[2];
        EXPECT_NEAR(surface_displacement(p[0] + e, p[1] + e, f, 0.25)[2], at, 1e-6);
        EXPECT_NEAR(surface_displacement(p[0] - e, p[1] - e, f, 0.25)[2], at, 1e-6);
        EXPECT_TRUE(std::isfinite(at));
    }
}

TEST(Kajiura, KernelHasUnitIntegralAndSmoothsOnlyWhatIsNarrowerThanTheDepth)
{
    // G(0) = Catalan's constant / pi, and 2 pi int G rho drho = 1
    EXPECT_NEAR(prepare::kajiura_kernel(0.0), 0.915965594177219 / pi, 1e-6);
    double integral = 0.0;
    for (double rho = 0.0005; rho < 6.0; rho += 0.001)
        integral += 2.0 * pi * rho * prepare::kajiura_kernel(rho) * 0.001;
    EXPECT_NEAR(integral, 1.0, 1e-3) << "all but the tail beyond 6 depths";

    const int n = 41;
    const double dx = 1000.0;
    std::vector<double> depth(n * n, 1500.0), flat(n * n, 1.5), narrow(n * n, 0.0);
    const auto flat_out = prepare::kajiura_surface(flat, depth, n, n, dx);
    for (const double v : flat_out)
        ASSERT_NEAR(v, 1.5, 1e-12);
    // one cell lifted under 1.5 km of water: spread over the water's depth,
    // the volume kept (no kernel that reaches it is cut by an edge)
    narrow[20 + n * 20] = 1.0;
    const auto spread = prepare::kajiura_surface(narrow, depth, n, n, dx);
    double volume = 0.0;
    for (const double v : spread)
        volume += v;
    EXPECT_NEAR(volume, 1.0, 1e-3);
    EXPECT_LT(spread[20 + n * 20], 0.2);
    // the lifted cell keeps G's integral over itself
    double own = 0.0;
    for (int a = 0; a < 100; ++a)
        for (int b = 0; b < 100; ++b)
            own += prepare::kajiura_kernel(std::hypot((a - 49.5) / 100.0, (b - 49.5) / 100.0) * dx / 1500.0);
    EXPECT_NEAR(spread[20 + n * 20], own / 1e4 * dx * dx / (1500.0 * 1500.0), 0.005);
    EXPECT_NEAR(spread[24 + n * 20], spread[20 + n * 24], 1e-12) << "round";
}

const std::string header = "position,x [m],y [m],depth [km],length [km],width [km],strike [deg],dip [deg],"
                           "rake [deg],slip [m]\n";

TEST(FaultTable, UnitsAndThePositionAreReadAsTheHeaderSays)
{
    const auto t = prepare::parse_fault_table("faults.csv",
                                              "# two faults\n" +
                                                  std::string("slip [cm],rake [deg],dip [deg],strike [deg],width [m],"
                                                              "length [km],depth [m],lat [deg],lon [deg],position\n") +
                                                  "250,90,15,200,40000,80,3000,38.1,142.9,top-centre\n\n"
                                                  "500,0,90,10,20000,30,25000,38.5,143.0,lower-left # vertical\n");
    ASSERT_TRUE(t.lon_lat);
    ASSERT_EQ(t.rows.size(), 2u);
    const auto &a = t.rows[0], &b = t.rows[1];
    EXPECT_EQ(a.line, 3);
    EXPECT_TRUE(a.top_centre);
    EXPECT_DOUBLE_EQ(a.slip, 2.5);
    EXPECT_DOUBLE_EQ(a.length, 80000.0);
    EXPECT_DOUBLE_EQ(a.width, 40000.0);
    EXPECT_DOUBLE_EQ(a.depth, 3000.0);
    EXPECT_DOUBLE_EQ(a.x, 142.9);
    EXPECT_DOUBLE_EQ(a.y, 38.1);
    EXPECT_EQ(b.line, 5);
    EXPECT_FALSE(b.top_centre);
    EXPECT_NEAR(b.top_depth(), 5000.0, 1e-9);
}

TEST(FaultTable, BadTablesAreRefusedNamingTheLineAndTheValue)
{
    const std::string row = "top-centre,500000,5900000,5,100,50,10,15,90,5\n";
    struct Case {
        std::string text;
        const char *message;
    } cases[] = {
        {"position,x,y [m],depth [km],length [km],width [km],strike [deg],dip [deg],rake [deg],slip [m]\n" + row,
         "faults.csv: line 1: column \"x\": no unit; write it in brackets, as \"x [km]\""},
        {"position,x [ft],y [m],depth [km],length [km],width [km],strike [deg],dip [deg],rake [deg],slip [m]\n" + row,
         "column \"x [ft]\": unit \"ft\" is not one of m or km"},
        {"x [m],y [m],depth [km],length [km],width [km],strike [deg],dip [deg],rake [deg],slip [m]\n" + row.substr(11),
         "line 1: no column \"position\""},
        {header + "top-centre,500000,5900000,5,100,50,10,95,90,5\n",
         "faults.csv: line 2: dip 95 deg is outside 0 to 90"},
        {header + "top-centre,500000,5900000,-1,100,50,10,15,90,5\n",
         "line 2: the fault's upper edge lies 1000 m above the sea floor"},
        {header + "lower-left,500000,5900000,10,100,50,10,15,90,5\n",
         "line 2: the fault's upper edge lies 2940.95 m above the sea floor"},
        {header + "top-centre,500000,5900000,5,100,50,10,15,90,five\n", "line 2: slip \"five\" is not a number"},
        {header + "top-centre,500000,5900000,5,100,50,10,15,90\n", "line 2: 9 items; the header names 10 columns"},
        {header + "centre,500000,5900000,5,100,50,10,15,90,5\n", "position \"centre\" is not top-centre or lower-left"},
        {header, "faults.csv: the table holds no fault"},
    };
    for (const Case &c : cases) {
        try {
            prepare::parse_fault_table("faults.csv", c.text);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const InputError &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(Source, AFaultOnTheGridIsOkadasFieldAtTheCellCentresWhicheverPointPlacesIt)
{
    const fs::path dir = ocean_scenario("place");
    // a thrust striking north, dipping east under the coast: its top centre
    // at (15 km, 15 km), 2 km below the sea floor; the same fault by its
    // lower-left corner (the deep corner where the strike begins)
    const double dip = 20.0 * pi / 180.0, w = 10000.0, l = 16000.0;
    const double llx = x0 + 15000.0 + w * std::cos(dip), lly = y0 + 15000.0 - l / 2.0;
    const double lld = 2000.0 + w * std::sin(dip);
    write_file(dir / "top.csv", header + "top-centre,515000,5915000,2,16,10,0,20,90,3\n");
    write_file(dir / "corner.csv", header + "lower-left," + std::to_string(llx) + "," + std::to_string(lly) + "," +
                                       std::to_string(lld / 1000.0) + ",16,10,0,20,90,3\n");
    const RunResult a = run_in(dir, VQ_PREPARE, "source sea --faults top.csv --out top");
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.err, "") << "a fault inside the grid warns of nothing";
    const RunResult b = run_in(dir, VQ_PREPARE, "source sea --faults corner.csv --out corner");
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(read_file(dir / "top/bed_change.dat"), read_file(dir / "corner/bed_change.dat"));
    EXPECT_EQ(read_file(dir / "top/bed_change.dat"), read_file(dir / "top/initial_surface.dat")) << "no smoothing";
    for (const char *f : {"top/initial_surface.tif", "top/bed_change.tif"})
        EXPECT_TRUE(fs::exists(dir / f)) << f;

    const auto v = read_grid_values(dir / "top/bed_change.dat");
    ASSERT_EQ(v.size(), 40u);
    Dislocation f = fault(lld, 20.0, l, w, 1, 3.0);
    double peak = 0.0;
    int peak_i = 0;
    for (int i = 1; i <= 40; ++i)
        for (int j = 1; j <= 30; ++j) {
            // the fault's frame: x north from the corner, y west of it
            const double x = y0 + (j - 0.5) * 1000.0 - lly, y = llx - (x0 + (i - 0.5) * 1000.0);
            const double uz = surface_displacement(x, y, f, 0.25)[2];
            ASSERT_NEAR(v[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)], uz, 0.0005)
                << i << ", " << j;
            if (uz > peak) {
                peak = uz;
                peak_i = i;
            }
        }
    // the uplift lies over the hanging wall, east of the top edge
    EXPECT_GT(peak, 0.5);
    EXPECT_GT(peak_i, 15);

    // the model starts from it: the sea lifted, the land at the coast dry
    const RunResult m = run_in(dir / "sea", VQ_BINARY,
                               "--initial-surface ../top/initial_surface.dat --initial-bed-change "
                               "../top/bed_change.dat");
    EXPECT_EQ(m.status, 0) << m.err;
    fs::remove_all(dir);
}

TEST(Source, SmoothingLowersTheCrestAndAFaultOffTheGridIsWarnedOf)
{
    const fs::path dir = ocean_scenario("smooth");
    write_file(dir / "f.csv", header + "top-centre,515000,5915000,1,8,6,0,45,90,2\n");
    write_file(dir / "off.csv", header + "top-centre,400000,5915000,1,8,6,0,45,90,2\n");
    ASSERT_EQ(run_in(dir, VQ_PREPARE, "source sea --faults f.csv --out raw").status, 0);
    const RunResult k = run_in(dir, VQ_PREPARE, "source sea --faults f.csv --kajiura --out smooth");
    ASSERT_EQ(k.status, 0) << k.err;
    double raw_peak = 0.0, smooth_peak = 0.0;
    for (const auto &col : read_grid_values(dir / "raw/initial_surface.dat"))
        for (const double x : col)
            raw_peak = std::max(raw_peak, x);
    for (const auto &col : read_grid_values(dir / "smooth/initial_surface.dat"))
        for (const double x : col)
            smooth_peak = std::max(smooth_peak, x);
    EXPECT_LT(smooth_peak, 0.9 * raw_peak) << "a source a few km wide under 2 km of water";
    EXPECT_EQ(read_file(dir / "raw/bed_change.dat"), read_file(dir / "smooth/bed_change.dat"));

    const RunResult off = run_in(dir, VQ_PREPARE, "source sea --faults off.csv --out off");
    EXPECT_EQ(off.status, 0) << off.err;
    EXPECT_NE(off.err.find("off.csv: line 2: the fault lies outside the grid"), std::string::npos) << off.err;
    // an existing folder is refused and left as it is
    const RunResult again = run_in(dir, VQ_PREPARE, "source sea --faults f.csv --out raw");
    EXPECT_NE(again.status, 0);
    fs::remove_all(dir);
}

TEST(Source, AFaultInLongitudeAndLatitudeLiesWhereItsProjectionSays)
{
    const fs::path dir = ocean_scenario("lonlat");
    // the top centre of the fault of the placement test, in degrees, and
    // its strike from true north (grid north lies a fraction of a degree east of it there)
    OGRSpatialReferenceH utm = OSRNewSpatialReference(nullptr), wgs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(utm, epsg);
    OSRImportFromEPSG(wgs, 4326);
    OSRSetAxisMappingStrategy(utm, OAMS_TRADITIONAL_GIS_ORDER);
    OSRSetAxisMappingStrategy(wgs, OAMS_TRADITIONAL_GIS_ORDER);
    OGRCoordinateTransformationH t = OCTNewCoordinateTransformation(utm, wgs);
    double xs[2] = {515000.0, 515000.0}, ys[2] = {5915000.0, 5915010.0};
    ASSERT_TRUE(OCTTransform(t, 2, xs, ys, nullptr));
    OCTDestroyCoordinateTransformation(t);
    OSRDestroySpatialReference(utm);
    OSRDestroySpatialReference(wgs);
    // grid north, clockwise from true north (a degree of longitude is cos(lat) of one of latitude)
    const double north = std::atan2((xs[1] - xs[0]) * std::cos(ys[0] * pi / 180.0), ys[1] - ys[0]) * 180.0 / pi;
    char row[200];
    std::snprintf(row, sizeof row, "top-centre,%.9f,%.9f,2,16,10,%.6f,20,90,3\n", xs[0], ys[0], north);
    write_file(dir / "xy.csv", header + "top-centre,515000,5915000,2,16,10,0,20,90,3\n");
    write_file(dir / "ll.csv", "position,lon [deg],lat [deg],depth [km],length [km],width [km],strike [deg],dip [deg],"
                               "rake [deg],slip [m]\n" +
                                   std::string(row));
    ASSERT_EQ(run_in(dir, VQ_PREPARE, "source sea --faults xy.csv --out xy").status, 0);
    const RunResult r = run_in(dir, VQ_PREPARE, "source sea --faults ll.csv --out ll");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto a = read_grid_values(dir / "xy/bed_change.dat"), b = read_grid_values(dir / "ll/bed_change.dat");
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < a[i].size(); ++j)
            ASSERT_NEAR(a[i][j], b[i][j], 0.0015) << i + 1 << ", " << j + 1;
    fs::remove_all(dir);
}

TEST(Source, RastersOnTheMapAreBroughtOntoTheGridAndZeroWhereTheyEnd)
{
    const fs::path dir = ocean_scenario("raster");
    // a plane in the middle of the grid, in 500 m cells (bilinear onto the
    // grid's 1 km cells gives the plane at their centres)
    const auto plane = [](double x, double y) { return 0.5 + 1e-4 * (x - x0) - 5e-5 * (y - y0); };
    write_raster(dir / "uplift.tif", epsg, x0 + 10000.0, y0 + 25000.0, 500.0, 40, 40, plane);
    const RunResult r = run_in(dir, VQ_PREPARE, "source sea --bed-change-raster uplift.tif --out raster");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("outside the raster (or nodata) taken as 0"), std::string::npos) << r.out;
    const auto v = read_grid_values(dir / "raster/bed_change.dat");
    const auto s = read_grid_values(dir / "raster/initial_surface.dat");
    for (int i = 1; i <= 40; ++i)
        for (int j = 1; j <= 30; ++j) {
            const double x = x0 + (i - 0.5) * 1000.0, y = y0 + (j - 0.5) * 1000.0;
            const bool inside = i >= 12 && i <= 29 && j >= 7 && j <= 24; // cell centres a half cell in
            const double got = v[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
            if (inside) {
                EXPECT_NEAR(got, plane(x, y), 0.0006) << i << ", " << j;
            } else if (i <= 9 || i >= 32 || j <= 4 || j >= 27) {
                EXPECT_EQ(got, 0.0) << i << ", " << j;
            }
            EXPECT_EQ(s[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)], 0.0) << "no surface given";
        }
    EXPECT_NE(run_in(dir, VQ_PREPARE, "source sea --out none").status, 0) << "neither faults nor rasters";
    fs::remove_all(dir);
}

} // namespace
} // namespace vq::testing
