/*
 * Checks the eddy viscosity in three stages: the value of each cell from shear and depth, the mean
 * of four cells at each corner, and the links between neighbouring faces that eddy_viscosity
 * writes to nu_along and nu_across of s.x and s.y. Two helpers rebuild the cell and corner fields
 * row by row, cells first because the corners average them. The link test then compares the output
 * of eddy_viscosity with these fields, so it relies on the cell and corner tests for their values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "hydro/eddy_viscosity.hpp"
#include "support/still_water.hpp"
#include "support/threads.hpp"

namespace vq::testing {
namespace {

// A basin at rest with every face wet, dx = dy = 10 m; nx by ny cells.
ModelState viscous_basin(int nx, int ny, float depth = 4.0f)
{
    ModelState s = make_still_flat_basin(nx, ny, 10.0f, depth);
    // A face value of 0 cuts the links that touch it, as the Links test shows, so both masks are
    // set to 1 and the viscosity alone decides each link.
    s.faces.mx.fill(1.0f);
    s.faces.my.fill(1.0f);
    return s;
}

// The two rows next to each wall, 1, 2, ny-1 and ny, carry no viscosity; with ny = 9 that leaves
// rows 3 to 7.
bool viscous_row(const ModelState &s, int j)
{
    return j >= 3 && j <= s.grid.ny - 2;
}

// The eddy viscosity of every cell, row by row, as the links take it.
Field cell_viscosity(const ModelState &s)
{
    Field visc;
    visc.allocate(s.grid.nx, s.grid.ny);
    for (int j = 0; j <= s.grid.ny + 1; ++j)
        cell_viscosity_row(s.grid, s.flow, j, visc.row(j));
    return visc;
}

// The eddy viscosity of the corners, rows 1..ny-1, from that of the cells.
Field corner_viscosity(const ModelState &s, const Field &visc)
{
    Field viscc;
    viscc.allocate(s.grid.nx, s.grid.ny);
    // Corner row j lies between cell rows j and j + 1, so the last one computed is ny - 1; row ny
    // keeps what allocate left there.
    for (int j = 1; j <= s.grid.ny - 1; ++j)
        corner_viscosity_row(s.grid, visc.row(j), visc.row(j + 1), viscc.row(j));
    return viscc;
}

// A constant velocity has no gradient, so cells, corners and links must be exactly zero; the
// nonzero u and v show that speed alone adds nothing.
TEST(EddyViscosity, UniformFlowHasNone)
{
    ModelState s = viscous_basin(7, 9);
    s.flow.u.fill(1.3f);
    s.flow.v.fill(-0.7f);
    eddy_viscosity(s.grid, s.flow, s.faces, s.eddy, s.x, s.y);
    const Field visc = cell_viscosity(s), viscc = corner_viscosity(s, visc);
    for_each_cell(s, [&](int i, int j) {
        for (const Field *f : std::initializer_list<const Field *>{&visc, &viscc, &s.x.nu_along, &s.x.nu_across,
                                                                   &s.y.nu_along, &s.y.nu_across})
            EXPECT_EQ((*f)(i, j), 0.0f) << i << "," << j;
    });
}

struct ShearCase {
    const char *name;
    float a;    // shear rate [1/s]
    bool du_dy; // u = a y, else v = a x
};

class Shear : public ::testing::TestWithParam<ShearCase> {};

// Each case gives one velocity component a linear profile, so the shear is a everywhere. For a =
// 0.05 and D = 2 the expected value is 0.4 * 0.05 * 4 = 0.08.
TEST_P(Shear, ViscosityIsPointFourShearTimesDepthSquared)
{
    const ShearCase c = GetParam();
    ModelState s = viscous_basin(7, 9);
    // depth varying across the columns, so the edge columns show whose depth they carry
    for_each_cell(s, [&](int i, int j) { s.flow.D(i, j) = 1.0f + 0.5f * static_cast<float>(i); });
    for_each_place(s, [&](int i, int j) {
        if (c.du_dy)
            s.flow.u(i, j) = c.a * (static_cast<float>(j) - 0.5f) * s.grid.dy;
        else
            s.flow.v(i, j) = c.a * (static_cast<float>(i) - 0.5f) * s.grid.dx;
    });
    const Field visc = cell_viscosity(s);

    for_each_cell(s, [&](int i, int j) {
        // Columns 1 and nx take the depth of the column beside them. Column 1 uses D = 2 from
        // column 2, not its own 1.5, so a = 0.05 gives 0.08 rather than 0.045.
        const int inner = i == 1 ? 2 : (i == s.grid.nx ? s.grid.nx - 1 : i);
        const double d = s.flow.D(inner, j);
        const double expected = viscous_row(s, j) ? 0.4 * std::fabs(static_cast<double>(c.a)) * d * d : 0.0;
        // The tolerance is purely relative, so in rows without viscosity it shrinks to zero and
        // the value must be exactly 0.
        EXPECT_NEAR(visc(i, j), expected, 1e-5 * expected) << i << "," << j;
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, Shear,
                         ::testing::Values(ShearCase{"DuDy", 0.05f, true}, ShearCase{"DuDyNegative", -0.2f, true},
                                           ShearCase{"DvDx", 0.03f, false}),
                         [](const ::testing::TestParamInfo<ShearCase> &p) { return std::string(p.param.name); });

class NarrowGrid : public ::testing::TestWithParam<int> {};

TEST_P(NarrowGrid, NoViscosityWithoutRowsAwayFromTheWalls)
{
    ModelState s = viscous_basin(6, GetParam());
    // Both components are sheared, so the zeros expected below come from the lack of viscous rows
    // and not from a flow without gradients.
    for_each_place(s, [&](int i, int j) {
        s.flow.u(i, j) = 0.1f * static_cast<float>(j);
        s.flow.v(i, j) = 0.1f * static_cast<float>(i);
    });
    eddy_viscosity(s.grid, s.flow, s.faces, s.eddy, s.x, s.y);
    const Field visc = cell_viscosity(s), viscc = corner_viscosity(s, visc);
    for_each_cell(s, [&](int i, int j) {
        for (const Field *f : std::initializer_list<const Field *>{&visc, &viscc, &s.x.nu_along, &s.x.nu_across,
                                                                   &s.y.nu_along, &s.y.nu_across})
            EXPECT_EQ((*f)(i, j), 0.0f) << i << "," << j;
    });
}

// 4 is the largest ny for which the range 3..ny-2 is empty; ny = 5 would already have row 3.
INSTANTIATE_TEST_SUITE_P(Rows, NarrowGrid, ::testing::Values(3, 4));

// A known viscosity field for the corner means and the links.
ModelState with_shear(int nx, int ny)
{
    ModelState s = viscous_basin(nx, ny);
    // Away from the edge columns, the weight 2 on j gives the four cells around a corner depths
    // that differ by 0, 0.25, 0.5 and 0.75, so a mean that takes a wrong cell shows up.
    for_each_cell(s, [&](int i, int j) { s.flow.D(i, j) = 1.0f + 0.25f * static_cast<float>(i + 2 * j); });
    for_each_place(s, [&](int i, int j) { s.flow.u(i, j) = 0.02f * static_cast<float>(j) * s.grid.dy; });
    return s;
}

TEST(EddyViscosity, CornersAverageTheirFourCells)
{
    ModelState s = with_shear(7, 9);
    const Field visc = cell_viscosity(s), viscc = corner_viscosity(s, visc);
    for (int j = 1; j <= s.grid.ny - 1; ++j) {
        for (int i = 1; i <= s.grid.nx - 1; ++i) {
            const double mean = 0.25 * (static_cast<double>(visc(i, j)) + static_cast<double>(visc(i + 1, j)) +
                                        static_cast<double>(visc(i, j + 1)) + static_cast<double>(visc(i + 1, j + 1)));
            // The absolute part is for corner row 1, where cell rows 1 and 2 are both without
            // viscosity and the mean is 0.
            EXPECT_NEAR(viscc(i, j), mean, 1e-6 * mean + 1e-12) << i << "," << j;
        }
        EXPECT_EQ(viscc(s.grid.nx, j), 0.0f) << j;
    }
    // A field of zeros would pass the comparisons above; this corner lies between the viscous rows
    // 3 and 4.
    EXPECT_GT(viscc(3, 3), 0.0f);
}

// On one thread and on several, whose shares of the rows each begin with
// work rows of their own: the same links, bit for bit.
class Links : public ::testing::TestWithParam<int> {};

TEST_P(Links, JoinOnlyWetFaces)
{
    ModelState s = with_shear(7, 9);
    // The square makes dv/dx change from column to column, so links taken from a neighbouring
    // column differ in shear as well as in depth.
    for_each_place(s, [&](int i, int j) { s.flow.v(i, j) = 0.01f * static_cast<float>(i * i + j); });
    s.faces.mx(4, 5) = 0.0f;
    s.faces.my(4, 5) = 0.0f;
    {
        const TeamOf team(GetParam());
        eddy_viscosity(s.grid, s.flow, s.faces, s.eddy, s.x, s.y);
    }
    const Field visc = cell_viscosity(s), viscc = corner_viscosity(s, visc);
    const float rdx2 = s.grid.rdx2, rdy2 = s.grid.rdy2;
    for (int j = 2; j <= s.grid.ny; ++j) {
        for (int i = 2; i <= s.grid.nx; ++i) {
            SCOPED_TRACE(::testing::Message() << "face " << i << "," << j);
            // the links touching the dry face: (3,5)-(4,5), (4,5)-(5,5), (4,4)-(4,5), (4,5)-(4,6)
            const bool vxx_cut = j == 5 && (i == 4 || i == 5);
            const bool vxy_cut = i == 4 && (j == 5 || j == 6);
            const bool vyy_cut = i == 4 && (j == 5 || j == 6);
            const bool vyx_cut = j == 5 && (i == 4 || i == 5);
            // the row of corners along the northern edge repeats the one below it
            const int jc = std::min(j, s.grid.ny - 1);
            // Face i of x is the west side of cell i, so faces i-1 and i enclose cell i-1. Face j
            // of y is the north side of cell j, so faces j-1 and j enclose cell j, hence the
            // different index two lines down.
            EXPECT_EQ(s.x.nu_along(i, j), vxx_cut ? 0.0f : visc(i - 1, j) * rdx2);
            EXPECT_EQ(s.x.nu_across(i, j), vxy_cut ? 0.0f : viscc(i - 1, j - 1) * rdy2);
            EXPECT_EQ(s.y.nu_along(i, j), vyy_cut ? 0.0f : visc(i, j) * rdy2);
            EXPECT_EQ(s.y.nu_across(i, j), vyx_cut ? 0.0f : viscc(i - 1, jc) * rdx2);
        }
    }
    // Neither link at (4,4) touches the dry face, and both draw on viscous rows, so they must be
    // positive.
    EXPECT_GT(s.x.nu_along(4, 4), 0.0f);
    EXPECT_GT(s.x.nu_across(4, 4), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Threads, Links, ::testing::Values(1, 3));

} // namespace
} // namespace vq::testing
