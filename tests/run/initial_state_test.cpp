#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "run/initial_state.hpp"
#include "support/still_water.hpp"

namespace vq::testing {
namespace {

TEST(InitialState, FlatSeaBedIsStillWaterFullyFlooded)
{
    ModelState s = make_flat_basin(6, 8, 20.0f, 5.0f);
    build_initial_state(s);

    for_each_cell(s, [&](int i, int j) {
        SCOPED_TRACE(::testing::Message() << "cell " << i << "," << j);
        EXPECT_EQ(s.bed.zbx(i, j), -5.0f);
        EXPECT_EQ(s.bed.zby(i, j), -5.0f);
        EXPECT_EQ(s.bed.zbc(i, j), -5.0f);
        EXPECT_EQ(s.bed.zb(i, j), -5.0f);
        EXPECT_EQ(s.flow.eta(i, j), 0.0f);
        EXPECT_EQ(s.flow.etao(i, j), 0.0f);
        EXPECT_EQ(s.flow.D(i, j), 5.0f);
        if (i >= 2 && j >= 2) {
            EXPECT_EQ(s.fronts.fre(i, j), 1.0f);
            EXPECT_EQ(s.fronts.frw(i, j), 1.0f);
            EXPECT_EQ(s.fronts.frs(i, j), 1.0f);
            EXPECT_EQ(s.fronts.frn(i, j), 1.0f);
        }
    });
    for (int j = 2; j <= s.grid.ny; ++j)
        EXPECT_EQ(s.faces.hx(1, j), 5.0f) << "j=" << j;

    EXPECT_NEAR(s.clock.dtini, 1.4278f, 1e-4f);
    EXPECT_FLOAT_EQ(s.clock.dtini, 10.0f / std::sqrt(9.81f * 5.0f));
    EXPECT_EQ(s.clock.dtmin, 0.01f);
    // The per-step terms run at the end replace the estimate by the Courant
    // limit of the still basin, 0.45 dx / sqrt(g h).
    EXPECT_FLOAT_EQ(s.clock.dt, 9.0f / std::sqrt(9.81f * 5.0f));
    EXPECT_FLOAT_EQ(s.clock.dtdx, s.clock.dt / 20.0f);
}

struct FirstStepCase {
    float dx;
    float depth; // uniform input depth
    float hmax;  // the depth the estimate is based on (never below 1 m)
    float dtmin;
};

class InitialFirstStep : public ::testing::TestWithParam<FirstStepCase> {};

TEST_P(InitialFirstStep, HalfCellAtTheDeepestCelerity)
{
    const FirstStepCase c = GetParam();
    ModelState s = make_flat_basin(5, 6, c.dx, c.depth);
    build_initial_state(s);
    EXPECT_FLOAT_EQ(s.clock.dtini, 0.5f * c.dx / std::sqrt(9.81f * c.hmax));
    EXPECT_FLOAT_EQ(s.clock.dtmin, c.dtmin);
}

INSTANTIATE_TEST_SUITE_P(Cases, InitialFirstStep,
                         ::testing::Values(FirstStepCase{20.0f, 5.0f, 5.0f, 0.01f},
                                           // a fine grid: the floor is a hundredth of the estimate
                                           FirstStepCase{1.0f, 5.0f, 5.0f, 0.5f / std::sqrt(9.81f * 5.0f) / 100.0f},
                                           // shallow water: the estimate uses at least 1 m
                                           FirstStepCase{20.0f, 0.5f, 1.0f, 0.01f}));

TEST(InitialState, LandEverywhereIsDryAndClosed)
{
    // Beds from 0 (exactly at the still-water level) up to 1.5 m.
    ModelState s = make_basin(6, 7, 10.0f, [](int i, int j) { return 0.5f * static_cast<float>((i + j) % 4); });
    build_initial_state(s);

    for_each_cell(s, [&](int i, int j) {
        SCOPED_TRACE(::testing::Message() << "cell " << i << "," << j);
        EXPECT_EQ(s.flow.eta(i, j), s.bed.zb(i, j));
        EXPECT_EQ(s.flow.etao(i, j), s.bed.zb(i, j));
        // dry: the per-step terms floor the zero depth
        EXPECT_EQ(s.flow.D(i, j), s.constants.dmin);
        if (i >= 2 && j >= 2) {
            EXPECT_EQ(s.fronts.fre(i, j), 0.0f);
            EXPECT_EQ(s.fronts.frw(i, j), 0.0f);
            EXPECT_EQ(s.fronts.frs(i, j), 0.0f);
            EXPECT_EQ(s.fronts.frn(i, j), 0.0f);
            EXPECT_EQ(s.faces.mx(i, j), 0.0f);
            EXPECT_EQ(s.faces.my(i, j), 0.0f);
        }
    });
    for (int j = 2; j <= s.grid.ny; ++j)
        EXPECT_EQ(s.faces.hx(1, j), s.constants.hmin) << "j=" << j;
    EXPECT_FLOAT_EQ(s.clock.dtini, 5.0f / std::sqrt(9.81f));
}

TEST(InitialState, DeepCellLowersItsCornersAndItsNeighbours)
{
    ModelState s = make_basin(6, 6, 10.0f, [](int i, int j) { return (i == 3 && j == 3) ? -9.0f : -1.0f; });
    build_initial_state(s);

    // The four corners of the deep cell are the means (-1 -1 -1 -9)/4.
    EXPECT_EQ(s.bed.zbc(2, 2), -3.0f);
    EXPECT_EQ(s.bed.zbc(3, 3), -3.0f);
    for_each_cell(s, [&](int i, int j) {
        SCOPED_TRACE(::testing::Message() << "cell " << i << "," << j);
        const bool touches_deep_corner = i >= 2 && i <= 4 && j >= 2 && j <= 4;
        EXPECT_EQ(s.bed.zb(i, j), touches_deep_corner ? -3.0f : -1.0f);
        EXPECT_EQ(s.flow.D(i, j), touches_deep_corner ? 3.0f : 1.0f);
        EXPECT_EQ(s.flow.eta(i, j), 0.0f);
    });
    // The first estimate rests on the input depth of 9 m, not on the 3 m of
    // the hydrodynamic bed.
    EXPECT_FLOAT_EQ(s.clock.dtini, 5.0f / std::sqrt(9.81f * 9.0f));
}

TEST(InitialState, InflowFaceDepthUsesTheHydrodynamicBed)
{
    // Column 1 is 3 m deep, the rest 1 m: the corners between columns 1 and 2
    // lie at -2, so cell 2 is 2 m deep and the inflow face 2.5 m. In the last
    // row the corner takes the bed of its own cell (-3), so cell (2, ny) is
    // 3 m deep.
    ModelState s = make_basin(5, 6, 10.0f, [](int i, int) { return i == 1 ? -3.0f : -1.0f; });
    build_initial_state(s);
    for (int j = 2; j <= s.grid.ny - 1; ++j)
        EXPECT_EQ(s.faces.hx(1, j), 2.5f) << "j=" << j;
    EXPECT_EQ(s.faces.hx(1, s.grid.ny), 3.0f);
    EXPECT_EQ(s.faces.hx(1, 1), 0.0f);
}

struct CornerCase {
    const char *name;
    int i, j; // the one input bed that differs from -2 m
    float bed;
    float front; // expected fractions of cell (5,3)
};

class InitialFrontCorner : public ::testing::TestWithParam<CornerCase> {};

TEST_P(InitialFrontCorner, SurfaceMustStandStrictlyAboveEveryCorner)
{
    // Cell (5,3) lies in the last column, which the wet/dry routine does not
    // advance, so its fractions are the initial ones. Its corners are
    // zbc(4,2), zbc(5,2) = dep(5,2), zbc(4,3) and zbc(5,3) = dep(5,3); one bed
    // of the table puts one of them exactly at the still-water level (the
    // corner means of (6 - 2 - 2 - 2) / 4 are exactly 0), or just below it.
    const CornerCase c = GetParam();
    ModelState s = make_basin(5, 6, 10.0f, [&](int i, int j) { return (i == c.i && j == c.j) ? c.bed : -2.0f; });
    build_initial_state(s);
    EXPECT_EQ(s.flow.etao(5, 3), 0.0f);
    EXPECT_EQ(s.fronts.fre(5, 3), c.front);
    EXPECT_EQ(s.fronts.frw(5, 3), c.front);
    EXPECT_EQ(s.fronts.frs(5, 3), c.front);
    EXPECT_EQ(s.fronts.frn(5, 3), c.front);
}

INSTANTIATE_TEST_SUITE_P(Cases, InitialFrontCorner,
                         ::testing::Values(CornerCase{"NorthEastLevel", 5, 3, 0.0f, 0.0f},
                                           CornerCase{"NorthEastJustBelow", 5, 3, -0.001f, 1.0f},
                                           CornerCase{"NorthEastAbove", 5, 3, 0.5f, 0.0f},
                                           CornerCase{"SouthEastLevel", 5, 2, 0.0f, 0.0f},
                                           CornerCase{"NorthWestLevel", 4, 4, 6.0f, 0.0f},
                                           CornerCase{"NorthWestJustBelow", 4, 4, 5.99f, 1.0f},
                                           CornerCase{"SouthWestLevel", 4, 2, 6.0f, 0.0f},
                                           CornerCase{"SouthWestJustBelow", 4, 2, 5.99f, 1.0f}),
                         [](const ::testing::TestParamInfo<CornerCase> &p) { return std::string(p.param.name); });

TEST(InitialState, StartsWithoutFlowAndWithoutViscosity)
{
    ModelState s = make_flat_basin(6, 7, 10.0f, 4.0f);
    build_initial_state(s);
    for_each_place(s, [&](int i, int j) {
        for (const Field *f : {&s.flow.qx, &s.flow.qy, &s.flow.qxo, &s.flow.qyo, &s.flow.u, &s.flow.v, &s.flow.uo,
                               &s.flow.vo, &s.faces.ufy, &s.faces.vfx, &s.x.nu_along, &s.x.nu_across, &s.y.nu_along,
                               &s.y.nu_across, &s.x.rhs_old, &s.y.rhs_old})
            EXPECT_EQ((*f)(i, j), 0.0f) << i << "," << j;
    });
}

} // namespace
} // namespace vq::testing
