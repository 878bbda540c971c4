// Whole time steps of the hydrodynamics against what the physics demands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "run/time_loop.hpp"
#include "support/model_builder.hpp"
#include "support/quiet_schedule.hpp"

namespace vq::testing {
namespace {

TEST(Physics, FlatSeaWithoutForcingStaysExactlyAtRest)
{
    ModelState s;
    Scenario c;
    c.comp_time = 200.0f;
    prepare(s, c);
    Schedule sch = quiet();
    int steps = 0;
    while (s.clock.time < s.control.comp_time) {
        time_step(s, sch);
        ++steps;
    }
    EXPECT_GT(steps, 50);
    for (int j = 1; j <= s.grid.ny; ++j)
        for (int i = 1; i <= s.grid.nx; ++i) {
            ASSERT_EQ(s.flow.eta(i, j), 0.0f) << i << "," << j;
            ASSERT_EQ(s.flow.qx(i, j), 0.0f) << i << "," << j;
            ASSERT_EQ(s.flow.qy(i, j), 0.0f) << i << "," << j;
        }
}

// A small pulse entering a flat channel travels at the long-wave speed sqrt(g h).
TEST(Physics, SmallPulseTravelsAtLongWaveSpeed)
{
    ModelState s;
    const Scenario c = pulse_channel();
    const float h = pulse_channel_depth;
    prepare(s, c);
    const int i1 = 20, i2 = 80, j = 15;
    const float front = 0.002f; // 10 % of the pulse height
    float f1 = -1.0f, f2 = -1.0f, peak1 = 0.0f, peak2 = 0.0f, t1 = 0.0f, t2 = 0.0f;
    Schedule sch = quiet();
    while (s.clock.time < s.control.comp_time) {
        time_step(s, sch);
        const float e1 = s.flow.eta(i1, j), e2 = s.flow.eta(i2, j);
        if (f1 < 0.0f && e1 > front) f1 = s.clock.time;
        if (f2 < 0.0f && e2 > front) f2 = s.clock.time;
        if (e1 > peak1) peak1 = e1, t1 = s.clock.time;
        if (e2 > peak2) peak2 = e2, t2 = s.clock.time;
    }
    const double distance = static_cast<double>(i2 - i1) * static_cast<double>(c.dx);
    const double c0 = std::sqrt(9.81 * static_cast<double>(h));
    ASSERT_GT(f2, 0.0f);
    const double front_speed = distance / static_cast<double>(f2 - f1) / c0;
    const double peak_speed = distance / static_cast<double>(t2 - t1) / c0;
    // Measured: the front within 1 % of sqrt(gh); the peak, which the scheme
    // damps and disperses on its way (to about a third of its height over
    // 1.2 km), lags at about 0.85 sqrt(gh).
    EXPECT_NEAR(front_speed, 1.0, 0.05);
    EXPECT_NEAR(peak_speed, 1.0, 0.2);
    EXPECT_GT(peak2, 0.2f * peak1);
    std::printf("pulse: front %.3f, peak %.3f of sqrt(gh); height %.4f -> %.4f m\n", front_speed, peak_speed,
                static_cast<double>(peak1), static_cast<double>(peak2));
}

// In a basin walled by land the stored water follows the inflow through the
// first interior face.
TEST(Physics, BasinStoresWhatFlowsIn)
{
    for (const bool beach : {false, true}) {
        SCOPED_TRACE(beach ? "sloping beach, wetted and drained" : "flat basin");
        ModelState s;
        const Scenario c = walled_basin(beach);
        prepare(s, c);
        auto stored = [&] {
            double v = 0.0;
            for (int j = 3; j <= s.grid.ny - 1; ++j)
                for (int i = 2; i <= s.grid.nx - 2; ++i)
                    v += static_cast<double>(s.flow.eta(i, j));
            return v * static_cast<double>(s.grid.dx) * static_cast<double>(s.grid.dy);
        };
        const double v0 = stored();
        double inflow = 0.0, inflow_abs = 0.0;
        Schedule sch = quiet();
        while (s.clock.time < s.control.comp_time) {
            // the trapezoidal continuity step takes half the old and half the new flux
            double old_flux = 0.0;
            for (int j = 3; j <= s.grid.ny - 1; ++j)
                old_flux += static_cast<double>(s.flow.qxo(2, j));
            time_step(s, sch);
            double new_flux = 0.0;
            for (int j = 3; j <= s.grid.ny - 1; ++j)
                new_flux += static_cast<double>(s.flow.qx(2, j));
            const double q =
                0.5 * static_cast<double>(s.clock.dt) * (old_flux + new_flux) * static_cast<double>(s.grid.dy);
            inflow += q;
            inflow_abs += std::fabs(q);
        }
        const double change = stored() - v0;
        ASSERT_GT(inflow_abs, 1000.0); // a substantial exchange, in and out again
        // Measured: the balance closes to better than 1e-6 of the water exchanged
        // in both basins (rounding of single precision); cells clipped at their
        // bed when they drain could add a little, but none does here.
        EXPECT_LT(std::fabs(change - inflow) / inflow_abs, 1e-4)
            << "stored " << change << " m3, inflow " << inflow << " m3";
    }
}

// The northern and southern edges are walls for the flux (the surface there
// radiates waves out), no flux crosses the eastern edge face, and the ghost
// row along the southern edge only mirrors the depth of the first row.
TEST(Physics, WallsAndEdgesCarryNoFluxWhileTheWaveSpreads)
{
    ModelState s;
    Scenario c;
    c.nx = 30;
    c.ny = 14;
    c.comp_time = 60.0f;
    c.series = {0.0f, 0.5f, 0.2f, 0.0f};
    c.bfac1 = 0.4f; // stronger at the northern end: the wave turns along y too
    c.bfacn = 1.6f;
    prepare(s, c);
    Schedule sch = quiet();
    float largest_qy = 0.0f;
    while (s.clock.time < s.control.comp_time) {
        time_step(s, sch);
        for (int j = 2; j <= s.grid.ny - 1; ++j)
            for (int i = 1; i <= s.grid.nx; ++i)
                largest_qy = std::max(largest_qy, std::fabs(s.flow.qy(i, j)));
        for (int i = 0; i <= s.grid.nx + 1; ++i) {
            ASSERT_EQ(s.flow.qy(i, 1), 0.0f) << "southern wall, i = " << i << ", t = " << s.clock.time;
            ASSERT_EQ(s.flow.qy(i, s.grid.ny), 0.0f) << "northern wall, i = " << i << ", t = " << s.clock.time;
            ASSERT_EQ(s.flow.qx(i, 1), 0.0f) << "ghost row, i = " << i << ", t = " << s.clock.time;
        }
        for (int i = 2; i <= s.grid.nx; ++i)
            ASSERT_EQ(s.flow.D(i, 1), s.flow.D(i, 2)) << "ghost row depth, i = " << i;
        for (int j = 0; j <= s.grid.ny + 1; ++j)
            ASSERT_EQ(s.flow.qx(s.grid.nx + 1, j), 0.0f) << "eastern edge, j = " << j;
    }
    EXPECT_GT(largest_qy, 0.01f);
    EXPECT_GT(std::fabs(s.flow.qx(s.grid.nx / 2, s.grid.ny / 2)) + std::fabs(s.flow.eta(s.grid.nx / 2, s.grid.ny / 2)),
              0.0f);
}

TEST(Physics, StalledClockStopsTheRun)
{
    ModelState s;
    s.clock.time = 2.0e6f;
    s.clock.dt = 0.01f; // below half a unit in the last place of time
    EXPECT_FALSE(advance_clock(s));
    EXPECT_EQ(s.clock.time, 2.0e6f);
    s.clock.time = 1.0f;
    EXPECT_TRUE(advance_clock(s));
    EXPECT_EQ(s.clock.time, 1.01f);
}

TEST(Physics, NonFiniteSolutionStopsTheRunNamingTheCell)
{
    ModelState s;
    Scenario c;
    prepare(s, c);
    Schedule sch = quiet();
    time_step(s, sch);
    s.flow.qx(7, 5) = NAN; // a blow-up somewhere in the window
    try {
        time_step(s, sch);
        FAIL() << "ran on";
    } catch (const RunFailure &e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("time ="), std::string::npos) << m;
        EXPECT_NE(m.find("("), std::string::npos) << m;
    }
    int i = 0, j = 0;
    const char *f = "";
    EXPECT_TRUE(first_non_finite(s, i, j, f));
    EXPECT_LE(j, 5);
}

TEST(Physics, NonFiniteBedStopsTheRunNamingTheCell)
{
    // the sediment model moves the bed: a bed that is no number is a failure
    // of the run like a surface that is none
    ModelState s;
    Scenario c;
    prepare(s, c);
    Schedule sch = quiet();
    time_step(s, sch);
    s.bed.dep(6, 4) = INFINITY;
    int i = 0, j = 0;
    const char *f = "";
    ASSERT_TRUE(first_non_finite(s, i, j, f));
    EXPECT_EQ(std::string(f), "dep");
    EXPECT_EQ(i, 6);
    EXPECT_EQ(j, 4);
}

} // namespace
} // namespace vq::testing
