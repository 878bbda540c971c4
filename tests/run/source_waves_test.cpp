// Waves from a source inside the grid: a hump of the initial surface splits
// and travels as linear long-wave theory says, and leaves the grid through
// all four of its edges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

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

// On a flat bed of depth h a one-dimensional hump splits into two waves of
// half its height that travel apart at sqrt(g h) (linear long-wave theory:
// eta = f(x - ct) / 2 + f(x + ct) / 2). A channel between slip walls, a hump
// of 1/500 of the depth, and the two crests after each has travelled ten
// hump widths (widths at half height).
TEST(SourceWaves, OneDimensionalHumpSplitsIntoTwoHalvesAtTheLongWaveSpeed)
{
    const float depth = 10.0f, dx = 10.0f, height = 0.02f;
    const float sigma = 4.0f * dx, width = 2.3548f * sigma; // full width at half height
    const int nx = 260, mid = 130;
    Scenario c;
    c.nx = nx;
    c.ny = 6;
    c.dx = dx;
    c.bed = [depth](int, int) { return -depth; };
    c.surface = [&](int i, int) {
        const float x = static_cast<float>(i - mid) * dx;
        return height * std::exp(-x * x / (2.0f * sigma * sigma));
    };
    const double speed = std::sqrt(9.81 * static_cast<double>(depth));
    c.comp_time = static_cast<float>(10.0 * static_cast<double>(width) / speed);
    ModelState s;
    s.scheme.side_walls = true;
    s.scheme.absorbing_inflow = true;
    s.scheme.open_east_edge = true;
    prepare(s, c);
    Schedule sch = quiet();
    while (s.clock.time < c.comp_time)
        time_step(s, sch);
    const int j = 4;
    // each crest: the largest surface on its side, its place by a parabola
    // through it and its neighbours
    for (const int side : {-1, 1}) {
        int k = mid;
        for (int i = mid; i > 1 && i < nx; i += side)
            if (s.flow.eta(i, j) > s.flow.eta(k, j)) k = i;
        const double a = s.flow.eta(k - 1, j), b = s.flow.eta(k, j), e = s.flow.eta(k + 1, j);
        const double shift = 0.5 * (a - e) / (a - 2.0 * b + e);
        const double crest = b - 0.25 * (a - e) * shift;
        const double travelled = std::fabs(k + shift - mid) * static_cast<double>(dx);
        const double v = travelled / static_cast<double>(s.clock.time);
        std::printf("%s crest: %.5f m (half the hump: %.5f m), at %.3f m/s (sqrt(g h) = %.3f m/s)\n",
                    side < 0 ? "western" : "eastern", crest, 0.5 * static_cast<double>(height), v, speed);
        EXPECT_NEAR(crest, 0.5 * static_cast<double>(height), 0.05 * 0.5 * static_cast<double>(height));
        EXPECT_NEAR(v, speed, 0.02 * speed);
        EXPECT_GT(travelled, 9.5 * static_cast<double>(width));
    }
}

} // namespace
} // namespace vq::testing
