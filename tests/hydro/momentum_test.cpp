#include <gtest/gtest.h>

#include <cmath>

#include "hydro/continuity.hpp"
#include "hydro/x_momentum.hpp"
#include "hydro/y_momentum.hpp"
#include "state/model_state.hpp"
#include "support/still_water.hpp"

namespace vq::testing {
namespace {

// Still water of depth 1 over a bed at -1, all faces of the window open, no
// advection, viscosity or friction, time step 1 s, spacing 10 m.
ModelState still_water(int nx, int ny)
{
    ModelState s;
    s.allocate_grid(nx, ny);
    s.g = 9.81f;
    s.dx = 10.0f;
    s.dy = 10.0f;
    s.g2dx = 4.905f / s.dx;
    s.g2dy = 4.905f / s.dy;
    s.dt = 1.0f;
    s.npass = 2;
    for (int j = 0; j <= ny + 1; ++j)
        for (int i = 0; i <= nx + 1; ++i) {
            s.D(i, j) = 1.0f;
            s.zbx(i, j) = -1.0f;
            s.zby(i, j) = -1.0f;
            s.hx(i, j) = 1.0f;
            s.hy(i, j) = 1.0f;
        }
    for (int j = 2; j <= ny; ++j)
        for (int i = 2; i <= nx; ++i) {
            s.mx(i, j) = 1.0f;
            s.my(i, j) = 1.0f;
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
            s.eta(1, j) = c.eta1;
            s.hx(2, j) = c.hx2;
            s.mx(2, j) = c.mx2;
            s.qx(1, j) = 3.0f; // stale guess
        }
        x_momentum(s);
        for (int j = 4; j <= ny - 2; ++j) {
            EXPECT_FLOAT_EQ(s.qx(1, j), c.expected) << "eta1=" << c.eta1 << " mx2=" << c.mx2 << " j=" << j;
            EXPECT_EQ(s.qx(1, j), std::sqrt(s.g * c.hx2) * c.eta1 * c.mx2);
        }
        // Rows 2, 3, ny-1 and ny are explicit with the never-opened mask of face 1.
        for (int j : {2, 3, ny - 1, ny})
            EXPECT_EQ(s.qx(1, j), 0.0f) << "j=" << j;
    }
}

TEST(XMomentum, ExplicitRowsUseOldFluxAndFullPressureGradient)
{
    const int nx = 8, ny = 9;
    ModelState s = still_water(nx, ny);
    s.dt = 0.5f;
    for (int j = 2; j <= ny; ++j) {
        s.qxo(nx, j) = 0.3f;
        s.eta(nx - 1, j) = 0.2f;
        s.eta(nx, j) = 0.1f;
    }
    // Face (nx,5) stands above both surfaces: no pressure gradient.
    s.zbx(nx, 5) = 0.25f;
    // Face (nx,6) is closed.
    s.mx(nx, 6) = 0.0f;
    x_momentum(s);
    // 0.3 - 0.4905 * 2 * (0.1 - 0.2) * 0.5
    EXPECT_FLOAT_EQ(s.qx(nx, 4), 0.34905f);
    EXPECT_FLOAT_EQ(s.qx(nx, 2), 0.34905f);
    EXPECT_EQ(s.qx(nx, 5), 0.3f);
    EXPECT_EQ(s.qx(nx, 6), 0.0f);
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
        s.dt = 2.0f;
        for (int j = 0; j <= ny + 1; ++j)
            for (int i = 0; i <= nx + 1; ++i)
                s.rqx(i, j) = 5.0f;
        x_momentum(s);
        for (int j = 2; j <= ny; ++j)
            for (int i = 1; i <= nx; ++i) {
                const bool implicit = j >= 4 && j <= c.last_implicit_row && i >= 2 && i <= nx - 2;
                EXPECT_EQ(s.qx(i, j), implicit ? 10.0f : 0.0f) << "ny=" << ny << " at " << i << "," << j;
            }
    }
}

