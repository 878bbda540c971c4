#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "support/sediment_grid.hpp"

namespace vq {
namespace {

using testing::SedimentGrid;

// A prepared grid of 2 m still water with the depths of the step set; rates
// are then written by hand.
struct BedGrid : SedimentGrid {
    BedGrid(int nx, int ny) : SedimentGrid(nx, ny)
    {
        prepare();
        clear_work_fields(s.grid, s.sed);
        depth_and_wet_flags(s.grid, s.bed, s.flow, s.sed);
    }
};

TEST(SedimentBedUpdate, BedLoadMovesFromGiverToReceiver)
{
    // One cell sends q in each sense in turn; the giver drops by
    // dt rpor q / dx and the receiver rises by the same.
    struct Case {
        Field SedimentState::*rate;
        int di, dj;
    } cases[] = {
        {&SedimentState::qbxp, 1, 0},
        {&SedimentState::qbxm, -1, 0},
        {&SedimentState::qbyp, 0, 1},
        {&SedimentState::qbym, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.di << ", " << c.dj);
        BedGrid g(7, 7);
        const float q = 0.003f;
        (g.s.sed.*c.rate)(4, 4) = q;
        g.s.clock.dt = 2.0f;
        bed_change(g.s.grid, g.s.constants, g.s.clock, g.s.bed, g.s.flow, g.s.sed);
        const float dz = (2.0f * g.s.sed.rpor) * (q / 10.0f);
        EXPECT_NEAR(g.s.bed.dep(4, 4) - g.s.bed.dep0(4, 4), -dz, 1e-6f);
        EXPECT_NEAR(g.s.bed.dep(4 + c.di, 4 + c.dj) - g.s.bed.dep0(4 + c.di, 4 + c.dj), dz, 1e-6f);
        int changed = 0;
        g.for_cells([&](int i, int j) { changed += g.s.bed.dep(i, j) != g.s.bed.dep0(i, j); });
        EXPECT_EQ(changed, 2);
    }
}

// Rates everywhere inside the updated range: what one cell loses the others
// gain, so the total bed volume is kept.
TEST(SedimentBedUpdate, InteriorBedLoadKeepsTheVolume)
{
    const int nx = 10, ny = 9;
    BedGrid g(nx, ny);
    std::uint32_t seed = 777u;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return 0.01f * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    SedimentState &f = g.s.sed;
    for (int j = 4; j <= ny - 2; ++j)
        for (int i = 4; i <= nx - 1; ++i) {
            f.qbxp(i, j) = next();
            f.qbxm(i, j) = next();
            f.qbyp(i, j) = next();
            f.qbym(i, j) = next();
        }
    bed_change(g.s.grid, g.s.constants, g.s.clock, g.s.bed, g.s.flow, g.s.sed);
    double total = 0.0, moved = 0.0;
    g.for_cells([&](int i, int j) {
        const double d = static_cast<double>(g.s.bed.dep(i, j)) - static_cast<double>(g.s.bed.dep0(i, j));
        total += d;
        moved += std::fabs(d);
    });
    EXPECT_GT(moved, 0.01);
    EXPECT_NEAR(total, 0.0, 1e-5);
}

TEST(SedimentBedUpdate, BedLoadIntoTheOuterRowsLeavesTheModel)
{
    const int nx = 6, ny = 6;
    struct Case {
        Field SedimentState::*rate;
        int i, j;   // giver
        int ri, rj; // receiver, not updated
    } cases[] = {
        {&SedimentState::qbym, 4, 3, 4, 2},
        {&SedimentState::qbyp, 4, ny - 1, 4, ny},
        {&SedimentState::qbxm, 3, 4, 2, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.i << ", " << c.j);
        BedGrid g(nx, ny);
        (g.s.sed.*c.rate)(c.i, c.j) = 0.002f;
        bed_change(g.s.grid, g.s.constants, g.s.clock, g.s.bed, g.s.flow, g.s.sed);
        EXPECT_LT(g.s.bed.dep(c.i, c.j), g.s.bed.dep0(c.i, c.j));
        EXPECT_EQ(g.s.bed.dep(c.ri, c.rj), g.s.bed.dep0(c.ri, c.rj));
    }
}

// A non-erodible cell 5 mm above its initial bed: a step that would take it
// more than 1 cm below is cancelled; a smaller one is lifted back to dep0.
// Erodible cells go down without bound.
TEST(SedimentBedUpdate, NonErodibleCellHeldAtItsInitialBed)
{
    struct Case {
        float mask;
        float dz;       // lowering asked for
        float expected; // dep - dep0 afterwards
    } cases[] = {
        {1.0f, 0.02f, 0.005f},  {1.0f, 0.008f, 0.0f},  {1.0f, 0.004f, 0.001f},
        {0.0f, 0.02f, -0.015f}, {0.0f, 5.0f, -4.995f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "mask " << c.mask << " dz " << c.dz);
        BedGrid g(6, 6);
        g.s.sed.mask(4, 4) = c.mask;
        g.s.bed.dep0(4, 4) = g.s.bed.dep(4, 4) - 0.005f;
        // Lowering by net pick-up alone: dz = dt rpor pick / 2580.
        g.s.sed.pick(4, 4) = c.dz * 2580.0f / g.s.sed.rpor;
        bed_change(g.s.grid, g.s.constants, g.s.clock, g.s.bed, g.s.flow, g.s.sed);
        non_erodible_limit(g.s.grid, g.s.bed, g.s.sed);
        EXPECT_NEAR(g.s.bed.dep(4, 4) - g.s.bed.dep0(4, 4), c.expected, 2e-6f);
    }
}

TEST(SedimentBedUpdate, DryCellSettlesItsSuspendedContent)
{
    struct Case {
        float depth;
        bool settles;
    } cases[] = {{0.0f, true}, {-0.5f, true}, {1e-5f, true}, {2e-5f, false}, {0.3f, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.depth);
        BedGrid g(6, 6);
        g.s.flow.D(4, 4) = c.depth;
        g.s.sed.csnew(4, 4) = 3.0f;
        bed_change(g.s.grid, g.s.constants, g.s.clock, g.s.bed, g.s.flow, g.s.sed);
        const float rise = (3.0f * g.s.sed.rpor) / 2580.0f;
        EXPECT_EQ(g.s.bed.dep(4, 4), c.settles ? g.s.bed.dep0(4, 4) + rise : g.s.bed.dep0(4, 4));
        EXPECT_EQ(g.s.sed.csnew(4, 4), c.settles ? 0.0f : 3.0f);
        bed_edges_and_handover(g.s.grid, g.s.bed, g.s.sed);
        EXPECT_EQ(g.s.sed.csed(4, 4), g.s.sed.csnew(4, 4));
    }
}

TEST(SedimentBedUpdate, EdgeCopiesAndHandOver)
{
    const int nx = 5, ny = 4;
    BedGrid g(nx, ny);
    g.for_cells([&](int i, int j) {
        g.s.bed.dep(i, j) = static_cast<float>(10 * i + j);
        g.s.sed.csnew(i, j) = static_cast<float>(100 * i + j);
        g.s.sed.csed(i, j) = -1.0f;
    });
    bed_edges_and_handover(g.s.grid, g.s.bed, g.s.sed);
    for (int j = 1; j <= ny; ++j)
        EXPECT_EQ(g.s.bed.dep(1, j), g.s.bed.dep(2, j)) << j;
    for (int i = 2; i <= nx; ++i)
        EXPECT_EQ(g.s.bed.dep(i, 1), g.s.bed.dep(i, 2)) << i;
    EXPECT_EQ(g.s.bed.dep(1, 1), 22.0f);
    EXPECT_EQ(g.s.bed.dep(3, 3), 33.0f);
    g.for_cells([&](int i, int j) {
        const float want = (i >= 2 && j >= 2) ? g.s.sed.csnew(i, j) : -1.0f;
        EXPECT_EQ(g.s.sed.csed(i, j), want) << i << ", " << j;
    });
}

} // namespace
} // namespace vq
