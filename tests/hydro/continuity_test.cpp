#include <gtest/gtest.h>

#include <algorithm>

#include "hydro/continuity.hpp"
#include "state/model_state.hpp"

namespace vq {
namespace {

// Still water at level 0 over a bed at -1 (hydrodynamic and sediment bed
// alike), no flux, time step 1 s, spacing 10 m.
ModelState still_water(int nx, int ny)
{
    ModelState s;
    s.allocate_grid(nx, ny);
    s.constants.g = 9.81f;
    s.grid.dx = 10.0f;
    s.grid.dy = 10.0f;
    s.clock.dt = 1.0f;
    s.clock.dt2dx = s.clock.dt / (2.0f * s.grid.dx);
    s.clock.dt2dy = s.clock.dt / (2.0f * s.grid.dy);
    s.constants.dmin = 0.00001f;
    s.constants.hmin = 0.4f;
    for (int j = 0; j <= ny + 1; ++j)
        for (int i = 0; i <= nx + 1; ++i) {
            s.bed.zb(i, j) = -1.0f;
            s.bed.dep(i, j) = -1.0f;
            s.bed.zbx(i, j) = -1.0f;
            s.bed.zby(i, j) = -1.0f;
            s.flow.D(i, j) = 1.0f;
            s.faces.hx(i, j) = 1.0f;
            s.faces.hy(i, j) = 1.0f;
        }
    return s;
}

TEST(Continuity, InteriorSurfaceFromOldAndNewHalfDivergences)
{
    ModelState s = still_water(8, 9);
    s.flow.qx(4, 5) = 0.1f;
    s.flow.qx(5, 5) = 0.2f;
    s.flow.qy(4, 4) = 0.1f;
    s.flow.qy(4, 5) = 0.3f;
    s.x.divergence_old(4, 5) = 0.002f;
    s.y.divergence_old(4, 5) = 0.001f;
    continuity(s.grid, s.constants, s.clock, s.scheme, s.bed, s.inflow.incident, s.flow, s.faces, s.x, s.y);
    EXPECT_FLOAT_EQ(s.x.divergence(4, 5), 0.005f);
    EXPECT_FLOAT_EQ(s.y.divergence(4, 5), 0.01f);
    // 0 - 0.002 - 0.005 - 0.001 - 0.01
    EXPECT_FLOAT_EQ(s.flow.eta(4, 5), -0.018f);
    EXPECT_FLOAT_EQ(s.flow.D(4, 5), 0.982f);
}

TEST(Continuity, DrainingCellStopsExactlyAtItsBed)
{
    ModelState s = still_water(8, 9);
    s.bed.zb(4, 5) = -0.3f;
    s.flow.etao(4, 5) = -0.2f;
    s.flow.qx(5, 5) = 5.0f; // drains far more than the 0.1 m of water in one step
    continuity(s.grid, s.constants, s.clock, s.scheme, s.bed, s.inflow.incident, s.flow, s.faces, s.x, s.y);
    EXPECT_EQ(s.flow.eta(4, 5), -0.3f);
    EXPECT_EQ(s.flow.D(4, 5), 0.00001f);
}

TEST(Continuity, DepthNeverBelowFloorAndEdgeCopies)
{
    const int nx = 8, ny = 9;
    ModelState s = still_water(nx, ny);
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) {
            s.bed.zb(i, j) = (i + j) % 3 == 0 ? 0.5f : -1.0f; // dry islands above the still surface
            s.flow.eta(i, j) = std::min(0.0f, s.bed.zb(i, j)) - 0.25f * static_cast<float>(i % 2);
        }
    continuity(s.grid, s.constants, s.clock, s.scheme, s.bed, s.inflow.incident, s.flow, s.faces, s.x, s.y);
    for (int j = 2; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i)
            EXPECT_GE(s.flow.D(i, j), 0.00001f) << i << "," << j;
    for (int j = 2; j <= ny; ++j)
        EXPECT_EQ(s.flow.D(nx + 1, j), s.flow.D(nx, j)) << j;
    for (int i = 2; i <= nx; ++i) {
        EXPECT_EQ(s.flow.D(i, 1), s.flow.D(i, 2)) << i;
        EXPECT_EQ(s.flow.D(i, ny + 1), s.flow.D(i, ny)) << i;
    }
}

// Column nx-1 is not updated; the eastern open boundary relaxes column nx
// toward it.
TEST(Continuity, EastBoundaryRadiatesFromUntouchedColumnNxMinusOne)
{
    const int nx = 8, ny = 9;
    ModelState s = still_water(nx, ny);
    for (int j = 2; j <= ny; ++j) {
        s.flow.eta(nx - 1, j) = 0.37f;
        s.flow.etao(nx - 1, j) = 0.3f;
        s.flow.etao(nx, j) = 0.1f;
        s.flow.qx(nx - 1, j) = 0.5f; // a divergence that would move it if it were updated
        s.x.divergence_old(nx - 1, j) = 0.02f;
    }
    continuity(s.grid, s.constants, s.clock, s.scheme, s.bed, s.inflow.incident, s.flow, s.faces, s.x, s.y);
    // c = 0.5 sqrt(9.81 * 1) / 10, r = 1:
    // ((0.37 + 0.3) c + (1 - c) 0.1) / (c + 1)
    for (int j = 3; j <= ny - 1; ++j) {
        EXPECT_EQ(s.flow.eta(nx - 1, j), 0.37f) << j;
        EXPECT_NEAR(s.flow.eta(nx, j), 0.163638136f, 1e-6f) << j;
    }
}

struct DryNeighbourCase {
    float dep_inner, dep_boundary, etao_inner;
    bool dry;
};

TEST(Continuity, EastBoundaryFallsToItsBedBehindADryNeighbour)
{
    const DryNeighbourCase cases[] = {
        {0.2f, -1.0f, 0.2f, true},   // old surface at the neighbour's bed
        {-1.0f, 0.3f, 0.2f, true},   // old surface below the boundary cell's bed
        {-1.0f, 0.2f, 0.2f, true},   // ... or at it
        {-1.0f, -1.0f, 0.2f, false}, // wet
    };
    for (const DryNeighbourCase &c : cases) {
        const int nx = 8, ny = 9;
        ModelState s = still_water(nx, ny);
        s.bed.dep(nx - 1, 5) = c.dep_inner;
        s.bed.dep(nx, 5) = c.dep_boundary;
        s.bed.zb(nx, 5) = -0.7f;
        s.flow.etao(nx - 1, 5) = c.etao_inner;
        s.flow.eta(nx - 1, 5) = c.etao_inner;
        s.flow.etao(nx, 5) = c.etao_inner;
        s.flow.eta(nx, 5) = 0.9f;
        continuity(s.grid, s.constants, s.clock, s.scheme, s.bed, s.inflow.incident, s.flow, s.faces, s.x, s.y);
        if (c.dry) {
            EXPECT_EQ(s.flow.eta(nx, 5), -0.7f) << c.dep_inner << " " << c.dep_boundary;
        } else {
            EXPECT_NEAR(s.flow.eta(nx, 5), 0.2f, 1e-6f);
        }
    }
}

TEST(Continuity, SouthAndNorthBoundariesRadiateFromTheirInnerRows)
{
    const int nx = 8, ny = 9;
    ModelState s = still_water(nx, ny);
    for (int i = 1; i <= nx; ++i) {
        s.flow.etao(i, 3) = 0.3f;
        s.flow.etao(i, 2) = 0.1f;
        s.flow.etao(i, ny - 1) = 0.3f;
        s.flow.etao(i, ny) = 0.1f;
    }
    // Interior rows 3 and ny-1 stay at their old level (no fluxes), so the
    // boundary rows see 0.3 at both levels: ((0.3 + 0.3) c + (1 - c) 0.1) / (c + 1).
    s.faces.hy(4, 2) = 1.0f;
    s.faces.hy(4, ny - 1) = 1.0f;
    s.bed.dep(5, 3) = 0.4f; // dry neighbour of (5,2)
    continuity(s.grid, s.constants, s.clock, s.scheme, s.bed, s.inflow.incident, s.flow, s.faces, s.x, s.y);
    EXPECT_NEAR(s.flow.eta(4, 2), 0.154160116f, 1e-6f);
    EXPECT_NEAR(s.flow.eta(4, ny), 0.154160116f, 1e-6f);
    EXPECT_EQ(s.flow.eta(5, 2), -1.0f);
}

struct CornerCase {
    float eta13, zb12, expected12;
};

// Corner (1,2) between the inflow column (1,3) and the southern row (2,2);
// (2,2) is held dry here by a dry neighbour of its own.
TEST(Continuity, CornerTakesTheMeanOfWetNeighboursElseKeepsItsSurface)
{
    const CornerCase cases[] = {
        {0.4f, -2.0f, -0.3f},  // (1,3) wet: mean of 0.4 and the bed -1 of (2,2)
        {0.4f, -0.1f, -0.1f},  // ... clipped to the corner's bed
        {-1.0f, -2.0f, -2.0f}, // both at their beds: the corner keeps what the south boundary gave it
    };
    for (const CornerCase &c : cases) {
        const int nx = 8, ny = 9;
        ModelState s = still_water(nx, ny);
        s.bed.dep(2, 3) = 0.5f;     // (2,2) falls to its bed -1
        s.flow.etao(1, 3) = -1.0f;  // so does (1,2), to its bed
        s.flow.eta(1, 3) = c.eta13; // the inflow column is not updated here
        s.bed.zb(1, 2) = c.zb12;
        continuity(s.grid, s.constants, s.clock, s.scheme, s.bed, s.inflow.incident, s.flow, s.faces, s.x, s.y);
        EXPECT_EQ(s.flow.eta(2, 2), -1.0f);
        EXPECT_FLOAT_EQ(s.flow.eta(1, 2), c.expected12) << c.eta13 << " " << c.zb12;
    }
}

TEST(Continuity, EasternCornersBetweenDryNeighboursKeepTheirSurface)
{
    const int nx = 8, ny = 9;
    ModelState s = still_water(nx, ny);
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i)
            s.bed.dep(i, j) = 1.0f; // every open boundary sees a dry neighbour
    s.bed.zb(nx, ny) = -3.0f;
    s.bed.zb(nx, 2) = -2.5f;
    continuity(s.grid, s.constants, s.clock, s.scheme, s.bed, s.inflow.incident, s.flow, s.faces, s.x, s.y);
    EXPECT_EQ(s.flow.eta(nx, ny), -3.0f);
    EXPECT_EQ(s.flow.eta(nx, 2), -2.5f);
}

