#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "hydro/total_depth_and_fronts.hpp"
#include "support/still_water.hpp"

namespace vq::testing {
namespace {

// A 6 x 6 grid, bed 1 m below a still surface at 0 everywhere (cell, face and
// corner beds), no old flow, every front half way across its cell. The
// cell under study is (3, 3).
ModelState front_state()
{
    ModelState s = make_flat_basin(6, 6, 10.0f, 1.0f);
    s.constants.g = 9.81f;
    s.clock.dtdx = 0.01f;
    s.clock.dtdy = 0.01f;
    for (Field *f : {&s.bed.zb, &s.bed.zbc, &s.bed.zbx, &s.bed.zby})
        f->fill(-1.0f);
    for (Field *f : {&s.flow.eta, &s.flow.etao, &s.flow.uo, &s.flow.vo})
        f->fill(0.0f);
    for (Field *f : {&s.fronts.fre, &s.fronts.frw, &s.fronts.frs, &s.fronts.frn})
        f->fill(0.5f);
    return s;
}

// Small deterministic generator for the property test.
struct Lcg {
    std::uint32_t x;
    float next(float lo, float hi)
    {
        x = x * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(x >> 8) / 16777216.0f;
    }
};

TEST(TotalDepth, SurfaceAboveBedOrZero)
{
    ModelState s = front_state();
    Lcg r{7u};
    for_each_cell(s, [&](int i, int j) {
        s.bed.zb(i, j) = r.next(-3.0f, 3.0f);
        s.flow.eta(i, j) = r.next(-3.0f, 3.0f);
    });
    // edge copies of the continuity routine live in the halo
    for_each_place(s, [&](int i, int j) { s.flow.D(i, j) = 7.0f; });

    total_depth_and_fronts(s.grid, s.constants, s.clock, s.bed, s.flow, s.fronts);

    for_each_place(s, [&](int i, int j) {
        const bool cell = i >= 1 && i <= s.grid.nx && j >= 1 && j <= s.grid.ny;
        const float expected = cell ? std::fmax(s.flow.eta(i, j) - s.bed.zb(i, j), 0.0f) : 7.0f;
        EXPECT_EQ(s.flow.D(i, j), expected) << i << "," << j;
    });
}

struct SpeedCase {
    float uo, vo; // uniform old velocities
    float dtdx, dtdy;
};

class FrontSpeed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(FrontSpeed, LongWavePlusFlowTowardsTheCell)
{
    const SpeedCase c = GetParam();
    ModelState s = front_state();
    s.flow.uo.fill(c.uo);
    s.flow.vo.fill(c.vo);
    s.clock.dtdx = c.dtdx;
    s.clock.dtdy = c.dtdy;

    total_depth_and_fronts(s.grid, s.constants, s.clock, s.bed, s.flow, s.fronts);