TEST(XMomentum, InteriorRowAssemblesAdvectionViscosityFrictionAndHalfPressure)
{
    const int nx = 8, ny = 9;
    ModelState s = still_water(nx, ny);
    s.cxp(4, 5) = 0.05f;
    s.kxp(4, 5) = 0.1f;
    s.kxq(4, 5) = 0.2f;
    s.fric(4, 5) = 0.01f;
    s.u(4, 5) = 2.0f;
    s.vfx(4, 5) = 1.5f;
    s.hx(4, 5) = 2.0f;
    s.rqx(4, 5) = 3.0f;
    s.eta(3, 5) = 0.1f;
    s.eta(4, 5) = 0.3f;
    x_momentum(s);
    // apc = 1 + 0.05*2 + 0.1 + 0.2 + 0.01*2.5/2 = 1.4125
    // rhs = 3 - 0.24525 * 2 * 0.2 = 2.9019
    EXPECT_FLOAT_EQ(s.xsys.apc(4, 5), 1.4125f);
    EXPECT_FLOAT_EQ(s.xsys.rhs(4, 5), 2.9019f);
    EXPECT_FLOAT_EQ(s.qx(4, 5), 2.05444248f);
}

// A closed face gets no flux whatever its neighbours and its own terms say.
TEST(XMomentum, ClosedInteriorFaceHasNoFlux)
{
    const int nx = 8, ny = 9;
    ModelState s = still_water(nx, ny);
    for (int j = 0; j <= ny + 1; ++j)
        for (int i = 0; i <= nx + 1; ++i) {
            s.cxw(i, j) = -0.05f;
            s.cxp(i, j) = 0.05f;
            s.kxw(i, j) = 0.02f;
            s.kxe(i, j) = 0.02f;
            s.kxs(i, j) = 0.03f;
            s.kxn(i, j) = 0.03f;
            s.kxp(i, j) = 0.04f;
            s.kxq(i, j) = 0.06f;
            s.u(i, j) = 1.0f;
            s.vfx(i, j) = 0.5f;
            s.rqx(i, j) = 2.0f;
            s.qx(i, j) = 1.0f;
        }
    s.eta(4, 5) = 0.4f;
    s.mx(4, 5) = 0.0f;
    x_momentum(s);
    EXPECT_EQ(s.qx(4, 5), 0.0f);
    EXPECT_GT(s.qx(5, 5), 0.0f);
    EXPECT_GT(s.qx(4, 6), 0.0f);
}

// ---- y-momentum ----

TEST(YMomentum, WallsAndInflowColumnCarryNoFlux)
{
    const int nx = 8, ny = 9;
    ModelState s = still_water(nx, ny);
    for (int j = 0; j <= ny + 1; ++j)
        for (int i = 0; i <= nx + 1; ++i) {
            s.qyo(i, j) = 0.7f; // explicit rows would keep it
            s.rqy(i, j) = 0.7f;
            s.qy(i, j) = 4.0f; // stale guess
            s.my(i, j) = 1.0f; // even with column 1 and the walls open
        }
    y_momentum(s);
    for (int i = 1; i <= nx; ++i) {
        EXPECT_EQ(s.qy(i, 1), 4.0f) << "south wall face, never written, i=" << i;
        if (i <= nx - 2) {
            EXPECT_EQ(s.qy(i, ny), 0.0f) << "north wall i=" << i;
        }
    }
    for (int j = 2; j <= ny; ++j)
        EXPECT_EQ(s.qy(1, j), 0.0f) << "column 1 j=" << j;
    // The explicit rows of the last two columns reach up to the northern face.
    EXPECT_EQ(s.qy(nx - 1, ny), 0.7f);
    EXPECT_EQ(s.qy(nx, ny), 0.7f);
    // Explicit rows next to the walls, implicit interior rows (rqy * dt).
    EXPECT_EQ(s.qy(4, 2), 0.7f);
    EXPECT_EQ(s.qy(4, ny - 1), 0.7f);
    EXPECT_FLOAT_EQ(s.qy(4, 5), 0.7f);
}

