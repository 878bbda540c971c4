// Waves from a source inside the grid: a hump of the initial surface splits
// and travels as linear long-wave theory says, and leaves the grid through
// all four of its edges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "run/rising_source.hpp"
#include "run/time_loop.hpp"
#include "support/model_builder.hpp"
#include "support/quiet_schedule.hpp"

namespace vq::testing {
namespace {

// A hump in the middle of a flat basin, the western edge absorbing with no
// incident wave, the eastern edge open or not. What the edges send back is the difference between this
// basin and the same hump in a basin three times as wide, whose edges the
// wave does not reach in the time of the test, over the cells of the small
// basin and the faces between them: its energy against the hump's. The
// faces on the small basin's edges are left out: the southern and northern
// walls carry no flux and the western inflow face one that no cell
// receives, where the wide basin has the wave passing, which is energy that
// has left, not energy sent back.
double returned_energy_share(bool open_east_edge)
{
    const float depth = 5.0f, dx = 40.0f, sigma = 2.0f * dx, height = 0.05f;
    const auto basin = [&](ModelState &s, int half) {
        Scenario c;
        c.nx = 2 * half + 1;
        c.ny = 2 * half + 2; // row 1 is the ghost row
        c.dx = dx;
        c.bed = [depth](int, int) { return -depth; };
        c.comp_time = 300.0f;
        // a step below the limit of either basin: both take the same steps
        c.dtmax = 2.0f;
        c.surface = [&, half](int i, int j) {
            const float x = static_cast<float>(i - half - 1) * dx, y = static_cast<float>(j - half - 2) * dx;
            return height * std::exp(-(x * x + y * y) / (2.0f * sigma * sigma));
        };
        s.scheme.absorbing_inflow = true;
        s.scheme.open_east_edge = open_east_edge;
        prepare(s, c);
    };
    const int half = 15, wide = 45, off = wide - half;
    ModelState s, w;
    basin(s, half);
    basin(w, wide);
    const double g = static_cast<double>(s.constants.g), area = static_cast<double>(dx) * static_cast<double>(dx);
    const auto energy = [&](bool difference) {
        double e = 0.0;
        for (int j = 2; j <= s.grid.ny; ++j)
            for (int i = 1; i <= s.grid.nx; ++i) {
                const auto ref = [&](const Field &f, int a, int b) {
                    return difference ? static_cast<double>(f(a + off, b + off)) : 0.0;
                };
                const double eta = static_cast<double>(s.flow.eta(i, j)) - ref(w.flow.eta, i, j);
                // the west face of the cell and its south face
                const double qx = i == 1 ? 0.0 : static_cast<double>(s.flow.qx(i, j)) - ref(w.flow.qx, i, j);
                const double qy = j == 2 ? 0.0 : static_cast<double>(s.flow.qy(i, j - 1)) - ref(w.flow.qy, i, j - 1);
                e += 0.5 * g * eta * eta + 0.5 * (qx * qx + qy * qy) / static_cast<double>(depth);
            }
        return e * area;
    };
    const double e0 = energy(false);
    double back = 0.0;
    Schedule a = quiet(), b = quiet();
    // The wave reaches the small basin's edges, 600 m away, after 86 s, and
    // the wide basin's, 1800 m away, after 257 s; what these send back would
    // enter the small basin's cells after 343 s.
    while (s.clock.time < s.control.comp_time) {
        time_step(s, a);
        time_step(w, b);
        if (w.clock.time != s.clock.time) {
            ADD_FAILURE() << "the basins' steps differ: " << s.clock.time << " and " << w.clock.time << " s";
            break;
        }
        back = std::max(back, energy(true));
    }
    std::printf("%s: the edges send back %.2f %% of the hump's energy\n",
                open_east_edge ? "open eastern edge" : "eastern column held", 100.0 * back / e0);
    return back / e0;
}

TEST(SourceWaves, HumpLeavesThroughAllFourEdgesWhenTheEasternOneIsOpen)
{
    // About 1.5 % comes back, most of it in the outermost cells, whose
    // surfaces the radiation conditions set (a wave meeting the edges square
    // on leaves whole; the corners and the oblique parts of the ring reflect
    // a little): less than 1 % one cell in from the edges.
    EXPECT_LT(returned_energy_share(true), 0.05);
    // the measure sees reflection: the held column before the eastern edge
    // throws back the quarter of the wave that reaches it
    EXPECT_GT(returned_energy_share(false), 0.15);
}

// A channel between slip walls, open at both ends, with a hump of 1/500 of
// its depth in the middle, run until each half of the hump has travelled ten
// hump widths (widths at half height) beyond the time its source takes to
// rise; with a rise time the hump's surface rises over it instead of
// standing at t = 0.
struct Channel {
    static constexpr float depth = 10.0f, dx = 10.0f, height = 0.02f;
    static constexpr float sigma = 4.0f * dx, width = 2.3548f * sigma; // full width at half height
    static constexpr int nx = 260, mid = 130, j = 4;
    const double speed = std::sqrt(9.81 * static_cast<double>(depth));
    std::unique_ptr<ModelState> s = std::make_unique<ModelState>();

