#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sediment/sediment_step.hpp"
#include "support/sediment_grid.hpp"

namespace vq {
namespace {

using testing::SedimentGrid;

TEST(SedimentStep, StillWaterOverFlatBedMovesNothing)
{
    SedimentGrid g(8, 7);
    g.prepare();
    for (int n = 0; n < 5; ++n)
        sediment_step(g.s.grid, g.s.constants, g.s.clock, g.s.bed, g.s.flow, g.s.sed);
    g.for_cells([&](int i, int j) {
        EXPECT_EQ(g.s.bed.dep(i, j), g.s.bed.dep0(i, j)) << i << ", " << j;
        EXPECT_EQ(g.s.sed.csed(i, j), 0.0f) << i << ", " << j;
    });
}

// A bank of 56 degrees inside the grid, in still water: the top sheds bed
// load down the slope, the foot receives it, no volume is lost. (2 mm grains
// on a 1 m grid with 10 s steps, so that one step moves the bed visibly.)
TEST(SedimentStep, SteepBankSlumpsInStillWater)
{
    const int nx = 8, ny = 7;
    SedimentGrid g(nx, ny, 2.0f);
    g.s.grid.dx = 1.0f;
    g.s.grid.dy = 1.0f;
    g.s.clock.dt = 10.0f;
    g.for_cells([&](int i, int j) {
        g.s.sed.d50(i, j) = 0.002f;
        if (i >= 5) g.s.bed.dep(i, j) = -0.5f;
    });
    g.prepare();
    sediment_step(g.s.grid, g.s.constants, g.s.clock, g.s.bed, g.s.flow, g.s.sed);
    double total = 0.0, moved = 0.0;
    g.for_cells([&](int i, int j) {
        const double d = static_cast<double>(g.s.bed.dep(i, j)) - static_cast<double>(g.s.bed.dep0(i, j));
        total += d;
        moved += std::fabs(d);
    });
    for (int j = 3; j <= ny - 1; ++j) {
        EXPECT_LT(g.s.bed.dep(5, j), g.s.bed.dep0(5, j)) << j;
        EXPECT_GT(g.s.bed.dep(4, j), g.s.bed.dep0(4, j)) << j;
        EXPECT_EQ(g.s.bed.dep(6, j), g.s.bed.dep0(6, j)) << j;
        EXPECT_EQ(g.s.bed.dep(3, j), g.s.bed.dep0(3, j)) << j;
    }
    // Rows 2 and ny are not updated: the volume that counts is that of the
    // rows in between and their edge copies, all of them balanced.
    EXPECT_GT(moved, 1e-4);
    EXPECT_NEAR(total, 0.0, 1e-3 * moved);
}

// Strong flow over a patch of non-erodible cells lying on their initial bed
// and on a thin sediment cover: the erodible bed scours, the patch never
// goes below its initial level.
TEST(SedimentStep, NonErodibleCellsNeverBelowTheirInitialBed)
{
    const int nx = 10, ny = 8;
    SedimentGrid g(nx, ny);
    for (int j = 3; j <= 6; ++j)
        for (int i = 4; i <= 7; ++i)
            g.s.sed.mask(i, j) = 1.0f;
    g.prepare();
    g.s.bed.dep0(5, 4) = g.s.bed.dep(5, 4) - 0.004f; // a thin cover on one cell
    g.uniform_flux(5.0f, 1.0f);
    for (int n = 0; n < 20; ++n) {
        sediment_step(g.s.grid, g.s.constants, g.s.clock, g.s.bed, g.s.flow, g.s.sed);
        g.s.flow.eta.fill(0.0f); // the sediment step does not move the surface
        for (int j = 3; j <= 6; ++j)
            for (int i = 4; i <= 7; ++i)
                ASSERT_GE(g.s.bed.dep(i, j), g.s.bed.dep0(i, j)) << n << ": " << i << ", " << j;
    }
    EXPECT_LT(g.s.bed.dep(8, 4), g.s.bed.dep0(8, 4) - 0.01f); // erodible bed scours
}

// A non-erodible pinnacle with 4 mm of cover, steeper than the angle of
// repose on all four sides: each side may take a quarter of the cover, so
// together they would cut below the initial bed; the step ends at dep0.
TEST(SedimentStep, NonErodiblePinnacleStopsAtItsInitialBed)
{
    SedimentGrid g(7, 7, 4.0f);
    g.s.grid.dx = 1.0f;
    g.s.grid.dy = 1.0f;
    g.s.clock.dt = 1000.0f;
    g.for_cells([&](int i, int j) { g.s.sed.d50(i, j) = 0.002f; });
    g.s.bed.dep(4, 4) = -2.0f;
    g.s.sed.mask(4, 4) = 1.0f;
    g.prepare();
    g.s.bed.dep0(4, 4) = -2.004f;
    sediment_step(g.s.grid, g.s.constants, g.s.clock, g.s.bed, g.s.flow, g.s.sed);
    const float cap = 0.25f * 0.004f / 1000.0f;
    EXPECT_NEAR(g.s.sed.qbxp(4, 4), cap, 1e-3f * cap);
    EXPECT_NEAR(g.s.sed.qbym(4, 4), cap, 1e-3f * cap);
    EXPECT_EQ(g.s.bed.dep(4, 4), g.s.bed.dep0(4, 4));
    EXPECT_GT(g.s.bed.dep(5, 4), -4.0f); // the cover went somewhere
}

TEST(SedimentStep, EdgeRowAndColumnFollowTheInside)
{
    const int nx = 7, ny = 6;
    SedimentGrid g(nx, ny);
    g.for_cells(
        [&](int i, int j) { g.s.bed.dep(i, j) = -2.0f - 0.3f * static_cast<float>(i) + 0.1f * static_cast<float>(j); });
    g.prepare();
    g.uniform_flux(3.0f, -1.0f);
    for (int n = 0; n < 3; ++n)
        sediment_step(g.s.grid, g.s.constants, g.s.clock, g.s.bed, g.s.flow, g.s.sed);
    for (int j = 1; j <= ny; ++j)
        EXPECT_EQ(g.s.bed.dep(1, j), g.s.bed.dep(2, j)) << j;
    for (int i = 2; i <= nx; ++i)
        EXPECT_EQ(g.s.bed.dep(i, 1), g.s.bed.dep(i, 2)) << i;
}

// Nothing of the sediment step writes the halo of its fields, so that every
// read "beyond the grid" keeps finding zero.
TEST(SedimentStep, HaloNeverWritten)
{
    const int nx = 7, ny = 6;
    SedimentGrid g(nx, ny);
    g.for_cells([&](int i, int j) {
        g.s.bed.dep(i, j) = -1.0f - 0.9f * static_cast<float>(i % 3) + 0.5f * static_cast<float>(j % 2);
    });
    g.s.sed.mask(4, 3) = 1.0f;
    g.s.bed.dep(6, 4) = 0.5f; // a dry island
    g.prepare();
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) {
            g.s.flow.qx(i, j) = 2.0f - 0.5f * static_cast<float>(j);
            g.s.flow.qy(i, j) = 1.0f - 0.4f * static_cast<float>(i);
            g.s.sed.csed(i, j) = 0.1f;
        }
    for (int n = 0; n < 4; ++n)
        sediment_step(g.s.grid, g.s.constants, g.s.clock, g.s.bed, g.s.flow, g.s.sed);

