// The non-hydrostatic pressure correction against what it must keep: the
// period of a standing wave of the relation its discretisation has, the
// volume of a closed basin, and the same bytes on any number of threads (the
// lake at rest is among the shoreline tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "hydro/non_hydrostatic.hpp"
#include "run/time_loop.hpp"
#include "support/model_builder.hpp"
#include "support/quiet_schedule.hpp"
#include "support/threads.hpp"

namespace vq::testing {
namespace {

constexpr double g = 9.81;

// The first mode of a closed flat basin h = 10 m deep, 32 cells long and 3
// rows wide between banks of land, eta = a cos(k x), k = pi / L, from rest,
// without friction; L is chosen for the kh asked.
struct Basin {
    ModelState s;
    double k = 0.0;
    int first = 3, last = 0; // the wet cells along x
};

constexpr float depth = 10.0f;
constexpr double h = 10.0;
constexpr int wet_cells = 32;

void build_basin(Basin &b, double kh, bool non_hydrostatic, float amplitude = 0.05f)
{
    Scenario c;
    const double length = M_PI * h / kh;
    c.nx = wet_cells + 6;
    c.ny = 10;
    c.dx = static_cast<float>(length / wet_cells);
    b.k = M_PI / length;
    b.last = c.nx - 4;
    const int nx = c.nx, ny = c.ny;
    c.bed = [nx, ny](int i, int j) { return i <= 2 || i >= nx - 3 || j <= 4 || j >= ny - 2 ? 5.0f : -depth; };
    const double k = b.k;
    const float dx = c.dx;
    c.level = [=](int i, int) {
        const double x = (i - 3 + 0.5) * static_cast<double>(dx);
        return amplitude * static_cast<float>(std::cos(k * x));
    };
    c.rgh = 0.0f;
    c.comp_time = 1.0e6f;
    b.s.constants.least_manning = 0.0f;
    b.s.scheme.non_hydrostatic = non_hydrostatic;
    // the bed of a cell at its centre, so that the banks are vertical walls
    // (the lowest corner would give the cells along them a ledge at -2.5 m)
    b.s.scheme.shoreline.centre_bed = true;
    prepare(b.s, c);
}

double basin_volume(const Basin &b)
{
    double v = 0.0;
    for (int j = 5; j <= b.s.grid.ny - 3; ++j)
        for (int i = b.first; i <= b.last; ++i)
            v += static_cast<double>(b.s.flow.eta(i, j) - b.s.bed.zb(i, j));
    return v;
}

// The period from the zero crossings of the surface by the western wall over
// three periods (linear between steps), and the volume's largest relative
// change over the run.
struct Oscillation {
    double period = 0.0, volume_change = 0.0;
};

Oscillation standing_wave(double kh, bool non_hydrostatic)
{
    Basin b;
    build_basin(b, kh, non_hydrostatic);
    const double hydrostatic = b.k * std::sqrt(g * h);
    const double expected = 2.0 * M_PI / hydrostatic * 3.0;
    const double v0 = basin_volume(b);
    Schedule sch = quiet();
    std::vector<double> crossings;
    double change = 0.0;
    float before = b.s.flow.eta(b.first, 6);
    double t_before = 0.0;
    while (crossings.size() < 7 && static_cast<double>(b.s.clock.time) < 2.0 * expected) {
        time_step(b.s, sch);
        const float now = b.s.flow.eta(b.first, 6);
        const double t = static_cast<double>(b.s.clock.time);
        if ((before > 0.0f) != (now > 0.0f))
            crossings.push_back(t_before + (t - t_before) * static_cast<double>(before / (before - now)));
        before = now;
        t_before = t;
        change = std::max(change, std::fabs(basin_volume(b) - v0) / v0);
    }
    Oscillation o;
    if (crossings.size() >= 7) o.period = (crossings[6] - crossings[0]) / 3.0;
    o.volume_change = change;
    return o;
}

// One layer, the pressure linear over the depth: w^2 = g h k^2 / (1 + (kh)^2 / 4).
double keller_box_period(double kh)
{
    const double k = kh / h;
    return 2.0 * M_PI / (k * std::sqrt(g * h) / std::sqrt(1.0 + kh * kh / 4.0));
}

double shallow_water_period(double kh)
{
    const double k = kh / h;
    return 2.0 * M_PI / (k * std::sqrt(g * h));
}

// At kh = 1 the dispersive period is 11.8 % longer than the shallow-water
// one, at kh = 0.3 1.1 %: each scheme is held to its own relation within
// 0.5 %, close enough to tell the two apart at kh = 0.3 too (measured on 32
// cells: 0.016 % and 0.054 % off with the pressure, 0.06 % and 0.05 % without),
// and the volume of the closed basin to the rounding of single precision.
TEST(NonHydrostatic, StandingWaveKeepsThePeriodOfItsDispersionRelation)
{
    for (const double kh : {1.0, 0.3}) {
        const Oscillation nh = standing_wave(kh, true);
        const Oscillation sw = standing_wave(kh, false);
        std::printf("kh = %.1f: period %.4f s non-hydrostatic (Keller box %.4f s), %.4f s hydrostatic "
                    "(shallow water %.4f s); volume %.2g, %.2g\n",
                    kh, nh.period, keller_box_period(kh), sw.period, shallow_water_period(kh), nh.volume_change,
                    sw.volume_change);
        EXPECT_NEAR(nh.period / keller_box_period(kh), 1.0, 0.005) << "kh = " << kh;
        EXPECT_NEAR(sw.period / shallow_water_period(kh), 1.0, 0.005) << "kh = " << kh;
        EXPECT_LT(nh.volume_change, 1e-6) << "kh = " << kh;
    }
}

// A channel of three rows between banks of land, 15 m deep over 100 m of
// flat bed, then a plane slope of 1:5 up to 3 m above still water, the
// cells 1 m long (15 times shorter than the depth, as in a laboratory flume
// scaled up: the grid carries waves far shorter than the depth). A hump of
// 0.6 m, sech^2 over 40 m, let go from rest, parts into two waves of 0.3 m:
// one runs up the slope and comes back, the other is thrown back by the
// western bank and follows it; no friction.
struct SlopeChannel {
    ModelState s;
    int flat_last = 0; // the last cell of the flat bed
};

constexpr float channel_depth = 15.0f;
constexpr float hump_height = 0.6f;
constexpr double incident_crest = 0.5 * static_cast<double>(hump_height);

void build_slope_channel(SlopeChannel &c)
{
    Scenario sc;
    constexpr int flat = 100, slope = 90;
    sc.nx = flat + slope + 6;
    sc.ny = 10;
    sc.dx = 1.0f;
    const int nx = sc.nx, ny = sc.ny;
    sc.bed = [=](int i, int j) {
        if (i <= 2 || i >= nx - 3 || j <= 4 || j >= ny - 2) return 5.0f;
        const float x = static_cast<float>(i - 3) + 0.5f; // m from the western bank
        return std::min(-channel_depth + std::max(x - static_cast<float>(flat), 0.0f) / 5.0f, 3.0f);
    };
    sc.level = [](int i, int) {
        const double x = (i - 3 + 0.5 - 40.0) / 20.0;
        return hump_height * static_cast<float>(1.0 / (std::cosh(x) * std::cosh(x)));
    };
    sc.rgh = 0.0f;
    sc.comp_time = 1.0e6f;
    c.s.constants.least_manning = 0.0f;
    c.s.scheme.non_hydrostatic = true;
    c.flat_last = 3 + flat - 1;
    prepare(c.s, sc);
}

// The old columns' vertical velocity taken on the old level's own surface,
// rather than on the one its pressure was solved on, fed the short waves of
// this deep water: the surface of the flat bed departed from its
// neighbours' mean by 0.40 m (the two waves, 0.49 m where they met), against
// 0.02 m of the dispersive tails now and 0.001 m without the pressure. From
// 30 to 60 s, after the first wave has come back and met the second on the
// flat bed: no rougher than a third of the crest of a wave, and no higher
// than the two crests together.
TEST(NonHydrostatic, SolitaryWaveOnAPlaneSlopeStaysBoundedAfterItsReflection)
{
    SlopeChannel c;
    build_slope_channel(c);
    Schedule sch = quiet();
    double highest = 0.0, roughest = 0.0;
    while (c.s.clock.time < 60.0f) {
        time_step(c.s, sch);
        if (c.s.clock.time < 30.0f) continue;
        for (int j = 5; j <= c.s.grid.ny - 3; ++j)
            for (int i = 4; i <= c.flat_last; ++i) {
                const Field &eta = c.s.flow.eta;
                highest = std::max(highest, std::fabs(static_cast<double>(eta(i, j))));
                roughest = std::max(roughest,
                                    std::fabs(static_cast<double>(eta(i, j) - 0.5f * (eta(i - 1, j) + eta(i + 1, j)))));
            }
    }
    std::printf("flat bed from 30 to 60 s: largest |eta| %.3f m, largest departure from its neighbours' mean %.4f m "
                "(the hump %.1f m)\n",
                highest, roughest, static_cast<double>(hump_height));
    EXPECT_LT(highest, static_cast<double>(hump_height));
    EXPECT_LT(roughest, incident_crest / 3.0);
}

// The lake around a dry island of the shoreline tests (model_builder.hpp),
// with the centre bed and a hump of 0.3 m on its surface: the shoreline cuts
// cells at every height, so that the pressure meets nearly dry cells, banks
// and the slopes of the bed. (Its lake at rest is among the shoreline tests.)
ModelState island_lake()
{
    ModelState s;
    Scenario c = lake_around_an_island(40.0f);
    c.level = [](int i, int j) {
        const float r2 = static_cast<float>((i - 6) * (i - 6) + (j - 7) * (j - 7));
        return 0.3f * std::exp(-0.3f * r2);
    };
    s.scheme.shoreline.centre_bed = true;
    s.scheme.non_hydrostatic = true;
    prepare(s, c);
    return s;
}

// The hump runs up the island and the banks: the pressure is solved at every
// step, within its bound of iterations, and the bytes of the surface and the
// fluxes are those of one thread on three. (The volume is not held here: the
// hydrostatic step gains water where a drying cell is held at its bed, and
// the pressure moves the shoreline; the closed basin above holds it.)
TEST(NonHydrostatic, WaveOverAnIslandGivesTheSameBytesOnAnyThreads)
{
    auto run = [](int threads, int &iterations) {
        TeamOf team(threads);
        ModelState s = island_lake();
        Schedule sch = quiet();
        iterations = 0;
        while (s.clock.time < s.control.comp_time) {
            time_step(s, sch);
            iterations = std::max(iterations, s.nh.last_iterations);
        }
        std::vector<float> values;
        for (const Field *f : {&s.flow.eta, &s.flow.qx, &s.flow.qy})
            for (int j = 1; j <= s.grid.ny; ++j)
                for (int i = 1; i <= s.grid.nx; ++i)
                    values.push_back((*f)(i, j));
        return values;
    };
    int iterations = 0;
    const std::vector<float> one = run(1, iterations);
    EXPECT_GT(iterations, 1);
    EXPECT_LT(iterations, non_hydrostatic::max_iterations);
    const std::vector<float> three = run(3, iterations);
    ASSERT_EQ(one.size(), three.size());
    EXPECT_EQ(0, std::memcmp(one.data(), three.data(), one.size() * sizeof(float)));
}

} // namespace
} // namespace vq::testing
