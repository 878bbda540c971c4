#include <gtest/gtest.h>

#include <cmath>

#include "hydro/continuity.hpp"
#include "state/model_state.hpp"
#include "support/momentum_pass.hpp"
#include "support/still_water.hpp"

namespace vq::testing {
namespace {

// Still water of depth 1 over a bed at -1, all faces of the window open, no
// advection, viscosity or friction, time step 1 s, spacing 10 m.
ModelState still_water(int nx, int ny)
{
    ModelState s;
    s.allocate_grid(nx, ny);
    s.constants.g = 9.81f;
    s.grid.dx = 10.0f;
    s.grid.dy = 10.0f;
    s.grid.g2dx = 4.905f / s.grid.dx;
    s.grid.g2dy = 4.905f / s.grid.dy;
    s.clock.dt = 1.0f;
    s.constants.npass = 2;
    for (int j = 0; j <= ny + 1; ++j)
        for (int i = 0; i <= nx + 1; ++i) {
            s.flow.D(i, j) = 1.0f;
            s.bed.zbx(i, j) = -1.0f;
            s.bed.zby(i, j) = -1.0f;
            s.faces.hx(i, j) = 1.0f;
            s.faces.hy(i, j) = 1.0f;
        }
    for (int j = 2; j <= ny; ++j)
        for (int i = 2; i <= nx; ++i) {
            s.faces.mx(i, j) = 1.0f;
            s.faces.my(i, j) = 1.0f;
        }
    return s;
}

// ---- x-momentum ----

struct InflowCase {
    float eta1, hx2, mx2, expected;
};

TEST(XMomentum, WestBoundaryCarriesTheIncomingWave)
{
    const InflowCase cases[] = {
        {0.5f, 2.0f, 1.0f, 2.21472346f}, // sqrt(9.81 * 2) * 0.5
        {0.0f, 2.0f, 1.0f, 0.0f},        // no surface, no inflow
        {0.5f, 2.0f, 0.0f, 0.0f},        // first interior face closed
        {-0.5f, 2.0f, 1.0f, -2.21472346f},
    };
    for (const InflowCase &c : cases) {
        const int nx = 8, ny = 9;
        ModelState s = still_water(nx, ny);
        for (int j = 1; j <= ny; ++j) {
            s.flow.eta(1, j) = c.eta1;
            s.faces.hx(2, j) = c.hx2;
            s.faces.mx(2, j) = c.mx2;
            s.flow.qx(1, j) = 3.0f; // stale guess
        }
        solve_x(s);
        for (int j = 4; j <= ny - 2; ++j) {
            EXPECT_FLOAT_EQ(s.flow.qx(1, j), c.expected) << "eta1=" << c.eta1 << " mx2=" << c.mx2 << " j=" << j;
            EXPECT_EQ(s.flow.qx(1, j), std::sqrt(s.constants.g * c.hx2) * c.eta1 * c.mx2);
        }
        // Rows 2, 3, ny-1 and ny are explicit with the never-opened mask of face 1.
        for (int j : {2, 3, ny - 1, ny})
            EXPECT_EQ(s.flow.qx(1, j), 0.0f) << "j=" << j;
    }
}

TEST(XMomentum, ExplicitRowsUseOldFluxAndFullPressureGradient)
{
    const int nx = 8, ny = 9;
    ModelState s = still_water(nx, ny);
    s.clock.dt = 0.5f;
    for (int j = 2; j <= ny; ++j) {
        s.flow.qxo(nx, j) = 0.3f;
        s.flow.eta(nx - 1, j) = 0.2f;
        s.flow.eta(nx, j) = 0.1f;
    }
    // Face (nx,5) stands above both surfaces: no pressure gradient.
    s.bed.zbx(nx, 5) = 0.25f;
    // Face (nx,6) is closed.
    s.faces.mx(nx, 6) = 0.0f;
    solve_x(s);
    // 0.3 - 0.4905 * 2 * (0.1 - 0.2) * 0.5
    EXPECT_FLOAT_EQ(s.flow.qx(nx, 4), 0.34905f);
    EXPECT_FLOAT_EQ(s.flow.qx(nx, 2), 0.34905f);
    EXPECT_EQ(s.flow.qx(nx, 5), 0.3f);
    EXPECT_EQ(s.flow.qx(nx, 6), 0.0f);
}

// Rows 2, 3, ny-1 and ny and columns nx-1 and nx are explicit (and give 0
// here); the interior rows j = 4..ny-2 give the old-level right-hand side over
// the diagonal 1/dt.
TEST(XMomentum, ImplicitRowsOnlyInTheInterior)
{
    struct Case {
        int ny, last_implicit_row;
    };
    for (const Case c : {Case{6, 4}, Case{7, 5}, Case{5, 0}}) {
        const int nx = 7, ny = c.ny;
        ModelState s = still_water(nx, ny);
        s.clock.dt = 2.0f;
        for (int j = 0; j <= ny + 1; ++j)
            for (int i = 0; i <= nx + 1; ++i)
                s.x.rhs_old(i, j) = 5.0f;
        solve_x(s);
        for (int j = 2; j <= ny; ++j)
            for (int i = 1; i <= nx; ++i) {
                const bool implicit = j >= 4 && j <= c.last_implicit_row && i >= 2 && i <= nx - 2;
                EXPECT_EQ(s.flow.qx(i, j), implicit ? 10.0f : 0.0f) << "ny=" << ny << " at " << i << "," << j;
            }
    }
}

TEST(XMomentum, InteriorRowAssemblesAdvectionViscosityFrictionAndHalfPressure)
{
    const int nx = 8, ny = 9;
    ModelState s = still_water(nx, ny);
    s.x.c_we(4, 5) = 0.05f;
    s.x.k_behind(4, 5) = 0.04f; // along: 0.1
    s.x.k_ahead(4, 5) = 0.06f;
    s.x.k_side_behind(4, 5) = 0.15f; // across: 0.2
    s.x.k_side_ahead(4, 5) = 0.05f;
    s.bed.fric(4, 5) = 0.01f;
    s.flow.u(4, 5) = 2.0f;
    s.faces.vfx(4, 5) = 1.5f;
    s.faces.hx(4, 5) = 2.0f;
    s.x.rhs_old(4, 5) = 3.0f;
    s.flow.eta(3, 5) = 0.1f;
    s.flow.eta(4, 5) = 0.3f;
    solve_x(s);
    // apc = 1 + 0.05*2 + 0.1 + 0.2 + 0.01*2.5/2 = 1.4125
    // rhs = 3 - 0.24525 * 2 * 0.2 = 2.9019
    EXPECT_FLOAT_EQ(s.x.system.apc(4, 5), 1.4125f);
    EXPECT_FLOAT_EQ(s.x.system.rhs(4, 5), 2.9019f);
    // each neighbour coupled by its own coefficient, and the solved row holds
    EXPECT_EQ(s.x.system.apw(4, 5), -0.04f);
    EXPECT_EQ(s.x.system.ape(4, 5), -0.06f);
    EXPECT_EQ(s.x.system.aps(4, 5), -0.15f);
    EXPECT_EQ(s.x.system.apn(4, 5), -0.05f);
    const MomentumSystem &a = s.x.system;
    EXPECT_NEAR(a.apc(4, 5) * s.flow.qx(4, 5) + a.apw(4, 5) * s.flow.qx(3, 5) + a.ape(4, 5) * s.flow.qx(5, 5) +
                    a.aps(4, 5) * s.flow.qx(4, 4) + a.apn(4, 5) * s.flow.qx(4, 6),
                a.rhs(4, 5), 1e-4);
}

// A closed face gets no flux whatever its neighbours and its own terms say.
TEST(XMomentum, ClosedInteriorFaceHasNoFlux)
{
    const int nx = 8, ny = 9;
    ModelState s = still_water(nx, ny);
    for (int j = 0; j <= ny + 1; ++j)
        for (int i = 0; i <= nx + 1; ++i) {
            s.x.c_w(i, j) = -0.05f;
            s.x.c_we(i, j) = 0.05f;
            s.x.k_behind(i, j) = 0.02f;
            s.x.k_ahead(i, j) = 0.02f;
            s.x.k_side_behind(i, j) = 0.03f;
            s.x.k_side_ahead(i, j) = 0.03f;
            s.flow.u(i, j) = 1.0f;
            s.faces.vfx(i, j) = 0.5f;
            s.x.rhs_old(i, j) = 2.0f;
            s.flow.qx(i, j) = 1.0f;
        }
    s.flow.eta(4, 5) = 0.4f;
    s.faces.mx(4, 5) = 0.0f;
    solve_x(s);
    EXPECT_EQ(s.flow.qx(4, 5), 0.0f);
    EXPECT_GT(s.flow.qx(5, 5), 0.0f);
    EXPECT_GT(s.flow.qx(4, 6), 0.0f);
}

// ---- y-momentum ----

TEST(YMomentum, WallsAndInflowColumnCarryNoFlux)
{
    const int nx = 8, ny = 9;
    ModelState s = still_water(nx, ny);
    for (int j = 0; j <= ny + 1; ++j)
        for (int i = 0; i <= nx + 1; ++i) {
            s.flow.qyo(i, j) = 0.7f; // explicit rows would keep it
            s.y.rhs_old(i, j) = 0.7f;
            s.flow.qy(i, j) = 4.0f;  // stale guess
            s.faces.my(i, j) = 1.0f; // even with column 1 and the walls open
        }
    solve_y(s);
    for (int i = 1; i <= nx; ++i) {
        EXPECT_EQ(s.flow.qy(i, 1), 4.0f) << "south wall face, never written, i=" << i;
        if (i <= nx - 2) {
            EXPECT_EQ(s.flow.qy(i, ny), 0.0f) << "north wall i=" << i;
        }
    }
    for (int j = 2; j <= ny; ++j)
        EXPECT_EQ(s.flow.qy(1, j), 0.0f) << "column 1 j=" << j;
    // The explicit rows of the last two columns reach up to the northern face.
    EXPECT_EQ(s.flow.qy(nx - 1, ny), 0.7f);
    EXPECT_EQ(s.flow.qy(nx, ny), 0.7f);
    // Explicit rows next to the walls, implicit interior rows (y.rhs_old * dt).
    EXPECT_EQ(s.flow.qy(4, 2), 0.7f);
    EXPECT_EQ(s.flow.qy(4, ny - 1), 0.7f);
    EXPECT_FLOAT_EQ(s.flow.qy(4, 5), 0.7f);
}

TEST(YMomentum, OnlyRowThreeIsImplicitWhenNyIsFive)
{
    const int nx = 6, ny = 5;
    ModelState s = still_water(nx, ny);
    s.clock.dt = 2.0f;
    for (int j = 0; j <= ny + 1; ++j)
        for (int i = 0; i <= nx + 1; ++i)
            s.y.rhs_old(i, j) = 5.0f;
    solve_y(s);
    for (int j = 2; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) {
            const bool implicit = j == 3 && i >= 2 && i <= nx - 2;
            EXPECT_EQ(s.flow.qy(i, j), implicit ? 10.0f : 0.0f) << i << "," << j;
        }
}

TEST(YMomentum, ExplicitRowPressureAndClosedFace)
{
    const int nx = 8, ny = 9;
    ModelState s = still_water(nx, ny);
    s.clock.dt = 0.5f;
    for (int i = 1; i <= nx; ++i) {
        s.flow.qyo(i, 2) = 0.3f;
        s.flow.eta(i, 2) = 0.2f;
        s.flow.eta(i, 3) = 0.1f;
    }
    s.bed.zby(4, 2) = 0.25f; // both surfaces below the face's bed
    s.faces.my(5, 2) = 0.0f;
    // An interior closed face with a pressure gradient and coupled neighbours.
    for (int j = 3; j <= ny - 2; ++j)
        for (int i = 2; i <= nx - 2; ++i) {
            s.y.k_behind(i, j) = 0.05f;
            s.y.k_ahead(i, j) = 0.05f;
            s.y.rhs_old(i, j) = 1.0f;
        }
    s.flow.eta(3, 6) = 0.5f;
    s.faces.my(3, 5) = 0.0f;
    solve_y(s);
    // 0.3 - 0.4905 * 2 * (0.1 - 0.2) * 0.5
    EXPECT_FLOAT_EQ(s.flow.qy(3, 2), 0.34905f);
    EXPECT_EQ(s.flow.qy(4, 2), 0.3f);
    EXPECT_EQ(s.flow.qy(5, 2), 0.0f);
    EXPECT_EQ(s.flow.qy(3, 5), 0.0f);
    EXPECT_GT(s.flow.qy(3, 4), 0.0f);
}

// ---- both, on a basin prepared by the initial state ----

TEST(Momentum, WaterAtRestStaysAtRest)
{
    ModelState s = make_still_flat_basin(12, 14, 10.0f, 3.0f);
    solve_x(s);
    solve_y(s);
    for (int j = 1; j <= s.grid.ny + 1; ++j)
        for (int i = 0; i <= s.grid.nx + 1; ++i) {
            EXPECT_EQ(s.flow.qx(i, j), 0.0f) << i << "," << j;
            EXPECT_EQ(s.flow.qy(i, j), 0.0f) << i << "," << j;
        }
}

// Grids too small for an implicit interior have only boundary and explicit
// rows; a pass over them must stay inside the fields (checked by the
// bounds-checked build) and leave finite fluxes and surfaces.
TEST(Momentum, TinyGridsPassWithoutLeavingTheirFields)
{
    for (int nx = 1; nx <= 5; ++nx)
        for (int ny = 1; ny <= 7; ++ny) {
            ModelState s = still_water(nx, ny);
            s.clock.dt2dx = s.clock.dt / (2.0f * s.grid.dx);
            s.clock.dt2dy = s.clock.dt / (2.0f * s.grid.dy);
            s.constants.dmin = 0.00001f;
            s.constants.hmin = 0.4f;
            for (int j = 1; j <= ny; ++j) {
                s.flow.eta(1, j) = 0.2f;
                s.bed.zb(1, j) = -1.0f;
            }
            solve_x(s);
            solve_y(s);
            continuity(s.grid, s.constants, s.clock, s.scheme, s.bed, s.inflow.incident, s.flow, s.faces, s.x, s.y);
            for (int j = 0; j <= ny + 1; ++j)
                for (int i = 0; i <= nx + 1; ++i) {
                    EXPECT_TRUE(std::isfinite(s.flow.qx(i, j))) << nx << "x" << ny << " at " << i << "," << j;
                    EXPECT_TRUE(std::isfinite(s.flow.qy(i, j))) << nx << "x" << ny << " at " << i << "," << j;
                    EXPECT_TRUE(std::isfinite(s.flow.eta(i, j))) << nx << "x" << ny << " at " << i << "," << j;
                }
        }
}

} // namespace
} // namespace vq::testing
