#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "hydro/line_solver.hpp"
#include "state/model_state.hpp"

namespace vq {
namespace {

// A grid whose system is all identity rows with distinct values, and a
// starting guess that differs from them everywhere, halo included.
ModelState identity_system(int nx, int ny, int npass)
{
    ModelState s;
    s.allocate_grid(nx, ny);
    s.constants.npass = npass;
    MomentumSystem &sys = s.x.system;
    for (int j = 0; j <= ny + 1; ++j)
        for (int i = 0; i <= nx + 1; ++i) {
            sys.apc(i, j) = 1.0f;
            sys.rhs(i, j) = 0.1f * static_cast<float>(i) + 0.01f * static_cast<float>(j);
            s.flow.qx(i, j) = 100.0f + static_cast<float>(i + 7 * j);
        }
    return s;
}

void set_row(MomentumSystem &sys, int i, int j, float apw, float aps, float apc, float ape, float apn, float rhs)
{
    sys.apw(i, j) = apw;
    sys.aps(i, j) = aps;
    sys.apc(i, j) = apc;
    sys.ape(i, j) = ape;
    sys.apn(i, j) = apn;
    sys.rhs(i, j) = rhs;
}

TEST(LineSolver, IdentityRowsReturnTheirRightHandSide)
{
    for (int npass : {1, 2, 5}) {
        ModelState s = identity_system(6, 7, npass);
        relax_lines(line_run(s.grid, s.constants, s.scheme), s.x.system, s.flow.qx);
        for (int j = 2; j <= 7; ++j)
            for (int i = 1; i <= 6; ++i)
                EXPECT_EQ(s.flow.qx(i, j), s.x.system.rhs(i, j)) << npass << " passes at " << i << "," << j;
    }
}

TEST(LineSolver, UncoupledRowsGiveRhsOverDiagonal)
{
    ModelState s = identity_system(5, 6, 1);
    for (int j = 2; j <= 6; ++j)
        for (int i = 1; i <= 5; ++i)
            s.x.system.apc(i, j) = 0.5f + 0.25f * static_cast<float>(i + j);
    relax_lines(line_run(s.grid, s.constants, s.scheme), s.x.system, s.flow.qx);
    for (int j = 2; j <= 6; ++j)
        for (int i = 1; i <= 5; ++i)
            EXPECT_EQ(s.flow.qx(i, j), s.x.system.rhs(i, j) / s.x.system.apc(i, j)) << i << "," << j;
}

// Row (3,3) couples to the rows below and above; row (2,3) reads, during the
// y sweep of column 2, the x-sweep value of (3,3) before column 3 is solved.
// That value must come from the updated row 2 and the not yet updated row 4.
TEST(LineSolver, XSweepSeesRowBelowUpdatedAndRowAboveNot)
{
    ModelState s = identity_system(4, 4, 1);
    MomentumSystem &sys = s.x.system;
    sys.rhs(3, 2) = 2.0f;     // row below, solved first: 2
    s.flow.qx(3, 2) = 100.0f; // its stale guess
    sys.rhs(3, 4) = 40.0f;    // row above, solved later: 40
    s.flow.qx(3, 4) = 4.0f;   // its guess, still in place while row 3 is solved
    set_row(sys, 3, 3, 0.0f, 0.5f, 2.0f, 0.0f, 0.25f, 10.0f);
    set_row(sys, 2, 3, 0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 7.0f);
    relax_lines(line_run(s.grid, s.constants, s.scheme), sys, s.flow.qx);
    // x sweep: q(3,3) = (10 - 0.5*2 - 0.25*4) / 2 = 4; column 2 then gives 7 - 0.5*4.
    EXPECT_EQ(s.flow.qx(2, 3), 5.0f);
    // Column 3 itself is then solved exactly with rows 2 and 4 fixed.
    EXPECT_EQ(s.flow.qx(3, 3), (10.0f - 0.5f * 2.0f - 0.25f * 40.0f) / 2.0f);
    EXPECT_EQ(s.flow.qx(3, 2), 2.0f);
    EXPECT_EQ(s.flow.qx(3, 4), 40.0f);
}

// A coupled, diagonally dominant system: the halo rows and columns are read
// where the edge rows couple to them, but never written.
TEST(LineSolver, HaloRowsAndColumnsAreReadButNeverWritten)
{
    const int nx = 5, ny = 6;
    ModelState s = identity_system(nx, ny, 2);
    MomentumSystem &sys = s.x.system;
    for (int j = 2; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i)
            set_row(sys, i, j, -0.1f, -0.2f, 2.0f, -0.15f, -0.05f, 1.0f);
    ModelState untouched = s;
    relax_lines(line_run(s.grid, s.constants, s.scheme), sys, s.flow.qx);
    for (int i = 0; i <= nx + 1; ++i) {
        EXPECT_EQ(s.flow.qx(i, 0), untouched.flow.qx(i, 0));
        EXPECT_EQ(s.flow.qx(i, 1), untouched.flow.qx(i, 1));
        EXPECT_EQ(s.flow.qx(i, ny + 1), untouched.flow.qx(i, ny + 1));
    }
    for (int j = 0; j <= ny + 1; ++j) {
        EXPECT_EQ(s.flow.qx(0, j), untouched.flow.qx(0, j));
        EXPECT_EQ(s.flow.qx(nx + 1, j), untouched.flow.qx(nx + 1, j));
    }
    // The halo guesses (above 100) feed the edge rows through their couplings.
    ModelState zero_halo = untouched;
    for (int i = 0; i <= nx + 1; ++i)
        zero_halo.flow.qx(i, 1) = 0.0f;
    relax_lines(line_run(zero_halo.grid, zero_halo.constants, zero_halo.scheme), zero_halo.x.system, zero_halo.flow.qx);
    EXPECT_NE(zero_halo.flow.qx(3, 2), s.flow.qx(3, 2));
}

TEST(LineSolver, TwoPassesApproachTheExactSolution)
{
    // Every row: 4 q - (sum of the four neighbours) * 0.5 = 2, halo 0 -> the
    // solution is bounded by 2/(4-2) = 1 and positive; two passes of line
    // relaxation must already be close to a fixed point of the system.
    const int nx = 6, ny = 7;
    ModelState s = identity_system(nx, ny, 2);
    MomentumSystem &sys = s.x.system;
    for (int j = 0; j <= ny + 1; ++j)
        for (int i = 0; i <= nx + 1; ++i)
            s.flow.qx(i, j) = 0.0f;
    for (int j = 2; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i)
            set_row(sys, i, j, -0.5f, -0.5f, 4.0f, -0.5f, -0.5f, 2.0f);
    relax_lines(line_run(s.grid, s.constants, s.scheme), sys, s.flow.qx);
    float worst = 0.0f;
    for (int j = 2; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) {
            const float residual = sys.rhs(i, j) - sys.apw(i, j) * s.flow.qx(i - 1, j) -
                                   sys.aps(i, j) * s.flow.qx(i, j - 1) - sys.apc(i, j) * s.flow.qx(i, j) -
                                   sys.ape(i, j) * s.flow.qx(i + 1, j) - sys.apn(i, j) * s.flow.qx(i, j + 1);
            worst = std::max(worst, std::abs(residual));
            EXPECT_GT(s.flow.qx(i, j), 0.0f);
            EXPECT_LT(s.flow.qx(i, j), 1.0f);
        }
    EXPECT_LT(worst, 0.05f);
}

} // namespace
} // namespace vq
