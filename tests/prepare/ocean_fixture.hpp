#pragma once
// A prepared scenario of open sea and a strip of coast, for the tests of
// tsunami sources.
#include "gis_fixture.hpp"

namespace vq::testing {

// A scenario of 1 km cells, 40 x 30 km of sea 2 km deep with a coast of
// land along its eastern 5 km, in UTM zone 32N.
inline constexpr int epsg = 25832;
inline constexpr double x0 = 500000.0, y0 = 5900000.0;

inline fs::path ocean_scenario(const std::string &name)
{
    const fs::path dir = fresh_folder("source_" + name);
    write_raster(dir / "dem.tif", epsg, x0, y0 + 30000.0, 1000.0, 40, 30,
                 [](double x, double) { return x - x0 > 35000.0 ? 5.0 : -2000.0; });
    write_file(dir / "wave.csv", "time,surface\n0,0\n60,0\n");
    const RunResult r = run_in(dir, VQ_PREPARE, "--dem dem.tif --manning 0.025 --wave wave.csv --dtout 30 --out sea");
    EXPECT_EQ(r.status, 0) << r.err;
    return dir;
}

} // namespace vq::testing