    SedimentState &f = g.s.sed;
    const std::vector<const Field *> fields = {
        &f.rgd,  &f.qref,  &f.eref,  &f.thetasc, &f.ws,       &f.wfx,      &f.wfy,   &f.wet,  &f.uc,
        &f.vc,   &f.spd,   &f.fc,    &f.sx,      &f.sy,       &f.ax,       &f.ay,    &f.thxp, &f.thxm,
        &f.thyp, &f.thym,  &f.thcxp, &f.thcxm,   &f.thcyp,    &f.thcym,    &f.qbxp,  &f.qbxm, &f.qbyp,
        &f.qbym, &f.ustar, &f.rouse, &f.pick,    &f.depo,     &f.csed,     &f.csnew, &f.fxe,  &f.fxw,
        &f.fyn,  &f.fys,   &f.adx,   &f.ady,     &g.s.flow.D, &g.s.bed.dep};
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const Field &h = *fields[k];
        for (int j = 0; j <= ny + 1; ++j)
            for (int i = 0; i <= nx + 1; ++i)
                if (i == 0 || j == 0 || i == nx + 1 || j == ny + 1) {
                    ASSERT_EQ(h(i, j), 0.0f) << "field " << k << " at (" << i << ", " << j << ")";
                }
    }
    // The step did work: the bed moved somewhere.
    bool moved = false;
    g.for_cells([&](int i, int j) { moved = moved || g.s.bed.dep(i, j) != g.s.bed.dep0(i, j); });
    EXPECT_TRUE(moved);
}

} // namespace
} // namespace vq