TEST(YMomentum, OnlyRowThreeIsImplicitWhenNyIsFive)
{
    const int nx = 6, ny = 5;
    ModelState s = still_water(nx, ny);
    s.dt = 2.0f;
    for (int j = 0; j <= ny + 1; ++j)
        for (int i = 0; i <= nx + 1; ++i)
            s.rqy(i, j) = 5.0f;
    y_momentum(s);
    for (int j = 2; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) {
            const bool implicit = j == 3 && i >= 2 && i <= nx - 2;
            EXPECT_EQ(s.qy(i, j), implicit ? 10.0f : 0.0f) << i << "," << j;
        }
}

TEST(YMomentum, ExplicitRowPressureAndClosedFace)
{
    const int nx = 8, ny = 9;
    ModelState s = still_water(nx, ny);
    s.dt = 0.5f;
    for (int i = 1; i <= nx; ++i) {
        s.qyo(i, 2) = 0.3f;
        s.eta(i, 2) = 0.2f;
        s.eta(i, 3) = 0.1f;
    }
    s.zby(4, 2) = 0.25f; // both surfaces below the face's bed
    s.my(5, 2) = 0.0f;
    // An interior closed face with a pressure gradient and coupled neighbours.
    for (int j = 3; j <= ny - 2; ++j)
        for (int i = 2; i <= nx - 2; ++i) {
            s.kys(i, j) = 0.05f;
            s.kyn(i, j) = 0.05f;
            s.kyq(i, j) = 0.1f;
            s.rqy(i, j) = 1.0f;
        }
    s.eta(3, 6) = 0.5f;
    s.my(3, 5) = 0.0f;
    y_momentum(s);
    // 0.3 - 0.4905 * 2 * (0.1 - 0.2) * 0.5
    EXPECT_FLOAT_EQ(s.qy(3, 2), 0.34905f);
    EXPECT_EQ(s.qy(4, 2), 0.3f);
    EXPECT_EQ(s.qy(5, 2), 0.0f);
    EXPECT_EQ(s.qy(3, 5), 0.0f);
    EXPECT_GT(s.qy(3, 4), 0.0f);
}

// ---- both, on a basin prepared by the initial state ----

TEST(Momentum, WaterAtRestStaysAtRest)
{
    ModelState s = make_still_flat_basin(12, 14, 10.0f, 3.0f);
    x_momentum(s);
    y_momentum(s);
    for (int j = 1; j <= s.ny + 1; ++j)
        for (int i = 0; i <= s.nx + 1; ++i) {
            EXPECT_EQ(s.qx(i, j), 0.0f) << i << "," << j;
            EXPECT_EQ(s.qy(i, j), 0.0f) << i << "," << j;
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
            s.dt2dx = s.dt / (2.0f * s.dx);
            s.dt2dy = s.dt / (2.0f * s.dy);
            s.dmin = 0.00001f;
            s.hmin = 0.4f;
            for (int j = 1; j <= ny; ++j) {
                s.eta(1, j) = 0.2f;
                s.zb(1, j) = -1.0f;
            }
            x_momentum(s);
            y_momentum(s);
            continuity(s);
            for (int j = 0; j <= ny + 1; ++j)
                for (int i = 0; i <= nx + 1; ++i) {
                    EXPECT_TRUE(std::isfinite(s.qx(i, j))) << nx << "x" << ny << " at " << i << "," << j;
                    EXPECT_TRUE(std::isfinite(s.qy(i, j))) << nx << "x" << ny << " at " << i << "," << j;
                    EXPECT_TRUE(std::isfinite(s.eta(i, j))) << nx << "x" << ny << " at " << i << "," << j;
                }
        }
}

} // namespace
} // namespace vq::testing
