#include <gtest/gtest.h>

#include <cmath>

#include "support/sediment_grid.hpp"

namespace vq {
namespace {

using testing::SedimentGrid;

TEST(SedimentBedLoad, StillWaterOverFlatBedMovesNothing)
{
    SedimentGrid g(6, 6);
    g.prepare();
    g.flow_and_bed_load();
    dry_neighbour_barrier(g.s.grid, g.s.bed, g.s.flow, g.s.sed);
    for (int j = 1; j <= 6; ++j)
        for (int i = 1; i <= 6; ++i) {
            EXPECT_EQ(g.s.sed.qbxp(i, j), 0.0f);
            EXPECT_EQ(g.s.sed.qbxm(i, j), 0.0f);
            EXPECT_EQ(g.s.sed.qbyp(i, j), 0.0f);
            EXPECT_EQ(g.s.sed.qbym(i, j), 0.0f);
        }
}

// Rates of a cell under strong +x flow: non-erodible cells release a quarter
// of the sediment above their initial bed per step, nothing at it; no cell
// more than 0.3 m per step.
TEST(SedimentBedLoad, RateLimits)
{
    struct Case {
        float mask;
        float above; // bed above dep0 [m]
        float flux;  // qx in 2 m of water [m²/s]
        float expected;
    } cases[] = {
        {1.0f, 0.0f, 6.0f, 0.0f},   {1.0f, -0.1f, 6.0f, 0.0f}, {1.0f, 0.04f, 6.0f, 0.01f},
        {0.6f, 0.04f, 6.0f, 0.01f}, {0.5f, 0.0f, 20.0f, 0.3f}, // 0.5 is not above 0.5: erodible
        {0.0f, 0.0f, 20.0f, 0.3f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "mask " << c.mask << " above " << c.above << " flux " << c.flux);
        SedimentGrid g(5, 5);
        g.prepare();
        g.s.sed.mask(3, 3) = c.mask;
        g.s.bed.dep0(3, 3) = g.s.bed.dep(3, 3) - c.above;
        g.uniform_flux(c.flux, 0.0f);
        g.flow_and_bed_load();
        const SedimentState &f = g.s.sed;
        EXPECT_NEAR(bed_load_limit(g.s.clock, g.s.bed, g.s.sed, 3, 3), c.mask > 0.5f ? c.expected : 0.3f, 1e-6);
        EXPECT_NEAR(f.qbxp(3, 3), c.expected, 1e-6);
        // Unlimited, the rate would be larger.
        EXPECT_GT((f.thxp(3, 3) - f.thcxp(3, 3)), 0.0f);
        EXPECT_GT(8.0f * std::pow(f.thxp(3, 3) - f.thcxp(3, 3), 1.65f) * f.qref(3, 3), c.expected + 0.001f);
    }
}

TEST(SedimentBedLoad, SteepBankShedsInStillWater)
{
    // Bed rising by 8 m over one 10 m cell between columns 3 and 4: 38.7
    // degrees, steeper than the angle of repose of 32 degrees.
    SedimentGrid g(6, 6);
    g.for_cells([&](int i, int j) { g.s.bed.dep(i, j) = i >= 4 ? -2.0f : -10.0f; });
    g.prepare();
    g.flow_and_bed_load();
    dry_neighbour_barrier(g.s.grid, g.s.bed, g.s.flow, g.s.sed);
    const SedimentState &f = g.s.sed;
    for (int j = 2; j <= 6; ++j) {
        const float thc = f.thcxm(4, j);
        ASSERT_LT(thc, 0.0f);
        EXPECT_NEAR(f.qbxm(4, j), 8.0f * std::pow(-thc, 1.65f) * f.qref(4, j), 1e-6f * f.qbxm(4, j)) << j;
        EXPECT_EQ(f.qbxp(4, j), 0.0f);
        EXPECT_EQ(f.qbxp(3, j), 0.0f);
        EXPECT_EQ(f.qbxm(3, j), 0.0f);
        EXPECT_EQ(f.qbxm(5, j), 0.0f);
        EXPECT_EQ(f.qbyp(4, j), 0.0f);
        EXPECT_EQ(f.qbym(4, j), 0.0f);
    }
}

TEST(SedimentBedLoad, NoneIntoACellAboveTheGiversSurface)
{
    // Strong flow in all four senses; the bed of the middle cell is raised
    // to its neighbours' surface, so none of them may feed it.
    for (float flux : {6.0f, -6.0f}) {
        SCOPED_TRACE(flux);
        SedimentGrid g(6, 6);
        g.prepare();
        g.uniform_flux(flux, flux);
        g.flow_and_bed_load();
        const SedimentState &f = g.s.sed;
        ASSERT_GT(flux > 0 ? f.qbxp(3, 4) : f.qbxm(5, 4), 0.0f);
        g.s.bed.dep(4, 4) = 0.0f; // = eta of the neighbours
        dry_neighbour_barrier(g.s.grid, g.s.bed, g.s.flow, g.s.sed);
        if (flux > 0) {
            EXPECT_EQ(f.qbxp(3, 4), 0.0f);
            EXPECT_EQ(f.qbyp(4, 3), 0.0f);
            EXPECT_GT(f.qbxp(4, 4), 0.0f); // its own outflow stays
            EXPECT_GT(f.qbxp(2, 4), 0.0f); // others untouched
        } else {
            EXPECT_EQ(f.qbxm(5, 4), 0.0f);
            EXPECT_EQ(f.qbym(4, 5), 0.0f);
            EXPECT_GT(f.qbxm(4, 4), 0.0f);
            EXPECT_GT(f.qbxm(6, 4), 0.0f);
        }
    }
}

TEST(SedimentBedLoad, NothingLeavesTheExtent)
{
    for (float flux : {6.0f, -6.0f}) {
        SCOPED_TRACE(flux);
        const int nx = 6, ny = 5;
        SedimentGrid g(nx, ny);
        g.prepare();
        g.uniform_flux(flux, flux);
        g.flow_and_bed_load();
        bed_load_edge_rates(g.s.grid, g.s.sed);
        const SedimentState &f = g.s.sed;
        for (int j = 1; j <= ny; ++j) {
            EXPECT_EQ(f.qbxp(1, j), 0.0f);
            EXPECT_EQ(f.qbxm(1, j), 0.0f);
            EXPECT_EQ(f.qbxm(2, j), 0.0f);
            EXPECT_EQ(f.qbxp(nx, j), 0.0f);
        }
        for (int i = 1; i <= nx; ++i) {
            EXPECT_EQ(f.qbyp(i, 1), 0.0f);
            EXPECT_EQ(f.qbym(i, 1), 0.0f);
            EXPECT_EQ(f.qbym(i, 2), 0.0f);
            EXPECT_EQ(f.qbyp(i, ny), 0.0f);
        }
        // Inside, the flow still carries bed load.
        EXPECT_GT(f.qbxp(3, 3) + f.qbxm(3, 3), 0.0f);
    }
}

} // namespace
} // namespace vq
