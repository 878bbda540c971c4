#include <gtest/gtest.h>

#include <cmath>

#include "support/sediment_grid.hpp"

namespace vq {
namespace {

using testing::SedimentGrid;

TEST(SedimentFlowFields, VelocitiesByDepthClass)
{
    // Fluxes 0.01 m²/s on every face; depth sets whether and how the cell
    // has a velocity.
    struct Case {
        float depth;
        float wet;
        float u; // expected uc = vc
    } cases[] = {
        {-1.0f, 0.0f, 0.0f},         // dry land
        {0.04f, 0.0f, 0.0f},         // film
        {0.05f, 1.0f, 0.0f},         // wet, but no velocity yet
        {0.08f, 1.0f, 0.01f / 0.1f}, // flux over the 0.1 m floor
        {0.5f, 1.0f, 0.01f / 0.5f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.depth);
        SedimentGrid g(5, 5);
        // Choose the bed so that eta - dep is exactly the depth wanted.
        g.for_cells([&](int i, int j) {
            g.s.flow.eta(i, j) = c.depth;
            g.s.bed.dep(i, j) = 0.0f;
        });
        g.prepare();
        g.uniform_flux(0.01f, 0.01f);
        clear_work_fields(g.s.grid, g.s.sed);
        depth_and_wet_flags(g.s.grid, g.s.bed, g.s.flow, g.s.sed);
        cell_velocities_and_friction(g.s.grid, g.s.flow, g.s.sed);
        const SedimentState &f = g.s.sed;
        EXPECT_EQ(g.s.flow.D(3, 3), c.depth);
        EXPECT_EQ(f.wet(3, 3), c.wet);
        EXPECT_FLOAT_EQ(f.uc(3, 3), c.u);
        EXPECT_FLOAT_EQ(f.vc(3, 3), c.u);
        EXPECT_FLOAT_EQ(f.spd(3, 3), std::sqrt(2.0f) * c.u);
        // 0.19 (d50 / (12 Dm))^0.208 with the same floor.
        const double dm = std::fmax(c.depth, 0.1);
        EXPECT_NEAR(f.fc(3, 3), 0.19 * std::pow(0.0002 / (12.0 * dm), 0.208), 1e-6);
    }
}

TEST(SedimentFlowFields, CellVelocityAveragesItsTwoFaces)
{
    SedimentGrid g(4, 4);
    g.prepare();
    g.s.flow.qx(2, 3) = 1.0f;  // west face of (2,3)
    g.s.flow.qx(3, 3) = 3.0f;  // east face
    g.s.flow.qy(2, 2) = -2.0f; // south face of (2,3)
    g.s.flow.qy(2, 3) = 0.0f;  // north face
    clear_work_fields(g.s.grid, g.s.sed);
    depth_and_wet_flags(g.s.grid, g.s.bed, g.s.flow, g.s.sed);
    cell_velocities_and_friction(g.s.grid, g.s.flow, g.s.sed);
    EXPECT_FLOAT_EQ(g.s.sed.uc(2, 3), 1.0f);  // 0.5 (1 + 3) / 2
    EXPECT_FLOAT_EQ(g.s.sed.vc(2, 3), -0.5f); // 0.5 (-2 + 0) / 2
}

TEST(SedimentFlowFields, FaceMasksRefreshedOnlyInsideRowsThreeToNyMinusOne)
{
    // Everything dry: refreshed faces close, the faces of row 2 keep the
    // open values derived from a zero non-erodible mask.
    const int nx = 6, ny = 6;
    SedimentGrid g(nx, ny);
    g.prepare();
    g.for_cells([&](int i, int j) { g.s.bed.dep(i, j) = 1.0f; });
    clear_work_fields(g.s.grid, g.s.sed);
    depth_and_wet_flags(g.s.grid, g.s.bed, g.s.flow, g.s.sed);
    face_masks(g.s.grid, g.s.sed);
    const SedimentState &f = g.s.sed;
    for (int i = 2; i <= nx - 1; ++i) {
        EXPECT_EQ(f.wfx(i, 2), 1.0f) << i;
        EXPECT_EQ(f.wfy(i, 2), 1.0f) << i;
        for (int j = 3; j <= ny - 1; ++j) {
            EXPECT_EQ(f.wfx(i, j), 0.0f) << i << ", " << j;
            EXPECT_EQ(f.wfy(i, j), 0.0f) << i << ", " << j;
        }
    }
    // Wet again except one cell: only its faces close.
    g.for_cells([&](int i, int j) { g.s.bed.dep(i, j) = -1.0f; });
    g.s.bed.dep(4, 4) = 1.0f;
    depth_and_wet_flags(g.s.grid, g.s.bed, g.s.flow, g.s.sed);
    face_masks(g.s.grid, g.s.sed);
    EXPECT_EQ(f.wfx(3, 4), 0.0f);
    EXPECT_EQ(f.wfx(4, 4), 0.0f);
    EXPECT_EQ(f.wfy(4, 3), 0.0f);
    EXPECT_EQ(f.wfy(4, 4), 0.0f);
    EXPECT_EQ(f.wfx(2, 4), 1.0f);
    EXPECT_EQ(f.wfy(4, 5), 1.0f);
    EXPECT_EQ(f.wfx(nx, 4), 0.0f); // last column stays closed
    EXPECT_EQ(f.wfy(4, ny), 0.0f); // last row stays closed
}

TEST(SedimentFlowFields, ThresholdOnFlatAndSlopingBeds)
{
    const int nx = 6, ny = 5;
    SedimentGrid g(nx, ny);
    g.prepare();
    const float th = g.s.sed.thetasc(3, 3);
    // Flat: every sense has the flat-bed value.
    g.flow_and_bed_load();
    for (int j = 2; j <= ny; ++j)
        for (int i = 2; i <= nx; ++i) {
            EXPECT_EQ(g.s.sed.thcxp(i, j), th);
            EXPECT_EQ(g.s.sed.thcxm(i, j), th);
            EXPECT_EQ(g.s.sed.thcyp(i, j), th);
            EXPECT_EQ(g.s.sed.thcym(i, j), th);
        }

    // A 63.4 degree step up between columns 3 and 4 (20 m over dx = 10 m).
    g.for_cells([&](int i, int j) { g.s.bed.dep(i, j) = i >= 4 ? -2.0f : -22.0f; });
    g.flow_and_bed_load();
    const SedimentState &f = g.s.sed;
    EXPECT_FLOAT_EQ(f.sx(4, 3), 2.0f);
    // Towards +x from column 3 the bed rises by more than a right angle less
    // the angle of repose: the cap gives thetasc / sin(phi).
    EXPECT_FLOAT_EQ(f.thcxp(3, 3), th / 0.5299193f);
    // Towards -x from column 4 it descends by 63.4 degrees, steeper than the
    // angle of repose: a negative threshold sin(32 - 63.4 degrees)/sin(32).
    EXPECT_NEAR(f.thcxm(4, 3), static_cast<double>(th) * std::sin(0.5585054 - std::atan(2.0)) / 0.5299193, 1e-7);
    EXPECT_LT(f.thcxm(4, 3), 0.0f);
    // Away from the step and in y nothing changes.
    EXPECT_EQ(f.thcxp(4, 3), th);
    EXPECT_EQ(f.thcxm(3, 3), th);
    EXPECT_EQ(f.thcyp(4, 3), th);
    // The last column sees a flat bed beyond the grid.
    EXPECT_EQ(f.thcxp(nx, 3), th);
}

TEST(SedimentFlowFields, ShieldsParametersSignedByFlowSense)
{
    SedimentGrid g(5, 5);
    g.prepare();
    g.uniform_flux(-1.0f, 0.5f); // u = -0.5, v = 0.25 m/s in 2 m
    g.flow_and_bed_load();
    const SedimentState &f = g.s.sed;
    const float spd = f.spd(3, 3);
    const float tx = ((f.fc(3, 3) * spd) * 0.5f) / f.rgd(3, 3);
    const float ty = ((f.fc(3, 3) * spd) * 0.25f) / f.rgd(3, 3);
    EXPECT_FLOAT_EQ(f.thxm(3, 3), tx);
    EXPECT_FLOAT_EQ(f.thxp(3, 3), -tx);
    EXPECT_FLOAT_EQ(f.thyp(3, 3), ty);
    EXPECT_FLOAT_EQ(f.thym(3, 3), -ty);
    // Flow towards -x above threshold: only the -x and +y rates.
    EXPECT_GT(f.qbxm(3, 3), 0.0f);
    EXPECT_EQ(f.qbxp(3, 3), 0.0f);
    EXPECT_GT(f.qbyp(3, 3), 0.0f);
    EXPECT_EQ(f.qbym(3, 3), 0.0f);
}

} // namespace
} // namespace vq
