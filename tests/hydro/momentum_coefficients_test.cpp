#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "hydro/momentum_coefficients.hpp"
#include "support/still_water.hpp"

namespace vq::testing {
namespace {

using TermOf = Field MomentumTerms::*;

// A 7 x 8 basin, 5 m deep, dx = 10 m, at rest after the initial state.
ModelState still_basin()
{
    return make_still_flat_basin(7, 8, 10.0f, 5.0f);
}

// Index ranges of the coefficient fields.
struct Range {
    int i0, i1, j0, j1;
};
Range x_faces(const ModelState &s)
{
    return {2, s.grid.nx, 2, s.grid.ny};
} // x-face terms, the west, own and east weights of both directions
Range y_faces(const ModelState &s)
{
    return {2, s.grid.nx, 2, s.grid.ny - 1};
} // y-face terms
Range y_lines(const ModelState &s)
{
    return {1, s.grid.nx, 2, s.grid.ny - 1};
} // the south, own and north weights of both directions, y.rhs_old

template <class F> void for_range(const Range &r, F &&f)
{
    for (int j = r.j0; j <= r.j1; ++j)
        for (int i = r.i0; i <= r.i1; ++i)
            f(i, j);
}

TEST(MomentumCoefficients, StillWaterHasNoOldLevelForcing)
{
    ModelState s = still_basin();
    for_range(x_faces(s), [&](int i, int j) {
        for (TermOf f : {&MomentumTerms::divergence_old, &MomentumTerms::k_behind, &MomentumTerms::k_ahead,
                         &MomentumTerms::k_side_behind, &MomentumTerms::k_side_ahead, &MomentumTerms::rhs_old})
            EXPECT_EQ((s.x.*f)(i, j), 0.0f) << i << "," << j;
    });
    for_range(y_faces(s), [&](int i, int j) {
        for (TermOf f : {&MomentumTerms::divergence_old, &MomentumTerms::k_behind, &MomentumTerms::k_ahead,
                         &MomentumTerms::k_side_behind, &MomentumTerms::k_side_ahead})
            EXPECT_EQ((s.y.*f)(i, j), 0.0f) << i << "," << j;
    });
    for_range(y_lines(s), [&](int i, int j) { EXPECT_EQ(s.y.rhs_old(i, j), 0.0f) << i << "," << j; });
}

struct UpwindCase {
    const char *name;
    Field &(*deciding)(ModelState &);
    bool x_terms; // the weights of x-momentum, else those of y-momentum
    TermOf first, own, second;
    bool along_x;     // a = 0.5 wup / dx, else / dy
    bool all_columns; // range i = 1..nx, j = 2..ny-1; else i = 2..nx, j = 2..ny
};

class Upwind : public ::testing::TestWithParam<UpwindCase> {};

TEST_P(Upwind, SideChosenFromTheSignOfTheDecidingValue)
{
    const UpwindCase c = GetParam();
    for (float sign : {-1.0f, 0.0f, 0.5f}) {
        SCOPED_TRACE(::testing::Message() << "deciding value " << sign);
        ModelState s = still_basin();
        s.grid.dy = 20.0f; // tell the two spacings apart
        c.deciding(s).fill(sign);
        momentum_coefficients(s.grid, s.constants, s.clock, s.bed, s.flow, s.faces, s.x, s.y);

        const float a = 0.5f / (c.along_x ? s.grid.dx : s.grid.dy);
        const Range r = c.all_columns ? y_lines(s) : x_faces(s);
        MomentumTerms &m = c.x_terms ? s.x : s.y;
        for_range(r, [&](int i, int j) {
            if (sign < 0.0f) {
                EXPECT_EQ((m.*c.first)(i, j), 0.0f) << i << "," << j;
                EXPECT_EQ((m.*c.own)(i, j), -a) << i << "," << j;
                EXPECT_EQ((m.*c.second)(i, j), a) << i << "," << j;
            } else {
                EXPECT_EQ((m.*c.first)(i, j), -a) << i << "," << j;
                EXPECT_EQ((m.*c.own)(i, j), a) << i << "," << j;
                EXPECT_EQ((m.*c.second)(i, j), 0.0f) << i << "," << j;
            }
        });
    }
}

INSTANTIATE_TEST_SUITE_P(
    Triples, Upwind,
    ::testing::Values(UpwindCase{"XFluxAlongX", [](ModelState &s) -> Field & { return s.flow.qxo; }, true,
                                 &MomentumTerms::c_w, &MomentumTerms::c_we, &MomentumTerms::c_e, true, false},
                      UpwindCase{"XFluxAlongY", [](ModelState &s) -> Field & { return s.faces.vfx; }, true,
                                 &MomentumTerms::c_s, &MomentumTerms::c_sn, &MomentumTerms::c_n, false, true},
                      UpwindCase{"YFluxAlongX", [](ModelState &s) -> Field & { return s.faces.ufy; }, false,
                                 &MomentumTerms::c_w, &MomentumTerms::c_we, &MomentumTerms::c_e, true, false},
                      UpwindCase{"YFluxAlongY", [](ModelState &s) -> Field & { return s.flow.qyo; }, false,
                                 &MomentumTerms::c_s, &MomentumTerms::c_sn, &MomentumTerms::c_n, false, true}),
    [](const ::testing::TestParamInfo<UpwindCase> &p) { return std::string(p.param.name); });

struct AdvectionCase {
    const char *name;
    bool xflux;   // x-momentum (x.rhs_old), else y-momentum (y.rhs_old)
    bool along_x; // advected along x, else along y
    float sign;   // direction of flow
};

class OldAdvection : public ::testing::TestWithParam<AdvectionCase> {};

TEST_P(OldAdvection, HalfAnUpwindDifferenceOfTheMomentumFlux)
{
    // q = sign * 0.01 k^2 along the advection direction k, advected by a
    // velocity c = sign * (2 + 0.1 k) in the direction of q. The upwind
    // difference of c q is backward for positive flow and forward for
    // negative flow; the curvature of q and the varying c tell the two
    // sides, and the face each velocity belongs to, apart.
    const AdvectionCase c = GetParam();
    ModelState s = still_basin();
    Field &q = c.xflux ? s.flow.qxo : s.flow.qyo;
    const bool own_direction = c.xflux == c.along_x;
    Field &vel = own_direction ? (c.xflux ? s.flow.uo : s.flow.vo) : (c.xflux ? s.faces.vfx : s.faces.ufy);
    for_each_place(s, [&](int i, int j) {
        const float k = static_cast<float>(c.along_x ? i : j);
        q(i, j) = c.sign * 0.01f * k * k;
        vel(i, j) = c.sign * (2.0f + 0.1f * k);
    });
    momentum_coefficients(s.grid, s.constants, s.clock, s.bed, s.flow, s.faces, s.x, s.y);

    const double a = 0.5 / 10.0;
    const double dt = s.clock.dt;
    const double sign = c.sign;
    auto flux = [&](double k) { return sign * (2.0 + 0.1 * k) * sign * 0.01 * k * k; };
    const Field &rq = c.xflux ? s.x.rhs_old : s.y.rhs_old;
    for_range(y_faces(s), [&](int i, int j) {
        const double k = c.along_x ? i : j;
        const double adv = sign > 0.0 ? a * (flux(k) - flux(k - 1.0)) : a * (flux(k + 1.0) - flux(k));
        const double expected = static_cast<double>(q(i, j)) / dt - adv;
        EXPECT_NEAR(rq(i, j), expected, 1e-6 * (std::fabs(expected) + 1.0)) << i << "," << j;
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, OldAdvection,
                         ::testing::Values(AdvectionCase{"XAlongXPositive", true, true, 1.0f},
                                           AdvectionCase{"XAlongXNegative", true, true, -1.0f},
                                           AdvectionCase{"XAlongYPositive", true, false, 1.0f},
                                           AdvectionCase{"XAlongYNegative", true, false, -1.0f},
                                           AdvectionCase{"YAlongXPositive", false, true, 1.0f},
                                           AdvectionCase{"YAlongXNegative", false, true, -1.0f},
                                           AdvectionCase{"YAlongYPositive", false, false, 1.0f},
                                           AdvectionCase{"YAlongYNegative", false, false, -1.0f}),
                         [](const ::testing::TestParamInfo<AdvectionCase> &p) { return std::string(p.param.name); });

TEST(MomentumCoefficients, ViscousExchangeSharesEachLinkBetweenItsTwoFaces)
{
    ModelState s = still_basin();
    // distinct viscosity on every link, one unit of old flux on face (4,4)
    for_each_place(s, [&](int i, int j) {
        s.x.nu_along(i, j) = static_cast<float>(i);
        s.x.nu_across(i, j) = 10.0f * static_cast<float>(j);
        s.y.nu_along(i, j) = static_cast<float>(j);
        s.y.nu_across(i, j) = 10.0f * static_cast<float>(i);
    });
    s.flow.qxo(4, 4) = 1.0f;
    s.flow.qyo(4, 4) = 1.0f;
    momentum_coefficients(s.grid, s.constants, s.clock, s.bed, s.flow, s.faces, s.x, s.y);

    // x: the links of face (4,4) go west through x.nu_along(4,4), east
    // through x.nu_along(5,4), south through x.nu_across(4,4), north through
    // x.nu_across(4,5); no surface slope and no velocity, so the old level
    // is the flux over dt and the exchange alone
    EXPECT_EQ(s.x.rhs_old(3, 4), 4.0f);
    EXPECT_EQ(s.x.rhs_old(5, 4), 5.0f);
    EXPECT_EQ(s.x.rhs_old(4, 3), 40.0f);
    EXPECT_EQ(s.x.rhs_old(4, 5), 50.0f);
    EXPECT_EQ(s.x.rhs_old(5, 5), 0.0f);
    EXPECT_FLOAT_EQ(s.x.rhs_old(4, 4), 1.0f / s.clock.dt - 99.0f);
    // y: south through y.nu_along(4,4), north through y.nu_along(4,5), west
    // through y.nu_across(4,4), east through y.nu_across(5,4)
    EXPECT_FLOAT_EQ(s.y.rhs_old(4, 4), 1.0f / s.clock.dt - 99.0f);
    EXPECT_EQ(s.y.rhs_old(4, 3), 4.0f);
    EXPECT_EQ(s.y.rhs_old(4, 5), 5.0f);
    EXPECT_EQ(s.y.rhs_old(3, 4), 40.0f);
    EXPECT_EQ(s.y.rhs_old(5, 4), 50.0f);
    EXPECT_EQ(s.y.rhs_old(5, 5), 0.0f);
}

TEST(MomentumCoefficients, NoViscousLinksInTheCornerCell)
{
    // Every link factor is 1 but in the four corner cells of the grid; of
    // those, the faces of the momentum terms reach only the x faces of cell
    // (nx, ny) (the y faces stop short of the walls, and face 1 is the
    // inflow's).
    ModelState s = still_basin();
    for (Field *f : {&s.x.nu_along, &s.x.nu_across, &s.y.nu_along, &s.y.nu_across})
        f->fill(1.0f);
    momentum_coefficients(s.grid, s.constants, s.clock, s.bed, s.flow, s.faces, s.x, s.y);
    const int nx = s.grid.nx, ny = s.grid.ny;
    for (TermOf f : {&MomentumTerms::k_behind, &MomentumTerms::k_ahead, &MomentumTerms::k_side_behind,
                     &MomentumTerms::k_side_ahead}) {
        for_range(x_faces(s), [&](int i, int j) {
            EXPECT_EQ((s.x.*f)(i, j), i == nx && j == ny ? 0.0f : 1.0f) << "x face " << i << "," << j;
        });
        for_range(y_faces(s), [&](int i, int j) { EXPECT_EQ((s.y.*f)(i, j), 1.0f) << "y face " << i << "," << j; });
    }
}

struct PressureCase {
    const char *name;
    float eta_lo, eta_hi, bed; // old surfaces west/south and east/north of face (4,4)
    double expected;           // in units of g/(4 dx) (D_lo + D_hi) = 2.4525
};

class OldPressure : public ::testing::TestWithParam<PressureCase> {};

TEST_P(OldPressure, HalfGradientOfTheClippedSurface)
{
    const PressureCase c = GetParam();
    for (bool x : {true, false}) {
        SCOPED_TRACE(x ? "x face" : "y face");
        ModelState s = still_basin();
        s.flow.etao(x ? 3 : 4, 4) = c.eta_lo;
        s.flow.etao(4, x ? 4 : 5) = c.eta_hi;
        (x ? s.bed.zbx : s.bed.zby)(4, 4) = c.bed;
        momentum_coefficients(s.grid, s.constants, s.clock, s.bed, s.flow, s.faces, s.x, s.y);
        // no flow: the old level is minus the pressure term alone
        const float pg = -(x ? s.x.rhs_old(4, 4) : s.y.rhs_old(4, 4));
        const double expected = c.expected * (9.81 / 40.0 * 10.0);
        EXPECT_NEAR(pg, expected, 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OldPressure,
                         ::testing::Values(PressureCase{"RisingSurface", 0.0f, 0.1f, -5.0f, 0.1},
                                           PressureCase{"FallingSurface", 0.2f, -0.1f, -5.0f, -0.3},
                                           PressureCase{"BothBelowBed", 0.0f, 0.1f, 0.5f, 0.0},
                                           PressureCase{"BothAtBed", 0.5f, 0.5f, 0.5f, 0.0},
                                           PressureCase{"OneAboveBed", 0.0f, 0.8f, 0.5f, 0.3}),
                         [](const ::testing::TestParamInfo<PressureCase> &p) { return std::string(p.param.name); });

TEST(MomentumCoefficients, OldHalfDivergences)
{
    ModelState s = still_basin();
    for_each_place(s, [&](int i, int j) {
        s.flow.qxo(i, j) = 0.3f * static_cast<float>(i);
        s.flow.qyo(i, j) = 0.2f * static_cast<float>(j);
    });
    momentum_coefficients(s.grid, s.constants, s.clock, s.bed, s.flow, s.faces, s.x, s.y);
    const double dt = s.clock.dt;
    for_range(x_faces(s),
              [&](int i, int j) { EXPECT_NEAR(s.x.divergence_old(i, j), 0.3 * dt / 20.0, 1e-7) << i << "," << j; });
    for_range(y_faces(s),
              [&](int i, int j) { EXPECT_NEAR(s.y.divergence_old(i, j), 0.2 * dt / 20.0, 1e-7) << i << "," << j; });
}

TEST(PerStepTerms, FirstComputesTheStepThenTheCoefficientsWithIt)
{
    ModelState s = still_basin();
    s.flow.qxo.fill(2.0f);
    per_step_terms(s.grid, s.constants, s.scheme, s.control, s.fronts, s.clock, s.bed, s.flow, s.faces, s.x, s.y);
    // the time step of this call already includes the old flow
    EXPECT_LT(s.clock.dt, 0.45f * s.grid.dx / std::sqrt(s.constants.g * 5.0f));
    EXPECT_FLOAT_EQ(s.x.rhs_old(3, 4), 2.0f / s.clock.dt);
}

} // namespace
} // namespace vq::testing
