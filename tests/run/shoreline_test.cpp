// The treatment of the moving shoreline against solutions it must keep: a
// lake at rest around a dry island, the front of a dam break on a dry bed
// (Ritter) and the planar oscillation in a parabolic bowl (Thacker), whose
// closed canal keeps its volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "hydro/subgrid_bed.hpp"
#include "run/time_loop.hpp"
#include "support/model_builder.hpp"
#include "support/quiet_schedule.hpp"
#include "support/threads.hpp"

namespace vq::testing {
namespace {

constexpr double g = 9.81;

ShorelineChoices choices(bool centre_bed, bool film, bool open_front)
{
    ShorelineChoices c;
    c.centre_bed = centre_bed;
    c.film = film;
    c.open_front = open_front;
    return c;
}

// --shoreline head-front: the three and the upwind depths with the head form.
ShorelineChoices head_front()
{
    ShorelineChoices c = choices(true, true, true);
    c.head_front = true;
    return c;
}

// --shoreline subgrid: the head front over the subgrid bed.
ShorelineChoices subgrid()
{
    ShorelineChoices c = head_front();
    c.subgrid = true;
    return c;
}

const char *name_of(const ShorelineChoices &c)
{
    return c.subgrid ? "subgrid" : c.head_front ? "head front" : c.film ? "centre bed and film" : "centre bed";
}

// The water of the interior cells (m^3): over the subgrid bed the volume of
// each cell's subgrid, otherwise its depth over its bed.
double water_volume(const ModelState &s)
{
    double v = 0.0;
    for (int j = 2; j <= s.grid.ny; ++j)
        for (int i = 2; i <= s.grid.nx - 1; ++i) {
            const float eta = s.flow.eta(i, j);
            const float d = s.scheme.shoreline.subgrid ? cell_mean_depth(cell_beds_at(s.bed, i, j), eta)
                                                       : std::max(eta - s.bed.zb(i, j), 0.0f);
            v += static_cast<double>(d);
        }
    return v * static_cast<double>(s.grid.dx) * static_cast<double>(s.grid.dy);
}

// The lake around a dry island (model_builder.hpp): the shoreline cuts the
// cells of the cone and of the rim at every height. The default lowest-corner
// bed is not at rest here (measured: surfaces move by up to 0.67 m within the
// 300 s). The non-hydrostatic pressure, which meets the banks, the nearly dry
// cells and the slopes of the bed here, must keep it at rest too.
TEST(Shoreline, LakeAtRestAroundADryIslandStaysAtRest)
{
    struct Case {
        const char *name;
        ShorelineChoices choice;
        bool non_hydrostatic;
    };
    for (const Case &k :
         {Case{"centre bed", choices(true, false, false), false},
          Case{"centre bed and film", choices(true, true, false), false}, Case{"head front", head_front(), false},
          Case{"subgrid", subgrid(), false}, Case{"centre bed, non-hydrostatic", choices(true, false, false), true}}) {
        SCOPED_TRACE(k.name);
        ModelState s;
        const Scenario c = lake_around_an_island(300.0f);
        s.scheme.shoreline = k.choice;
        s.scheme.non_hydrostatic = k.non_hydrostatic;
        prepare(s, c);
        // the interior, away from the open edges (whose cells beside dry land
        // fall to their bed)
        const Field start = s.flow.eta;
        Schedule sch = quiet();
        float largest = 0.0f;
        while (s.clock.time < s.control.comp_time) {
            time_step(s, sch);
            for (int j = 3; j <= s.grid.ny - 1; ++j)
                for (int i = 3; i <= s.grid.nx - 2; ++i)
                    largest = std::max(largest, std::fabs(s.flow.eta(i, j) - start(i, j)));
        }
        int wet = 0, dry = 0;
        for (int j = 3; j <= s.grid.ny - 1; ++j)
            for (int i = 3; i <= s.grid.nx - 2; ++i)
                (start(i, j) > s.bed.dep(i, j) ? wet : dry) += 1;
        EXPECT_GT(wet, 100);
        EXPECT_GT(dry, 60);
        EXPECT_LT(largest, 1e-6f);
    }
}

// Ritter's dam break on a dry bed: behind the front the depth is
//   h = (2 c0 - (x - x0) / t)^2 / (9 g),   c0 = sqrt(g h0),
// so a depth delta stands at x0 + (2 c0 - 3 sqrt(g delta)) t and moves at
// 2 c0 - 3 sqrt(g delta). The front is where the depth last exceeds delta;
// its distance from the gate after a run of 1800 m at Ritter's speed, and
// its speed over the second half of the run, as fractions of Ritter's.
struct RitterFront {
    double distance = 0.0, speed = 0.0;
};

RitterFront ritter_front(const ShorelineChoices &shoreline, float h0, float dx, double delta, bool frictionless)
{
    ModelState s;
    Scenario c;
    const int dam = static_cast<int>(1000.0f / dx); // the gate stands on the east face of this cell
    c.nx = dam + static_cast<int>(2000.0f / dx);
    c.ny = 4;
    c.dx = dx;
    // a wall of land at the western edge; the reservoir is long enough that
    // the rarefaction does not come back from it before the end
    c.bed = [h0](int i, int) { return i <= 2 ? 2.0f * h0 : 0.0f; };
    c.level = [h0, dam](int i, int) { return i <= dam ? h0 : 0.0f; };
    c.rgh = 0.0f;
    c.comp_time = 1800.0f / (2.0f * std::sqrt(9.81f * h0));
    s.scheme.side_walls = true;
    s.scheme.shoreline = shoreline;
    if (frictionless) s.constants.least_manning = 0.0f;
    prepare(s, c);
    auto front = [&] {
        int f = dam;
        for (int i = dam; i <= s.grid.nx - 1; ++i)
            if (static_cast<double>(s.flow.eta(i, 3) - s.bed.zb(i, 3)) > delta) f = i;
        return (static_cast<double>(f - dam) + 0.5) * static_cast<double>(dx);
    };
    Schedule sch = quiet();
    double t_half = 0.0, x_half = 0.0;
    while (s.clock.time < s.control.comp_time) {
        time_step(s, sch);
        if (t_half == 0.0 && s.clock.time >= 0.5f * s.control.comp_time) {
            t_half = static_cast<double>(s.clock.time);
            x_half = front();
        }
    }
    const double t = static_cast<double>(s.clock.time), x = front();
    const double speed = 2.0 * std::sqrt(g * static_cast<double>(h0)) - 3.0 * std::sqrt(g * delta);
    std::printf("Ritter front (depth %.3f m) after %.1f s: %.1f m, exact %.1f m; over the second half %.2f m/s, "
                "exact %.2f m/s\n",
                delta, t, x, speed * t, (x - x_half) / (t - t_half), speed);
    return {x / (speed * t), (x - x_half) / (t - t_half) / speed};
}

// With the model's least roughness (n = 0.01) the thin water of the front
// is held back by a friction g n^2 u^2 / h^(4/3) that Ritter's solution does
// not have (at 1 cm and 10 m/s, 21 m/s^2): measured at h0 = 10 m on 10 m
// cells, the 1 cm front reaches 0.43 of Ritter's distance with the default
// scheme and with the centre bed and the film, 0.59 with the open front too
// and 0.62 with the head front. The choices are held here to what they gain.
TEST(Shoreline, DamBreakFrontOnADryBedGainsOnRittersSpeed)
{
    const double corner = ritter_front(choices(false, false, false), 10.0f, 10.0f, 0.01, false).distance;
    const double open = ritter_front(choices(true, true, true), 10.0f, 10.0f, 0.01, false).distance;
    const double head = ritter_front(head_front(), 10.0f, 10.0f, 0.01, false).distance;
    EXPECT_GT(open, corner + 0.1);
    EXPECT_GT(open, 0.55);
    EXPECT_GT(head, open);
    EXPECT_LT(head, 1.05);
}

// Without friction, Ritter's front itself. Measured (h0 = 10 m, the 1 cm
// front, 10 m cells): the default scheme 0.46 of Ritter's distance, held back by the
// flooding fronts; the three choices of --shoreline all 1.16, a film running
// ahead of a ragged front at the floor depth's velocity; the head front on
// 10, 5 and 2.5 m cells 0.89, 0.91, 0.94 of the distance (the start lags)
// and 0.91, 0.94, 0.96 of the speed over the second half of the run, where
// the tip's first-order smearing is what is left. On the flat bed the
// subgrid is the cell's own bed: the subgrid choice runs the head front's
// front, through its own continuity and face depths.
TEST(Shoreline, FrictionlessDamBreakFrontOnADryBedAdvancesAtRittersSpeed)
{
    for (const ShorelineChoices &choice : {head_front(), subgrid()}) {
        SCOPED_TRACE(name_of(choice));
        const RitterFront front = ritter_front(choice, 10.0f, 2.5f, 0.01, true);
        EXPECT_NEAR(front.speed, 1.0, 0.05);
        EXPECT_NEAR(front.distance, 1.0, 0.08);
    }
}

// Thacker's planar oscillation in a parabolic canal, bed -h0 (1 - x^2 / a^2):
//   eta = s0 cos(w t) x + g s0^2 / (4 w^2) (1 - cos(2 w t)),   w = sqrt(2 g h0) / a,
// without friction. The centre of the water, x_c = int x h dx / int h dx,
// swings with the period 2 pi / w; its amplitude follows from the solution.
struct Swing {
    double period = 0.0, amplitude = 0.0;
    double volume_change = 0.0; // the largest, as a fraction of the start's
};

Swing thacker_swing(const ShorelineChoices &shoreline, Swing &exact)
{
    ModelState s;
    Scenario c;
    c.dx = 125.0f;
    c.nx = 200;
    c.ny = 4;
    const double h0 = 50.0, a = 10000.0, centre = 12500.0;
    const double w = std::sqrt(2.0 * g * h0) / a, s0 = 8.0e-4;
    auto x_of = [&](int i) { return (i - 0.5) * static_cast<double>(c.dx) - centre; };
    c.bed = [&](int i, int) {
        const double x = x_of(i);
        return static_cast<float>(-h0 * (1.0 - x * x / (a * a)));
    };
    c.level = [&](int i, int) { return static_cast<float>(s0 * x_of(i)); };
    c.rgh = 0.0f;
    const double period = 2.0 * M_PI / w;
    c.comp_time = static_cast<float>(2.0 * period);
    c.dtmax = 10.0f;
    s.scheme.side_walls = true;
    s.scheme.sea_friction = true; // the least roughness, n = 0.01, instead of the sea's fixed factor
    s.scheme.shoreline = shoreline;
    prepare(s, c);

    auto centre_of_water = [&](auto depth) {
        double m = 0.0, mx = 0.0;
        for (int i = 2; i <= s.grid.nx - 1; ++i) {
            const double h = depth(i);
            m += h;
            mx += h * x_of(i);
        }
        return mx / m;
    };
    // the exact swing, sampled at the cell centres as the model's
    std::vector<double> xe;
    for (int k = 0; k <= 400; ++k) {
        const double t = period * k / 400.0;
        const double st = s0 * std::cos(w * t), ct = g * s0 * s0 / (4.0 * w * w) * (1.0 - std::cos(2.0 * w * t));
        xe.push_back(centre_of_water([&](int i) {
            const double x = x_of(i);
            return std::max(st * x + ct + h0 * (1.0 - x * x / (a * a)), 0.0);
        }));
    }
    exact.period = period;
    exact.amplitude = 0.5 * (*std::max_element(xe.begin(), xe.end()) - *std::min_element(xe.begin(), xe.end()));

    // the computed swing: amplitude over the second period, period from the
    // downward crossings of the mean
    Schedule sch = quiet();
    std::vector<double> t, xc;
    const double volume = water_volume(s);
    double volume_change = 0.0;
    while (s.clock.time < s.control.comp_time) {
        time_step(s, sch);
        t.push_back(static_cast<double>(s.clock.time));
        xc.push_back(centre_of_water([&](int i) {
            const float eta = s.flow.eta(i, 3);
            if (shoreline.subgrid) return static_cast<double>(cell_mean_depth(cell_beds_at(s.bed, i, 3), eta));
            return static_cast<double>(std::max(eta - s.bed.zb(i, 3), 0.0f));
        }));
        volume_change = std::max(volume_change, std::fabs(water_volume(s) - volume) / volume);
    }
    double lo = 1e30, hi = -1e30;
    for (std::size_t k = 0; k < t.size(); ++k)
        if (t[k] >= period) lo = std::min(lo, xc[k]), hi = std::max(hi, xc[k]);
    const double mean = 0.5 * (lo + hi);
    std::vector<double> crossings;
    for (std::size_t k = 1; k < t.size(); ++k)
        if (xc[k - 1] > mean && xc[k] <= mean)
            crossings.push_back(t[k - 1] + (t[k] - t[k - 1]) * (xc[k - 1] - mean) / (xc[k - 1] - xc[k]));
    Swing got;
    got.volume_change = volume_change;
    got.amplitude = 0.5 * (hi - lo);
    if (crossings.size() >= 2) got.period = crossings.back() - crossings.front();
    if (crossings.size() >= 3) got.period /= static_cast<double>(crossings.size() - 1);
    std::printf("Thacker: period %.1f s (exact %.1f), amplitude %.2f m (exact %.2f), volume within %.2g\n", got.period,
                exact.period, got.amplitude, exact.amplitude, got.volume_change);
    return got;
}

TEST(Shoreline, OscillatingShorelineInAParabolicBowlKeepsPeriodAndAmplitude)
{
    Swing exact;
    // measured: the default scheme 0.926 of the amplitude, the treatment 0.966
    // (the period within 0.5 % in both); what is lost is the friction of the
    // least roughness, n = 0.01, and the upwind advection
    for (const ShorelineChoices &choice : {choices(true, true, true), head_front(), subgrid()}) {
        SCOPED_TRACE(choice.head_front ? name_of(choice) : "the three choices");
        const Swing got = thacker_swing(choice, exact);
        EXPECT_NEAR(got.period / exact.period, 1.0, 0.05);
        EXPECT_NEAR(got.amplitude / exact.amplitude, 1.0, 0.05);
        // the canal is closed: its volume is kept to the rounding of the
        // surfaces (measured 8e-8 with the head front, 4.5e-8 over the
        // subgrid); the three choices lose 3.6e-5 of it, cells drained to
        // their bed by more than they held
        if (choice.head_front) {
            EXPECT_LT(got.volume_change, 1e-6);
        }
    }
}

// A flood out of one corner of the lake over the dry cone and the rim: the
// faces accelerate and slow in both directions, open and close. The head
// form is chosen and evaluated face by face, and over the subgrid each cell's
// level is solved for and each outflow limited on its own, so the bytes are
// the same on any number of threads.
TEST(Shoreline, HeadFrontGivesTheSameBytesOnAnyNumberOfThreads)
{
    auto run = [](int threads, const ShorelineChoices &choice) {
        const TeamOf team(threads);
        ModelState s;
        Scenario c;
        c.nx = 24;
        c.ny = 20;
        c.dx = 10.0f;
        c.bed = [](int i, int j) {
            const float r = std::hypot(static_cast<float>(i) - 12.3f, static_cast<float>(j) - 10.6f);
            return std::max(2.0f - 0.7f * r, -3.0f) + 0.2f * static_cast<float>(i);
        };
        c.level = [](int i, int j) { return i + j < 14 ? 4.0f : -1.0f; };
        c.comp_time = 10.0f;
        s.scheme.shoreline = choice;
        prepare(s, c);
        Schedule sch = quiet();
        while (s.clock.time < s.control.comp_time)
            time_step(s, sch);
        return s;
    };
    for (const ShorelineChoices &choice : {head_front(), subgrid()}) {
        SCOPED_TRACE(name_of(choice));
        const ModelState one = run(1, choice);
        const int threads = 3;
        const ModelState many = run(threads, choice);
        for (int j = 1; j <= one.grid.ny; ++j)
            for (int i = 1; i <= one.grid.nx; ++i) {
                ASSERT_EQ(many.flow.eta(i, j), one.flow.eta(i, j)) << i << "," << j << ", " << threads << " threads";
                ASSERT_EQ(many.flow.qx(i, j), one.flow.qx(i, j)) << i << "," << j << ", " << threads << " threads";
                ASSERT_EQ(many.flow.qy(i, j), one.flow.qy(i, j)) << i << "," << j << ", " << threads << " threads";
            }
    }
}

} // namespace
} // namespace vq::testing