struct FaceDepthCase {
    float face_bed, depth, velocity;
};

// With a uniform flux of 0.2 along row 5 the surfaces there stay at 0, depth 1.
TEST(Continuity, FaceDepthFromItsCellsOnlyWhenWaterStandsAboveItsBed)
{
    const FaceDepthCase cases[] = {
        {-0.0001f, 1.0f, 0.2f},
        {0.0f, 0.4f, 0.5f}, // both surfaces exactly at the face's bed
        {0.3f, 0.4f, 0.5f}, // both below
    };
    for (const FaceDepthCase &c : cases) {
        const int nx = 8, ny = 9;
        ModelState s = still_water(nx, ny);
        for (int i = 1; i <= nx + 1; ++i)
            s.flow.qx(i, 5) = 0.2f;
        s.bed.zbx(4, 5) = c.face_bed;
        s.faces.hx(4, 5) = 7.0f;
        continuity(s.grid, s.constants, s.clock, s.scheme, s.bed, s.inflow.incident, s.flow, s.faces, s.x, s.y);
        EXPECT_EQ(s.flow.eta(3, 5), 0.0f);
        EXPECT_EQ(s.flow.eta(4, 5), 0.0f);
        EXPECT_EQ(s.faces.hx(4, 5), c.depth) << c.face_bed;
        EXPECT_FLOAT_EQ(s.flow.u(4, 5), c.velocity) << c.face_bed;
    }
}