    explicit Channel(float rise_time = -1.0f)
    {
        Scenario c;
        c.nx = nx;
        c.ny = 6;
        c.dx = dx;
        c.bed = [](int, int) { return -depth; };
        const auto hump = [](int i, int) {
            const float x = static_cast<float>(i - mid) * dx;
            return height * std::exp(-x * x / (2.0f * sigma * sigma));
        };
        if (rise_time < 0.0f) c.surface = hump;
        const double delay = rise_time > 0.0f ? 0.5 * static_cast<double>(rise_time) : 0.0;
        c.comp_time = static_cast<float>(10.0 * static_cast<double>(width) / speed + delay);
        s->scheme.side_walls = true;
        s->scheme.absorbing_inflow = true;
        s->scheme.open_east_edge = true;
        prepare(*s, c);
        RisingSurface rising;
        Schedule sch = quiet();
        if (rise_time >= 0.0f) {
            Field surface;
            surface.allocate(nx, c.ny);
            for_each_cell(*s, [&](int i, int jj) { surface(i, jj) = hump(i, jj); });
            rising_surface_setup(s->grid, s->bed, s->flow, surface, rise_time, rising);
            sch.rising = &rising;
        }
        while (s->clock.time < c.comp_time)
            time_step(*s, sch);
    }

    // The crest on one side: the largest surface there, its place by a
    // parabola through it and its neighbours; its height and its distance
    // from the middle.
    std::pair<double, double> crest(int side) const
    {
        int k = mid;
        for (int i = mid; i > 1 && i < nx; i += side)
            if (s->flow.eta(i, j) > s->flow.eta(k, j)) k = i;
        const double a = s->flow.eta(k - 1, j), b = s->flow.eta(k, j), e = s->flow.eta(k + 1, j);
        const double shift = 0.5 * (a - e) / (a - 2.0 * b + e);
        return {b - 0.25 * (a - e) * shift, std::fabs(k + shift - mid) * static_cast<double>(dx)};
    }
};

// On a flat bed of depth h a one-dimensional hump splits into two waves of
// half its height that travel apart at sqrt(g h) (linear long-wave theory:
// eta = f(x - ct) / 2 + f(x + ct) / 2).
TEST(SourceWaves, OneDimensionalHumpSplitsIntoTwoHalvesAtTheLongWaveSpeed)
{
    const Channel ch;
    const double half = 0.5 * static_cast<double>(Channel::height);
    for (const int side : {-1, 1}) {
        const auto [crest, travelled] = ch.crest(side);
        const double v = travelled / static_cast<double>(ch.s->clock.time);
        std::printf("%s crest: %.5f m (half the hump: %.5f m), at %.3f m/s (sqrt(g h) = %.3f m/s)\n",
                    side < 0 ? "western" : "eastern", crest, half, v, ch.speed);
        EXPECT_NEAR(crest, half, 0.05 * half);
        EXPECT_NEAR(v, ch.speed, 0.02 * ch.speed);
        EXPECT_GT(travelled, 9.5 * static_cast<double>(Channel::width));
    }
}

// A source rising over T: the surface of each step is that of a sudden
// source at every earlier time of the rise, in equal shares, so each half is
// the hump averaged over c T along its path (linear theory),
//   eta = 1/(2 c T) int_0^{cT} f(x - c t + s) ds,
// a crest of h/2 sqrt(2 pi) sigma / (c T) erf(c T / (2 sqrt(2) sigma)) at
// c (t - T/2). Over a rise shorter than the first step the whole source
// enters at once: the run is that of the sudden source to the last byte.
TEST(SourceWaves, SourceRisingOverItsRiseTimeMakesTheAveragedHumpLateByHalfOfIt)
{
    const Channel sudden, instant(1.0e-3f);
    for (int i = 1; i <= Channel::nx; ++i) {
        ASSERT_EQ(sudden.s->flow.eta(i, Channel::j), instant.s->flow.eta(i, Channel::j)) << "cell " << i;
        ASSERT_EQ(sudden.s->flow.qx(i, Channel::j), instant.s->flow.qx(i, Channel::j)) << "face " << i;
    }
    const float rise = 8.0f; // c T = 79 m, two sigmas
    const Channel ch(rise);
    const double ct = ch.speed * static_cast<double>(rise), sigma = static_cast<double>(Channel::sigma);
    const double half = 0.5 * static_cast<double>(Channel::height);
    const double expected = half * std::sqrt(2.0 * M_PI) * sigma / ct * std::erf(ct / (2.0 * std::sqrt(2.0) * sigma));
    const double place = ch.speed * (static_cast<double>(ch.s->clock.time) - 0.5 * static_cast<double>(rise));
    // the sudden source's crests, as the same numerics give them
    for (const int side : {-1, 1}) {
        const auto [crest, travelled] = ch.crest(side);
        const double sudden_crest = sudden.crest(side).first;
        std::printf("rise of %.0f s: crest %.5f m (linear theory %.5f m; sudden source %.5f m) at %.1f m (theory "
                    "%.1f m)\n",
                    static_cast<double>(rise), crest, expected, sudden_crest, travelled, place);
        EXPECT_NEAR(crest, expected, 0.05 * expected);
        EXPECT_NEAR(travelled, place, 0.02 * place);
        EXPECT_LT(crest, 0.95 * sudden_crest);
    }
}

} // namespace
} // namespace vq::testing
