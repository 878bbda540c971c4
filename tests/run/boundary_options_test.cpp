// The boundary and friction choices of the scheme, each on a small fixture
// that shows what it is for; without them the scheme is the default one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

#include "hydro/step_terms.hpp"
#include "run/time_loop.hpp"
#include "support/model_builder.hpp"
#include "support/quiet_schedule.hpp"

namespace vq::testing {
namespace {

// A channel of 4 m closed by a wall at its eastern end; the series sends one
// pulse of 5 cm down it.
Scenario pulse_and_wall()
{
    Scenario c;
    c.nx = 60;
    c.ny = 12;
    c.dx = 20.0f;
    c.bed = [c](int i, int j) { return j <= 3 || j >= c.ny - 2 || i >= c.nx - 3 ? 20.0f : -4.0f; };
    c.comp_time = 540.0f;
    c.series.assign(27, 0.0f); // one value every 20.8 s
    c.series[1] = 0.05f;
    return c;
}

// The pulse is thrown back by the wall and returns to the western edge. The
// share of the returning pulse that the edge sends back down the channel,
// seen at a gauge near the edge.
double share_sent_back(bool absorbing)
{
    ModelState s;
    prepare(s, pulse_and_wall());
    s.scheme.absorbing_inflow = absorbing;
    const int gi = 10, gj = 6;
    Schedule sch = quiet();
    std::vector<float> t, e;
    while (s.clock.time < s.control.comp_time) {
        time_step(s, sch);
        t.push_back(s.clock.time);
        e.push_back(s.flow.eta(gi, gj));
    }
    // the pulse back from the wall: the highest crest after the incident one has passed
    std::size_t k_back = 0;
    for (std::size_t k = 0; k < t.size(); ++k)
        if (t[k] > 250.0f && e[k] > e[k_back]) k_back = k;
    // what the edge sends back passes the gauge 2 x 180 m / sqrt(g h) = 57 s
    // later (the pulse lasts 42 s; its own trailing trough comes before)
    float again = 0.0f;
    for (std::size_t k = 0; k < t.size(); ++k)
        if (t[k] > t[k_back] + 37.0f && t[k] < t[k_back] + 77.0f) again = std::max(again, std::fabs(e[k]));
    EXPECT_GT(e[k_back], 0.01f) << "the reflected pulse reaches the gauge";
    std::printf("%s edge: %.4f m back from the wall, %.4f m sent back\n", absorbing ? "absorbing" : "imposed",
                static_cast<double>(e[k_back]), static_cast<double>(again));
    return static_cast<double>(again) / static_cast<double>(e[k_back]);
}

TEST(BoundaryOptions, AbsorbingInflowLetsAReflectedPulseLeave)
{
    const double absorbed = share_sent_back(true);
    const double imposed = share_sent_back(false);
    // measured: absorbing 0.01, imposed surface 0.8 (sent back with its sign turned)
    EXPECT_LT(absorbed, 0.05);
    EXPECT_GT(imposed, 0.3);
}

// The flux the iteration converges to on the first face is the
// characteristic one of the outgoing wave as far as it came within the step,
//   q2 = c (eta_in(face 2) - theta eta_out(cell 2, old) - (1 - theta) eta_out(cell 2, new)),
// theta = dx / (2 c dt); not the old level's alone, which it would be without
// the new level in the line.
TEST(BoundaryOptions, AbsorbingInflowUnderLongerStepsConvergesToTheCharacteristicFlux)
{
    ModelState s;
    prepare(s, pulse_and_wall());
    s.scheme.absorbing_inflow = true;
    s.scheme.courant = TimeStepRule{true, 0.45f, 1.0f};
    Schedule sch = quiet();
    float residual = 0.0f, lag = 0.0f, theta_seen = 1.0f;
    while (s.clock.time < s.control.comp_time) {
        std::vector<float> eta_before(static_cast<std::size_t>(s.grid.ny) + 1);
        for (int j = 2; j <= s.grid.ny; ++j)
            eta_before[static_cast<std::size_t>(j)] = s.flow.eta(2, j);
        time_step(s, sch);
        const IncidentWave &w = s.inflow.incident;
        for (int j = 4; j <= s.grid.ny - 3; ++j) {
            const std::size_t k = static_cast<std::size_t>(j);
            const float c = std::sqrt(s.constants.g * s.faces.hx(2, j));
            const float theta = std::min(0.5f * s.grid.dx / (c * s.clock.dt), 1.0f);
            const float out_old = eta_before[k] - w.cell2_old[k], out_new = s.flow.eta(2, j) - w.cell2[k];
            const float q = c * (w.face[k] - theta * out_old - (1.0f - theta) * out_new);
            residual = std::max(residual, std::fabs(s.flow.qx(2, j) - q));
            lag = std::max(lag, std::fabs(s.flow.qx(2, j) - c * (w.face[k] - out_old)));
            theta_seen = std::min(theta_seen, theta);
        }
    }
    std::printf("theta down to %.3f; first face's flux %.2g m^2/s off the characteristic one, %.2g off the old "
                "level's\n",
                static_cast<double>(theta_seen), static_cast<double>(residual), static_cast<double>(lag));
    // measured: theta 0.499, 7.9e-5 m^2/s off, 0.026 off the old level's
    EXPECT_LT(theta_seen, 0.6f);
    EXPECT_LT(residual, 0.001f);
    EXPECT_GT(lag, 0.005f);
}

// A closed basin (land at both ends) with a hump of water in it: between slip
// walls the water stays in; along open side edges it runs out.
double volume_change(bool walls)
{
    ModelState s;
    Scenario c;
    c.nx = 30;
    c.ny = 14;
    c.dx = 10.0f;
    c.bed = [&](int i, int) { return i <= 3 || i >= c.nx - 3 ? 10.0f : -3.0f; };
    c.comp_time = 200.0f;
    prepare(s, c);
    s.scheme.side_walls = walls;
    for (int j = 2; j <= s.grid.ny; ++j)
        for (int i = 5; i <= s.grid.nx - 5; ++i) {
            const float r2 = static_cast<float>((i - 15) * (i - 15) + (j - 5) * (j - 5));
            s.flow.eta(i, j) = 0.3f * std::exp(-r2 / 8.0f);
            s.flow.etao(i, j) = s.flow.eta(i, j);
            s.flow.D(i, j) = s.flow.eta(i, j) - s.bed.zb(i, j);
        }
    auto volume = [&] {
        double v = 0.0;
        for (int j = 2; j <= s.grid.ny; ++j)
            for (int i = 2; i <= s.grid.nx - 2; ++i)
                v += static_cast<double>(s.flow.eta(i, j) - s.bed.zb(i, j));
        return v;
    };
    const double v0 = volume(), hump = 0.3 * 3.14159 * 8.0;
    Schedule sch = quiet();
    while (s.clock.time < s.control.comp_time)
        time_step(s, sch);
    return (volume() - v0) / hump;
}

TEST(BoundaryOptions, SlipSideWallsHoldTheVolumeOfAClosedBasin)
{
    EXPECT_LT(std::fabs(volume_change(true)), 1e-4);
    EXPECT_GT(std::fabs(volume_change(false)), 0.05);
}

// A long wave running along a channel: between slip walls it stays the same
// across the width (no shear from the walls slows the rows beside them); in
// a channel cut between rows of high land the rows at its sides lag.
float wall_row_lag(bool walls)
{
    ModelState s;
    Scenario c;
    c.nx = 80;
    c.ny = walls ? 9 : 14;
    c.dx = 10.0f;
    c.bed = [&](int, int j) { return !walls && (j <= 3 || j >= c.ny - 2) ? 20.0f : -4.0f; };
    c.comp_time = 150.0f;
    c.series = {0.0f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f};
    prepare(s, c);
    s.scheme.side_walls = walls;
    const int side = walls ? 2 : 4, centre = walls ? 5 : 7;
    float lag = 0.0f;
    Schedule sch = quiet();
    while (s.clock.time < s.control.comp_time) {
        time_step(s, sch);
        for (int i = 10; i <= 40; ++i)
            lag = std::max(lag, std::fabs(s.flow.qx(i, centre) - s.flow.qx(i, side)));
    }
    return lag;
}

TEST(BoundaryOptions, SlipSideWallsExertNoShear)
{
    // flux of the wave about 0.3 m * 6.3 m/s = 1.9 m^2/s
    EXPECT_LT(wall_row_lag(true), 1e-3f);
}

// The friction of a sea cell is that of a flooded land cell of the same
// depth and roughness with the option, the fixed sea factor without it.
TEST(BoundaryOptions, SeaFrictionIsLandFrictionForTheSameRoughness)
{
    for (const bool option : {false, true}) {
        ModelState s;
        Scenario c;
        c.nx = 8;
        c.ny = 8;
        c.rgh = 0.0009f; // n = 0.03
        c.bed = [](int i, int) { return i <= 4 ? -2.0f : 0.0f; };
        prepare(s, c);
        s.scheme.sea_friction = option;
        for (int j = 1; j <= s.grid.ny; ++j) {
            s.flow.D(3, j) = 2.0f; // sea cell
            s.flow.D(6, j) = 2.0f; // land cell flooded 2 m deep
        }
        step_terms(s.grid, s.constants, s.scheme, s.control, s.fronts, s.clock, s.bed, s.flow, s.faces);
        const float land = s.bed.fric(6, 4);
        EXPECT_NEAR(land, 9.81f * 0.0009f / std::cbrt(2.0f), 1e-6f);
        EXPECT_EQ(s.bed.fric(3, 4), option ? land : 0.01f) << (option ? "with" : "without") << " the option";
    }
}

} // namespace
} // namespace vq::testing
