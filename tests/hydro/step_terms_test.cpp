/*
 * Pins what step_terms leaves in a ModelState: the time step and its ratios, the old surface, the
 * floored depth, the friction, and the masks and depths of the faces. A test builds a small flat
 * basin, changes a few entries, runs the routine and compares the result with a value listed in
 * the case or worked out beside it. Entries a case does not touch keep the basin's values, so a
 * changed result comes from the changed entries alone. The case tables sit on and just beside the
 * thresholds, so moving a limit or turning a strict comparison into an inclusive one fails a named
 * case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "hydro/step_terms.hpp"
#include "support/still_water.hpp"

namespace vq::testing {
namespace {

// ---- time step ----------------------------------------------------------

struct NoFlowCase {
    const char *name;
    float dx, depth, dtmax;
};

class NoFlowTimeStep : public ::testing::TestWithParam<NoFlowCase> {};

TEST_P(NoFlowTimeStep, CourantLimitOfTheDeepestInteriorWater)
{
    const NoFlowCase c = GetParam();
    ModelState s = make_flat_basin(7, 8, c.dx, c.depth);
    // Has to be set before build_initial_state, because the step is already computed inside that
    // call and dtmax is one of its limits.
    s.control.dtmax = c.dtmax;
    build_initial_state(s); // runs the per-step terms once

    // The reference takes the smallest of the first estimate, 10 s, the Courant limit and dtmax,
    // and only then applies dtmin, so the lower bound wins even over dtmax. The depth is floored
    // at 1 in the first estimate but at 0.4 in the Courant limit, which is why a different one of
    // the two binds in shallow water.
    const double g = 9.81;
    const double dx = c.dx;
    const double depth = c.depth;
    const double dtini = 0.5 * dx / std::sqrt(g * std::max(depth, 1.0));
    const double dtmin = std::min(dtini / 100.0, 0.01);
    const double courant = 0.45 * dx / std::sqrt(g * std::max(depth, 0.4));
    const double dt = std::max(std::min({dtini, 10.0, courant, static_cast<double>(c.dtmax)}), dtmin);
    // The reference is in double and the step in float, so they agree only to a relative 2e-6,
    // about seventeen float epsilons.
    EXPECT_NEAR(s.clock.dt, dt, 2e-6 * dt);

    // the ratios the other routines use belong to the new step
    EXPECT_EQ(s.clock.dtdx, s.clock.dt / s.grid.dx);
    EXPECT_EQ(s.clock.dtdy, s.clock.dt / s.grid.dy);
    EXPECT_EQ(s.clock.dt2dx, s.clock.dt / (2.0f * s.grid.dx));
    EXPECT_EQ(s.clock.dt2dy, s.clock.dt / (2.0f * s.grid.dy));

    // nothing changed: a second call finds the same step
    const float first = s.clock.dt;
    step_terms(s.grid, s.constants, s.scheme, s.control, s.fronts, s.clock, s.bed, s.flow, s.faces);
    EXPECT_EQ(s.clock.dt, first);
}

// Each case makes another limit bind. With dx 20 and depth 5 the first estimate is 1.428 s and the
// Courant limit 1.285 s, so the latter holds until dtmax 0.5 undercuts it; dtmax 0.001 is raised
// to dtmin, 0.01. At depth 0.1 the first estimate, 3.19 s, is below the Courant limit of 4.54 s.
// With dx 1000 both are above 60 s and the ceiling of 10 s decides.
INSTANTIATE_TEST_SUITE_P(Cases, NoFlowTimeStep,
                         ::testing::Values(NoFlowCase{"Courant", 20.0f, 5.0f, 100.0f},
                                           NoFlowCase{"UpperBound", 20.0f, 5.0f, 0.5f},
                                           NoFlowCase{"LowerBound", 20.0f, 5.0f, 0.001f},
                                           NoFlowCase{"ShallowUsesFirstEstimate", 20.0f, 0.1f, 100.0f},
                                           NoFlowCase{"TenSecondCeiling", 1000.0f, 5.0f, 100.0f}),
                         [](const ::testing::TestParamInfo<NoFlowCase> &p) { return std::string(p.param.name); });

struct DeepSpot {
    int i, j;
    // True for cells in columns 2..nx-1 and rows 3..ny-1, the range over which the limit is taken.
    bool counts;
};

class CourantRange : public ::testing::TestWithParam<DeepSpot> {};

TEST_P(CourantRange, OnlyCellsAwayFromTheEdgesLimitTheStep)
{
    const DeepSpot c = GetParam();
    ModelState s = make_still_flat_basin(7, 8, 20.0f, 5.0f);
    const float still = s.clock.dt;
    s.flow.D(c.i, c.j) = 50.0f;
    step_terms(s.grid, s.constants, s.scheme, s.control, s.fronts, s.clock, s.bed, s.flow, s.faces);
    // A counted cell of depth 50 cuts the step from 1.285 s to about 0.406 s, the 9 being 0.45 *
    // dx. A cell outside the range must leave the step equal to the bit.
    if (c.counts)
        EXPECT_FLOAT_EQ(s.clock.dt, 9.0f / std::sqrt(9.81f * 50.0f));
    else
        EXPECT_EQ(s.clock.dt, still);
}

// On this 7 by 8 grid the range is columns 2..6 and rows 3..7. The two counting cells are its
// opposite corners, and columns 1 and 7 and rows 2 and 8 lie directly outside its four sides.
INSTANTIATE_TEST_SUITE_P(Cases, CourantRange,
                         ::testing::Values(DeepSpot{1, 4, false}, DeepSpot{7, 4, false}, DeepSpot{4, 1, false},
                                           DeepSpot{4, 2, false}, DeepSpot{4, 8, false}, DeepSpot{2, 3, true},
                                           DeepSpot{6, 7, true}));

struct FlowCase {
    const char *name;
    float qx_all, qy_all;     // uniform old fluxes
    int qx_face_i, qx_face_j; // one more x face carrying 10 m2/s (0: none)
    int qy_face_i, qy_face_j; // one more y face carrying 10 m2/s (0: none)
    // A cell takes the mean of its two opposite faces in each direction, then the magnitude: a
    // single face of 10 gives 5, and uniform fluxes of 3 and 4 also give 5.
    double speed;             // expected largest cell-centre flux magnitude
};

class FlowTimeStep : public ::testing::TestWithParam<FlowCase> {};

TEST_P(FlowTimeStep, OldFlowAddsToTheWaveSpeed)
{
    const FlowCase c = GetParam();
    ModelState s = make_still_flat_basin(7, 8, 20.0f, 5.0f);
    s.flow.qxo.fill(c.qx_all);
    s.flow.qyo.fill(c.qy_all);
    if (c.qx_face_i > 0) s.flow.qxo(c.qx_face_i, c.qx_face_j) = 10.0f;
    if (c.qy_face_i > 0) s.flow.qyo(c.qy_face_i, c.qy_face_j) = 10.0f;
    step_terms(s.grid, s.constants, s.scheme, s.control, s.fronts, s.clock, s.bed, s.flow, s.faces);
    const double h = 5.0;
    // Dividing the flux magnitude by the depth gives the flow velocity, which adds to the wave
    // speed: for a magnitude of 5 the step is 9 / (7.004 + 1) = 1.124 s instead of 1.285 s.
    const double dt = 0.45 * 20.0 / (std::sqrt(9.81 * h) + c.speed / h);
    EXPECT_NEAR(s.clock.dt, dt, 2e-6 * dt);
}

INSTANTIATE_TEST_SUITE_P(Cases, FlowTimeStep,
                         ::testing::Values(FlowCase{"UniformX", 3.0f, 0.0f, 0, 0, 0, 0, 3.0},
                                           FlowCase{"UniformXY", 3.0f, 4.0f, 0, 0, 0, 0, 5.0},
                                           // the west face of cell nx is the east face of the last interior column
                                           FlowCase{"EastFaceOfLastInteriorColumn", 0.0f, 0.0f, 7, 4, 0, 0, 5.0},
                                           // y face 2 is the south face of row 3, the first row of the limit
                                           FlowCase{"SouthFaceOfRowThree", 0.0f, 0.0f, 0, 0, 3, 2, 5.0},
                                           // the north face of row ny lies outside every limiting cell
                                           FlowCase{"NorthFaceOfLastRow", 0.0f, 0.0f, 0, 0, 3, 8, 0.0}),
                         [](const ::testing::TestParamInfo<FlowCase> &p) { return std::string(p.param.name); });

// ---- old surface and friction ---------------------------------------------

class DryCell : public ::testing::TestWithParam<float> {};

TEST_P(DryCell, OldSurfaceOnTheBedAndDepthFloored)
{
    const float d = GetParam();
    ModelState s = make_still_flat_basin(6, 6, 10.0f, 2.0f);
    // A bed away from the rest of the basin shows which value the old surface takes. In a dry cell
    // it is the bed itself, 0.75, not the bed plus the depth floor.
    s.bed.zb(3, 4) = 0.75f;
    s.flow.D(3, 4) = d;
    step_terms(s.grid, s.constants, s.scheme, s.control, s.fronts, s.clock, s.bed, s.flow, s.faces);
    // The threshold is inclusive: a depth of exactly 1e-5 is dry, 2e-5 is wet and keeps its depth.
    const bool dry = d <= 1e-5f;
    EXPECT_EQ(s.flow.etao(3, 4), dry ? 0.75f : d + 0.75f);
    EXPECT_EQ(s.flow.D(3, 4), dry ? s.constants.dmin : d);
}

INSTANTIATE_TEST_SUITE_P(Depths, DryCell, ::testing::Values(0.0f, 0.5e-5f, 1e-5f, 2e-5f, 0.3f));

struct FrictionCase {
    const char *name;
    // occ is a percentage that must stay below 100, since 100 - occ is a divisor; rgh is added
    // under the root, so it is the square of a Manning coefficient.
    float dep, D, occ, rgh;
};

class Friction : public ::testing::TestWithParam<FrictionCase> {};

TEST_P(Friction, CompositeManningOnLandFixedAtSea)
{
    const FrictionCase c = GetParam();
    ModelState s = make_still_flat_basin(5, 5, 10.0f, 2.0f);
    s.bed.dep(2, 3) = c.dep;
    s.flow.D(2, 3) = c.D;
    s.bed.occ(2, 3) = c.occ;
    s.bed.rgh(2, 3) = c.rgh;
    step_terms(s.grid, s.constants, s.scheme, s.control, s.fronts, s.clock, s.bed, s.flow, s.faces);

    const double d = static_cast<double>(std::max(c.D, 1e-5f));
    const double occ = c.occ;
    const double rgh = c.rgh;
    // The building term grows with depth and is added to rgh before the root; the floor of 0.01
    // applies to n, not to its square. For depth 0.001, occ 0 and rgh 0.0004, n is 0.02 and the
    // friction 9.81 * 0.0004 / 0.1 = 0.03924.
    const double n = std::max(std::sqrt(std::pow(d, 4.0 / 3.0) * 0.02 * occ / (100.0 - occ) + rgh), 0.01);
    const double fric = c.dep >= 0.0f ? std::min(9.81 * n * n / std::cbrt(d), 0.1) : 0.01;
    EXPECT_NEAR(s.bed.fric(2, 3), fric, 1e-5 * fric);
}

INSTANTIATE_TEST_SUITE_P(Cases, Friction,
                         ::testing::Values(FrictionCase{"SeaPlainManning", -1.0f, 5.0f, 0.0f, 0.0004f},
                                           FrictionCase{"SeaIgnoresRoughness", -1.0f, 5.0f, 0.0f, 1.0f},
                                           FrictionCase{"BedAtZeroIsLand", 0.0f, 0.001f, 0.0f, 0.0004f},
                                           FrictionCase{"ManningFloor", 2.0f, 1.0f, 0.0f, 0.0f},
                                           FrictionCase{"FrictionCap", 2.0f, 0.5f, 0.0f, 0.01f},
                                           FrictionCase{"Buildings", 2.0f, 8.0f, 50.0f, 0.0f},
                                           FrictionCase{"DenseBuildings", 2.0f, 0.2f, 99.0f, 0.0004f},
                                           FrictionCase{"DryLandUsesTheDepthFloor", 2.0f, 0.0f, 0.0f, 0.0f}),
                         [](const ::testing::TestParamInfo<FrictionCase> &p) { return std::string(p.param.name); });

// ---- wet masks and face depths --------------------------------------------

// The two cells on either side of face (4, 4): cells (3,4)/(4,4) for the x
// face, (4,4)/(4,5) for the y face. "lo" is the west / south cell.
struct FacePair {
    bool x;
    int ilo, jlo, ihi, jhi;
};
constexpr FacePair x_face{true, 3, 4, 4, 4};
constexpr FacePair y_face{false, 4, 4, 4, 5};

struct MaskCase {
    const char *name;
    float d_lo, d_hi, eta_lo, eta_hi, bed;
    float front_lo, front_hi; // front from the far side of each cell
    float mask;
};

class WetMask : public ::testing::TestWithParam<MaskCase> {};

// Between two wet cells one front of at least 0.999 is enough to open the face. If a side is dry,
// the surface on the other side must stand strictly above the bed of the face.
TEST_P(WetMask, FaceOpenOnlyWhenWaterCanCrossIt)
{
    const MaskCase c = GetParam();
    for (const FacePair &f : {x_face, y_face}) {
        SCOPED_TRACE(f.x ? "x face" : "y face");
        ModelState s = make_still_flat_basin(7, 8, 10.0f, 5.0f);
        s.flow.D(f.ilo, f.jlo) = c.d_lo;
        s.flow.D(f.ihi, f.jhi) = c.d_hi;
        // The mask reads eta, not the depth plus bed: in LowDryHighSurfaceAbove the wet cell has
        // depth 1 over a bed at -5, yet its eta of 0.6 opens a face at 0.5.
        s.flow.eta(f.ilo, f.jlo) = c.eta_lo;
        s.flow.eta(f.ihi, f.jhi) = c.eta_hi;
        if (f.x) {
            s.bed.zbx(4, 4) = c.bed;
            s.fronts.frw(f.ilo, f.jlo) = c.front_lo;
            s.fronts.fre(f.ihi, f.jhi) = c.front_hi;
        } else {
            s.bed.zby(4, 4) = c.bed;
            s.fronts.frs(f.ilo, f.jlo) = c.front_lo;
            s.fronts.frn(f.ihi, f.jhi) = c.front_hi;
        }
        step_terms(s.grid, s.constants, s.scheme, s.control, s.fronts, s.clock, s.bed, s.flow, s.faces);
        EXPECT_EQ(f.x ? s.faces.mx(4, 4) : s.faces.my(4, 4), c.mask);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WetMask,
    ::testing::Values(MaskCase{"WetFrontsThrough", 5.0f, 5.0f, 0.0f, 0.0f, -5.0f, 1.0f, 1.0f, 1.0f},
                      MaskCase{"WetFrontsShort", 5.0f, 5.0f, 0.0f, 0.0f, -5.0f, 0.5f, 0.998f, 0.0f},
                      MaskCase{"LowFrontAtThreshold", 5.0f, 5.0f, 0.0f, 0.0f, -5.0f, 0.999f, 0.0f, 1.0f},
                      MaskCase{"HighFrontAtThreshold", 5.0f, 5.0f, 0.0f, 0.0f, -5.0f, 0.0f, 0.999f, 1.0f},
                      MaskCase{"LowDryHighSurfaceAtBed", 0.0f, 1.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f, 0.0f},
                      MaskCase{"LowDryHighSurfaceAbove", 0.0f, 1.0f, 0.0f, 0.6f, 0.5f, 1.0f, 1.0f, 1.0f},
                      MaskCase{"HighDryLowSurfaceAtBed", 1.0f, 0.0f, 0.5f, 0.0f, 0.5f, 1.0f, 1.0f, 0.0f},
                      MaskCase{"HighDryLowSurfaceBelow", 1.0f, 0.0f, 0.2f, 0.0f, 0.5f, 1.0f, 1.0f, 0.0f},
                      MaskCase{"DepthAtFloorIsDry", 1e-5f, 1.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f, 0.0f},
                      // the dry test applies only when a side is dry
                      MaskCase{"WetBothBelowBed", 1.0f, 1.0f, -1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 1.0f}),
    [](const ::testing::TestParamInfo<MaskCase> &p) { return std::string(p.param.name); });

struct DepthCase {
    const char *name;
    float d_lo, d_hi, bed; // bed of the cells at -5, so the old surface is D - 5
    float depth;
};

class FaceDepth : public ::testing::TestWithParam<DepthCase> {};

// The mean depth, at least 0.4, counts only where the higher old surface is strictly above the bed
// of the face; otherwise the depth is 0.4.
TEST_P(FaceDepth, MeanDepthWhereTheOldSurfaceOvertopsTheFace)
{
    const DepthCase c = GetParam();
    for (const FacePair &f : {x_face, y_face}) {
        SCOPED_TRACE(f.x ? "x face" : "y face");
        ModelState s = make_still_flat_basin(7, 8, 10.0f, 5.0f);
        s.flow.D(f.ilo, f.jlo) = c.d_lo;
        s.flow.D(f.ihi, f.jhi) = c.d_hi;
        (f.x ? s.bed.zbx : s.bed.zby)(4, 4) = c.bed;
        step_terms(s.grid, s.constants, s.scheme, s.control, s.fronts, s.clock, s.bed, s.flow, s.faces);
        EXPECT_FLOAT_EQ(f.x ? s.faces.hx(4, 4) : s.faces.hy(4, 4), c.depth);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaceDepth,
    ::testing::Values(DepthCase{"Wet", 5.0f, 5.0f, -5.0f, 5.0f}, DepthCase{"OneSideOvertops", 5.0f, 0.2f, -4.9f, 2.6f},
                      DepthCase{"ShallowFloored", 0.3f, 0.2f, -4.9f, 0.4f},
                      DepthCase{"SurfacesLevelWithBed", 5.0f, 5.0f, 0.0f, 0.4f},
                      DepthCase{"SurfacesBelowBed", 5.0f, 5.0f, 1.0f, 0.4f},
                      DepthCase{"DrySideCountsWithItsFloor", 0.0f, 6.0f, 0.5f, 0.5f * (1e-5f + 6.0f)}),
    [](const ::testing::TestParamInfo<DepthCase> &p) { return std::string(p.param.name); });

TEST(StepTerms, InflowColumnFacesKeepTheirValues)
{
    ModelState s = make_still_flat_basin(6, 7, 10.0f, 5.0f);
    // 123 is a marker that no mean of these depths can give, so finding it again shows that the x
    // faces of column 1 were not written.
    for (int j = 2; j <= s.grid.ny; ++j)
        s.faces.hx(1, j) = 123.0f;
    step_terms(s.grid, s.constants, s.scheme, s.control, s.fronts, s.clock, s.bed, s.flow, s.faces);
    for (int j = 2; j <= s.grid.ny; ++j) {
        EXPECT_EQ(s.faces.hx(1, j), 123.0f) << j;
        EXPECT_EQ(s.faces.mx(1, j), 0.0f) << j;
        EXPECT_EQ(s.faces.my(1, j), 0.0f) << j;
    }
    // y faces of column 1 do get their depth; the northern wall face averages
    // with the edge copy of D beyond the last row, which the continuity
    // routine has not yet written before the first step
    for (int j = 2; j <= s.grid.ny - 1; ++j)
        EXPECT_EQ(s.faces.hy(1, j), 5.0f) << j;
    // The mean of 5 in the last row and 0 beyond it, which is still above the floor of 0.4.
    EXPECT_EQ(s.faces.hy(1, s.grid.ny), 2.5f);
}

} // namespace
} // namespace vq::testing