TEST(Continuity, ShallowFacesFloorAtMinimumDepth)
{
    const int nx = 8, ny = 9;
    ModelState s = still_water(nx, ny);
    s.bed.zb(4, 5) = -0.1f;
    s.bed.zb(4, 6) = -0.2f;
    s.flow.qy(4, 5) = 0.1f;
    s.flow.qy(4, 4) = 0.1f;
    s.flow.qy(4, 6) = 0.1f;
    continuity(s.grid, s.constants, s.clock, s.scheme, s.bed, s.inflow.incident, s.flow, s.faces, s.x, s.y);
    // D = 0.1 and 0.2: the mean 0.15 is floored, while the surface 0 stands above the bed.
    EXPECT_EQ(s.faces.hy(4, 5), 0.4f);
    EXPECT_FLOAT_EQ(s.flow.v(4, 5), 0.25f);
    // The x face between (3,5) and (4,5): mean of 1 and 0.1.
    EXPECT_FLOAT_EQ(s.faces.hx(4, 5), 0.55f);
}

TEST(Continuity, CrossVelocitiesFromTheFourSurroundingFluxes)
{
    const int nx = 8, ny = 9;
    ModelState s = still_water(nx, ny);
    s.flow.qx(4, 5) = 0.1f;
    s.flow.qx(5, 5) = 0.2f;
    s.flow.qx(4, 6) = 0.3f;
    s.flow.qx(5, 6) = 0.4f;
    s.flow.qy(1, 4) = 0.6f;
    s.flow.qy(1, 5) = 0.2f;
    s.faces.hx(1, 5) = 2.0f; // face 1 keeps the depth the initial state gave it
    continuity(s.grid, s.constants, s.clock, s.scheme, s.bed, s.inflow.incident, s.flow, s.faces, s.x, s.y);
    EXPECT_FLOAT_EQ(s.faces.ufy(4, 5), 0.25f * (0.1f + 0.2f + 0.3f + 0.4f) / s.faces.hy(4, 5));
    EXPECT_FLOAT_EQ(s.faces.vfx(1, 5), 0.1f); // 0.25 (0 + 0.2 + 0 + 0.6) / 2
    EXPECT_EQ(s.faces.hx(1, 5), 2.0f);
}

} // namespace
} // namespace vq