    // Fronts enter from the east against u and from the north against v; a
    // speed below zero holds the front where it is; a front stops at 1.
    const double cel = std::sqrt(0.5 * 9.81 * 2.0);
    auto expect = [](double speed, double ratio) { return std::fmin(0.5 + std::fmax(speed, 0.0) * ratio, 1.0); };
    const double uo = c.uo, vo = c.vo, rx = c.dtdx, ry = c.dtdy;
    EXPECT_NEAR(s.fronts.fre(3, 3), expect(cel - uo, rx), 1e-6);
    EXPECT_NEAR(s.fronts.frw(3, 3), expect(uo + cel, rx), 1e-6);
    EXPECT_NEAR(s.fronts.frs(3, 3), expect(vo + cel, ry), 1e-6);
    EXPECT_NEAR(s.fronts.frn(3, 3), expect(cel - vo, ry), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrontSpeed,
                         ::testing::Values(SpeedCase{0.0f, 0.0f, 0.01f, 0.01f},
                                           // x and y use their own ratios
                                           SpeedCase{0.0f, 0.0f, 0.01f, 0.03f}, SpeedCase{2.0f, -1.0f, 0.01f, 0.02f},
                                           // strong flows against the east and the south fronts
                                           SpeedCase{20.0f, -20.0f, 0.01f, 0.01f},
                                           // a long step: every front reaches 1 and stops there
                                           SpeedCase{1.0f, 1.0f, 1.0f, 1.0f}));

TEST(Fronts, EachFrontFeelsTheVelocityOnItsOwnFace)
{
    ModelState s = front_state();
    s.flow.uo(4, 3) = 2.0f;  // east face of cell (3,3)
    s.flow.uo(3, 3) = -1.0f; // west face
    s.flow.vo(3, 2) = 1.5f;  // south face
    s.flow.vo(3, 3) = -0.5f; // north face
    total_depth_and_fronts(s.grid, s.constants, s.clock, s.bed, s.flow, s.fronts);
    const double cel = std::sqrt(0.5 * 9.81 * 2.0);
    EXPECT_NEAR(s.fronts.fre(3, 3), 0.5 + (cel - 2.0) * 0.01, 1e-6);
    EXPECT_NEAR(s.fronts.frw(3, 3), 0.5 + (-1.0 + cel) * 0.01, 1e-6);
    EXPECT_NEAR(s.fronts.frs(3, 3), 0.5 + (1.5 + cel) * 0.01, 1e-6);
    EXPECT_NEAR(s.fronts.frn(3, 3), 0.5 + (cel + 0.5) * 0.01, 1e-6);
}

struct CornerWetness {
    const char *name;
    float sw, se, nw, ne;          // corner beds zbc(2,2), zbc(3,2), zbc(2,3), zbc(3,3)
    bool east, west, south, north; // whether that front advances (else it is reset to 0)
};

class FrontCorners : public ::testing::TestWithParam<CornerWetness> {};

TEST_P(FrontCorners, FrontResetWhenItsFaceStandsDry)
{
    const CornerWetness c = GetParam();
    ModelState s = front_state();
    s.bed.zbc(2, 2) = c.sw;
    s.bed.zbc(3, 2) = c.se;
    s.bed.zbc(2, 3) = c.nw;
    s.bed.zbc(3, 3) = c.ne;

    total_depth_and_fronts(s.grid, s.constants, s.clock, s.bed, s.flow, s.fronts);

    auto check = [](float fr, bool advances, const char *which) {
        if (advances) {
            EXPECT_GT(fr, 0.5f) << which;
            EXPECT_LE(fr, 1.0f) << which;
        } else {
            EXPECT_EQ(fr, 0.0f) << which;
        }
    };
    check(s.fronts.fre(3, 3), c.east, "east");
    check(s.fronts.frw(3, 3), c.west, "west");
    check(s.fronts.frs(3, 3), c.south, "south");
    check(s.fronts.frn(3, 3), c.north, "north");
}

constexpr float wet = -1.0f;
constexpr float dry = 1.0f;
constexpr float level = 0.0f; // exactly at the old surface: not below it

INSTANTIATE_TEST_SUITE_P(
    Cases, FrontCorners,
    ::testing::Values(CornerWetness{"AllWet", wet, wet, wet, wet, true, true, true, true},
                      CornerWetness{"AllDry", dry, dry, dry, dry, false, false, false, false},
                      // one submerged end is enough for the east, west and south faces...
                      CornerWetness{"OnlySouthEast", dry, wet, dry, dry, true, false, true, false},
                      CornerWetness{"OnlySouthWest", wet, dry, dry, dry, false, true, true, false},
                      // ...but the north face needs both of its ends below the surface
                      CornerWetness{"OnlyNorthEast", dry, dry, dry, wet, true, false, false, false},
                      CornerWetness{"OnlyNorthWest", dry, dry, wet, dry, false, true, false, false},
                      CornerWetness{"NorthPair", dry, dry, wet, wet, true, true, false, true},
                      CornerWetness{"EastPairNorthEndLevel", wet, wet, level, wet, true, true, true, false},
                      CornerWetness{"AllLevel", level, level, level, level, false, false, false, false}),
    [](const ::testing::TestParamInfo<CornerWetness> &p) { return std::string(p.param.name); });

struct SlopeCase {
    const char *name;
    float bw, be, bs, bn; // face beds zbx(3,3), zbx(4,3), zby(3,2), zby(3,3)
    float fre, frw, frs, frn;
};

class FrontSlope : public ::testing::TestWithParam<SlopeCase> {};

TEST_P(FrontSlope, FrontsLimitedToTheSubmergedPartOfASlopingCell)
{
    const SlopeCase c = GetParam();
    ModelState s = front_state();
    for (Field *f : {&s.fronts.fre, &s.fronts.frw, &s.fronts.frs, &s.fronts.frn})
        f->fill(0.9f);
    s.clock.dtdx = 0.0f; // no advance: the fractions stay 0.9 before the limit
    s.clock.dtdy = 0.0f;
    s.bed.zbx(3, 3) = c.bw;
    s.bed.zbx(4, 3) = c.be;
    s.bed.zby(3, 2) = c.bs;
    s.bed.zby(3, 3) = c.bn;

    total_depth_and_fronts(s.grid, s.constants, s.clock, s.bed, s.flow, s.fronts);

    EXPECT_FLOAT_EQ(s.fronts.fre(3, 3), c.fre);
    EXPECT_FLOAT_EQ(s.fronts.frw(3, 3), c.frw);
    EXPECT_FLOAT_EQ(s.fronts.frs(3, 3), c.frs);
    EXPECT_FLOAT_EQ(s.fronts.frn(3, 3), c.frn);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrontSlope,
    ::testing::Values(SlopeCase{"FlatBelowSurface", -1.0f, -1.0f, -1.0f, -1.0f, 0.9f, 0.9f, 0.9f, 0.9f},
                      // far face above the surface: the front from the east covers (0 + 1.5) / 2
                      SlopeCase{"WestFaceHigh", 0.5f, -1.5f, -1.0f, -1.0f, 0.75f, 0.9f, 0.9f, 0.9f},
                      SlopeCase{"EastFaceHigh", -1.0f, 1.0f, -1.0f, -1.0f, 0.9f, 0.5f, 0.9f, 0.9f},
                      SlopeCase{"NorthFaceHigh", -1.0f, -1.0f, -0.75f, 0.25f, 0.9f, 0.9f, 0.75f, 0.9f},
                      SlopeCase{"SouthFaceHigh", -1.0f, -1.0f, 3.0f, -1.0f, 0.9f, 0.9f, 0.9f, 0.25f},
                      // a shallow slope only limits a fraction that exceeds the covered share
                      SlopeCase{"GentleSlopeKeepsSmallerFraction", 1.0f, -19.0f, -1.0f, -1.0f, 0.9f, 0.9f, 0.9f, 0.9f},
                      // a flat bed above the surface: negative share, none left
                      SlopeCase{"FlatAboveSurface", 0.2f, 0.2f, 0.2f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f},
                      // a nearly level step: the difference of beds is floored at 1 mm
                      SlopeCase{"TinyStep", 0.0005f, -0.0001f, -1.0f, -1.0f, 0.1f, 0.9f, 0.9f, 0.9f}),
    [](const ::testing::TestParamInfo<SlopeCase> &p) { return std::string(p.param.name); });

TEST(Fronts, StayWithinZeroAndOneAndOnlyInteriorCellsMove)
{
    for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        ModelState s = front_state();
        Lcg r{seed};
        for (Field *f : {&s.bed.zbc, &s.bed.zbx, &s.bed.zby, &s.bed.zb})
            for_each_place(s, [&](int i, int j) { (*f)(i, j) = r.next(-2.0f, 1.0f); });
        for (Field *f : {&s.flow.etao, &s.flow.eta})
            for_each_place(s, [&](int i, int j) { (*f)(i, j) = r.next(-1.0f, 1.0f); });
        for (Field *f : {&s.flow.uo, &s.flow.vo})
            for_each_place(s, [&](int i, int j) { (*f)(i, j) = r.next(-8.0f, 8.0f); });
        for (Field *f : {&s.fronts.fre, &s.fronts.frw, &s.fronts.frs, &s.fronts.frn})
            for_each_place(s, [&](int i, int j) { (*f)(i, j) = r.next(0.0f, 1.0f); });
        s.clock.dtdx = 0.3f;
        s.clock.dtdy = 0.3f;
        const ModelState before = s;

        total_depth_and_fronts(s.grid, s.constants, s.clock, s.bed, s.flow, s.fronts);

        for (auto fr : {&Fronts::fre, &Fronts::frw, &Fronts::frs, &Fronts::frn}) {
            for_each_place(s, [&](int i, int j) {
                const float v = (s.fronts.*fr)(i, j);
                const bool interior = i >= 2 && i <= s.grid.nx - 1 && j >= 2 && j <= s.grid.ny - 1;
                if (interior) {
                    EXPECT_GE(v, 0.0f) << i << "," << j;
                    EXPECT_LE(v, 1.0f) << i << "," << j;
                } else {
                    EXPECT_EQ(v, (before.fronts.*fr)(i, j)) << i << "," << j;
                }
            });
        }
    }
}

} // namespace
} // namespace vq::testing
