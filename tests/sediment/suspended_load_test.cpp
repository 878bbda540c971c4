#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "support/sediment_grid.hpp"

namespace vq {
namespace {

using testing::SedimentGrid;

TEST(SedimentSuspension, FirstStepPicksUpFromAClearColumn)
{
    SedimentGrid g(5, 5);
    g.prepare();
    g.s.clock.dt = 0.5f;
    g.uniform_flux(2.0f, 0.0f); // 1 m/s in 2 m
    g.flow_and_bed_load();
    suspension(g.s.grid, g.s.clock, g.s.bed, g.s.flow, g.s.sed);
    const SedimentState &f = g.s.sed;
    const double theta = std::fabs(static_cast<double>(f.thxm(3, 3)));
    const double thc = static_cast<double>(f.thetasc(3, 3));
    const double t = (theta - thc) / thc;
    const double pick = 0.00033 * static_cast<double>(f.eref(3, 3)) * std::pow(t, 1.5);
    EXPECT_NEAR(f.pick(3, 3), pick, 1e-5 * pick);
    EXPECT_EQ(f.depo(3, 3), 0.0f);
    EXPECT_EQ(f.csnew(3, 3), 0.5f * f.pick(3, 3));
    EXPECT_GT(f.ustar(3, 3), 0.001f);
}

TEST(SedimentSuspension, StillWaterDepositsBelowTheExchangeDepth)
{
    // Still water: no pick-up, ustar at its floor, rouse capped at 5.
    struct Case {
        float depth;
        bool exchange;
    } cases[] = {{2.0f, true}, {0.41f, true}, {0.4f, false}, {0.3f, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.depth);
        SedimentGrid g(5, 5, c.depth);
        g.prepare();
        g.for_cells([&](int i, int j) { g.s.sed.csed(i, j) = 1.0f; });
        g.flow_and_bed_load();
        suspension(g.s.grid, g.s.clock, g.s.bed, g.s.flow, g.s.sed);
        const SedimentState &f = g.s.sed;
        EXPECT_EQ(f.ustar(3, 3), 0.001f);
        EXPECT_EQ(f.rouse(3, 3), 5.0f);
        EXPECT_EQ(f.pick(3, 3), 0.0f);
        const double ws = static_cast<double>(f.ws(3, 3));
        const double d = static_cast<double>(c.depth);
        const double r =
            c.exchange ? std::fmin(10.0 * std::exp(-2.5 * ws) * ws / (1.0 - std::exp(-5.0 * d)), 0.5) : 0.0;
        EXPECT_NEAR(f.depo(3, 3), r, 1e-6 * r);
        EXPECT_NEAR(f.csnew(3, 3), 1.0 - r, 1e-6);
    }
}

TEST(SedimentSuspension, NonErodibleCellAtItsInitialBedGainsOnly)
{
    for (float content : {0.0f, 1.0f}) {
        SCOPED_TRACE(content);
        SedimentGrid g(5, 5);
        g.s.sed.mask(3, 3) = 1.0f;
        g.prepare();
        g.for_cells([&](int i, int j) { g.s.sed.csed(i, j) = content; });
        g.uniform_flux(6.0f, 0.0f);
        g.flow_and_bed_load();
        suspension(g.s.grid, g.s.clock, g.s.bed, g.s.flow, g.s.sed);
        const SedimentState &f = g.s.sed;
        EXPECT_LE(f.pick(3, 3), f.depo(3, 3));
        EXPECT_GT(f.pick(3, 4), f.depo(3, 4)); // the erodible neighbour erodes
    }
}

// In water too shallow for exchange, upwind advection only moves content
// between the cells of the extent: its sum is kept, whatever the velocities.
TEST(SedimentSuspension, AdvectionKeepsTheContentOfTheExtent)
{
    const int nx = 9, ny = 8;
    SedimentGrid g(nx, ny, 0.3f);
    g.prepare();
    std::uint32_t seed = 12345u;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f; // [0, 1)
    };
    for (int j = 0; j <= ny + 1; ++j)
        for (int i = 0; i <= nx + 1; ++i) {
            g.s.flow.qx(i, j) = 0.3f * next() - 0.15f;
            g.s.flow.qy(i, j) = 0.3f * next() - 0.15f;
        }
    double before = 0.0;
    g.for_cells([&](int i, int j) {
        g.s.sed.csed(i, j) = next();
        if (i >= 2 && j >= 2) before += static_cast<double>(g.s.sed.csed(i, j));
    });
    g.flow_and_bed_load();
    suspension(g.s.grid, g.s.clock, g.s.bed, g.s.flow, g.s.sed);
    double after = 0.0, moved = 0.0;
    g.for_cells([&](int i, int j) {
        if (i < 2 || j < 2) return;
        after += static_cast<double>(g.s.sed.csnew(i, j));
        moved += std::fabs(static_cast<double>(g.s.sed.csnew(i, j) - g.s.sed.csed(i, j)));
    });
    EXPECT_GT(moved, 0.1);
    EXPECT_NEAR(after, before, 1e-5 * before);
    // The last column and row lose nothing; column 2 and row 2 send nothing
    // into the copies of column and row 1.
    const SedimentState &f = g.s.sed;
    for (int j = 2; j <= ny; ++j) {
        EXPECT_EQ(f.fxw(2, j), 0.0f) << j;
        EXPECT_EQ(f.fxe(nx, j), 0.0f) << j;
        EXPECT_EQ(f.fxw(nx, j), 0.0f) << j;
    }
    for (int i = 2; i <= nx; ++i) {
        EXPECT_EQ(f.fys(i, 2), 0.0f) << i;
        EXPECT_EQ(f.fyn(i, ny), 0.0f) << i;
        EXPECT_EQ(f.fys(i, ny), 0.0f) << i;
    }
}

TEST(SedimentSuspension, ClosedFaceExchangesNothing)
{
    // Uniform content moving one way in both directions; cell (4,4) is dry,
    // which closes its faces: its wet neighbours keep what they would send.
    for (float sense : {1.0f, -1.0f}) {
        SCOPED_TRACE(sense);
        SedimentGrid g(7, 7, 1.0f);
        g.prepare();
        g.s.bed.dep(4, 4) = 1.0f;
        g.for_cells([&](int i, int j) { g.s.sed.csed(i, j) = 1.0f; });
        g.uniform_flux(0.2f * sense, 0.2f * sense);
        g.flow_and_bed_load();
        suspension(g.s.grid, g.s.clock, g.s.bed, g.s.flow, g.s.sed);
        const SedimentState &f = g.s.sed;
        const int up = sense > 0.0f ? 3 : 5;   // upstream neighbour
        const int down = sense > 0.0f ? 5 : 3; // downstream neighbour
        EXPECT_EQ(f.fxe(3, 4) + f.fxw(5, 4), 0.0f);
        EXPECT_EQ(f.fyn(4, 3) + f.fys(4, 5), 0.0f);
        EXPECT_EQ(f.adx(4, 4), 0.0f);
        EXPECT_EQ(f.ady(4, 4), 0.0f);
        EXPECT_GT(f.fxe(3, 3) + f.fxw(5, 3), 0.0f);
        // Uniform content through open faces: what leaves is replaced.
        EXPECT_NEAR(f.adx(3, 3), 0.0f, 1e-7f);
        // Upstream of the closed cell content piles up, downstream it thins.
        EXPECT_GT(f.adx(up, 4), 0.0f);
        EXPECT_LT(f.adx(down, 4), 0.0f);
    }
}

TEST(SedimentSuspension, EdgeContentCopiedFromInside)
{
    const int nx = 5, ny = 4;
    SedimentGrid g(nx, ny);
    g.prepare();
    g.for_cells([&](int i, int j) { g.s.sed.csed(i, j) = static_cast<float>(10 * i + j); });
    suspended_edge_values(g.s.grid, g.s.sed);
    const SedimentState &f = g.s.sed;
    for (int j = 2; j <= ny; ++j)
        EXPECT_EQ(f.csed(1, j), f.csed(2, j));
    for (int i = 1; i <= nx; ++i)
        EXPECT_EQ(f.csed(i, 1), f.csed(i, 2));
    EXPECT_EQ(f.csed(1, 1), 22.0f);
}

} // namespace
} // namespace vq
