#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "io/console.hpp"
#include "support/sediment_grid.hpp"

namespace vq {
namespace {

using testing::SedimentGrid;

struct GrainCase {
    float d;      // grain diameter [m]
    double dstar; // expected D*
    double theta; // expected flat-bed critical Shields parameter
    double ws;    // expected settling velocity [m/s]
    double qref;  // sqrt((s-1) g d^3)
    double eref;  // D*^0.3 sqrt((s-1) g d)
};

// Reference values in double precision, s = 2.65, nu = 1.36e-6 m²/s; one
// grain per range of the Shields fit and of the settling law.
const GrainCase grain_cases[] = {
    {1e-5f, 0.206075, 0.0, 6.61213e-5, 1.27226e-7, 0.00792107},     // D* <= 1: no threshold; Stokes
    {5e-5f, 1.030374, 0.232925, 0.00165303, 1.42243e-6, 0.0287052}, // first Shields range; Stokes
    {2e-4f, 4.121497, 0.0565578, 0.0206640, 1.13795e-5, 0.0870178}, // second range; transitional
    {1e-3f, 20.60749, 0.0312616, 0.114351, 1.27226e-4, 0.315344},   // fourth range; transitional
    {1e-2f, 206.0749, 0.055, 0.442557, 4.02324e-3, 1.98968},        // beyond 150; drag law
};

TEST(SedimentParameters, GrainParametersOfEachRange)
{
    for (const GrainCase &c : grain_cases) {
        SCOPED_TRACE(c.d);
        SedimentGrid g(4, 4);
        g.for_cells([&](int i, int j) { g.s.sed.d50(i, j) = c.d; });
        g.prepare();
        const SedimentState &f = g.s.sed;
        const double rgd = 1.65 * 9.81 * static_cast<double>(c.d);
        EXPECT_NEAR(f.rgd(2, 3), rgd, 1e-6 * rgd);
        EXPECT_NEAR(f.qref(2, 3), c.qref, 1e-5 * c.qref);
        EXPECT_NEAR(f.eref(2, 3), c.eref, 1e-5 * c.eref);
        EXPECT_NEAR(f.thetasc(2, 3), c.theta, 1e-5 * c.theta);
        EXPECT_NEAR(f.ws(2, 3), c.ws, 1e-5 * c.ws);
    }
}

// The grain parameters follow the gravity of the flow, which a model state
// carries before any input is read.
TEST(SedimentParameters, GrainParametersUseTheGravityOfTheFlow)
{
    SedimentGrid earth(3, 3);
    earth.prepare();
    SedimentGrid heavier(3, 3);
    heavier.s.constants.g = 2.0f * earth.s.constants.g;
    heavier.prepare();
    EXPECT_EQ(heavier.s.sed.rgd(2, 2), 2.0f * earth.s.sed.rgd(2, 2));
    EXPECT_GT(heavier.s.sed.ws(2, 2), earth.s.sed.ws(2, 2));
    EXPECT_GT(heavier.s.sed.qref(2, 2), earth.s.sed.qref(2, 2));
    // and on earth, the worked example below.
    EXPECT_NEAR(earth.s.sed.rgd(2, 2), 1.65 * 9.81 * 0.0002, 1e-9);
}

TEST(SedimentParameters, WorkedExampleOfFineSand)
{
    SedimentGrid g(3, 3);
    const std::string out = g.prepare();
    const float a = std::cbrt((1.65f * 9.81f) / 1.8496e-12f);
    EXPECT_NEAR(a, 20607.0f, 1.0f);
    EXPECT_NEAR(a * 0.0002f, 4.121f, 0.001f);
    EXPECT_NEAR(g.s.sed.thetasc(1, 1), 0.0566f, 0.00005f);
    EXPECT_NEAR(g.s.sed.ws(3, 3), 0.0207f, 0.00005f);
    EXPECT_EQ(g.s.sed.phi, 0.5585054f);
    EXPECT_EQ(g.s.sed.sinphi, 0.5299193f);
    EXPECT_EQ(g.s.sed.bexp, 1.65f);
    EXPECT_EQ(g.s.sed.fca, 0.019f);
    EXPECT_EQ(g.s.sed.fcb, 0.208f);
    EXPECT_EQ(g.s.sed.rpor, 1.0f / (1.0f - 0.4f));
    // The last console line holds the bulk factor alone.
    const std::string last = ConsoleLine().real(g.s.sed.rpor).str() + "\n";
    ASSERT_GE(out.size(), last.size());
    EXPECT_EQ(out.substr(out.size() - last.size()), last);
}

// D* at the ends of each range of the Shields fit; just below or just above
// each limit falls on the other side.
TEST(SedimentParameters, ShieldsRangeLimits)
{
    const float below4 = std::nextafter(4.0f, 0.0f);
    const float above1 = std::nextafter(1.0f, 2.0f);
    struct Case {
        float dstar;
        float expected;
    } cases[] = {
        {1.0f, -7.0f}, // no value: the previous one stays
        {0.5f, -7.0f},
        {above1, 0.24f / above1},
        {below4, 0.24f / below4},
        {4.0f, 0.14f / std::pow(4.0f, 0.64f)},
        {std::nextafter(10.0f, 0.0f), 0.14f / std::pow(std::nextafter(10.0f, 0.0f), 0.64f)},
        {10.0f, 0.04f / std::pow(10.0f, 0.1f)},
        {std::nextafter(20.0f, 0.0f), 0.04f / std::pow(std::nextafter(20.0f, 0.0f), 0.1f)},
        {20.0f, 0.013f * std::pow(20.0f, 0.29f)},
        {std::nextafter(150.0f, 0.0f), 0.013f * std::pow(std::nextafter(150.0f, 0.0f), 0.29f)},
        {150.0f, 0.055f},
        {1.0e6f, 0.055f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dstar);
        EXPECT_EQ(flat_bed_critical_shields(c.dstar, -7.0f), c.expected);
    }
}

TEST(SedimentParameters, SettlingLawRangeLimits)
{
    const float d = 0.0002f, dstar = 4.0f; // only passed through
    const auto stokes = [&](float d3) { return ((d3 * 1.36e-6f) / 18.0f) / d; };
    const auto transitional = [&](float d3) { return (1.36e-5f / d) * (std::sqrt(1.0f + 0.01f * d3) - 1.0f); };
    const float drag = ((std::sqrt(dstar) * 1.496e-6f) * dstar) / d;
    const float above_low = std::nextafter(16.187f, 100.0f);
    const float above_high = std::nextafter(16187.0f, 1e6f);
    EXPECT_EQ(settling_velocity(dstar, 16.187f, d), stokes(16.187f));
    EXPECT_EQ(settling_velocity(dstar, above_low, d), transitional(above_low));
    EXPECT_EQ(settling_velocity(dstar, 16187.0f, d), transitional(16187.0f));
    EXPECT_EQ(settling_velocity(dstar, above_high, d), drag);
}

// Every cell's line, i outer and j inner, as the console line writes it;
// the grid is large enough for the output to span several buffer loads.
TEST(SedimentParameters, OneConsoleLinePerCellInColumnOrder)
{
    const int nx = 150, ny = 160;
    SedimentGrid g(nx, ny);
    g.for_cells(
        [&](int i, int j) { g.s.sed.d50(i, j) = 1e-5f * static_cast<float>(i) + 1e-7f * static_cast<float>(j); });
    const std::string out = g.prepare();

    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(nx * ny + 1));

    const float a = std::cbrt(((2.65f - 1.0f) * 9.81f) / 1.8496e-12f);
    std::size_t k = 0;
    for (int i = 1; i <= nx; ++i)
        for (int j = 1; j <= ny; ++j, ++k) {
            const std::string want = ConsoleLine()
                                         .text(" dstar=")
                                         .real(a * g.s.sed.d50(i, j))
                                         .text(" thetasc=")
                                         .real(g.s.sed.thetasc(i, j))
                                         .str();
            if (lines[k] != want) {
                ADD_FAILURE() << "line " << k << " for cell (" << i << ", " << j << "): '" << lines[k] << "' != '"
                              << want << "'";
                return;
            }
        }
    EXPECT_EQ(lines.back(), ConsoleLine().real(g.s.sed.rpor).str());
}

TEST(SedimentParameters, FaceMasksFromTheNonErodibleMask)
{
    const int nx = 6, ny = 5;
    {
        SedimentGrid g(nx, ny);
        g.prepare();
        for (int j = 0; j <= ny + 1; ++j)
            for (int i = 0; i <= nx + 1; ++i) {
                const float open = (i >= 2 && i <= nx - 1 && j >= 2 && j <= ny - 1) ? 1.0f : 0.0f;
                EXPECT_EQ(g.s.sed.wfx(i, j), open) << i << ", " << j;
                EXPECT_EQ(g.s.sed.wfy(i, j), open) << i << ", " << j;
            }
    }
    {
        // A non-erodible cell closes its four faces; a half mask halves them.
        SedimentGrid g(nx, ny);
        g.s.sed.mask(3, 3) = 1.0f;
        g.s.sed.mask(5, 2) = 0.5f;
        g.prepare();
        const SedimentState &f = g.s.sed;
        EXPECT_EQ(f.wfx(2, 3), 0.0f);
        EXPECT_EQ(f.wfx(3, 3), 0.0f);
        EXPECT_EQ(f.wfy(3, 2), 0.0f);
        EXPECT_EQ(f.wfy(3, 3), 0.0f);
        EXPECT_EQ(f.wfx(4, 3), 1.0f);
        EXPECT_EQ(f.wfy(3, 4), 1.0f);
        EXPECT_EQ(f.wfx(4, 2), 0.5f);
        EXPECT_EQ(f.wfx(5, 2), 0.5f);
        EXPECT_EQ(f.wfy(5, 2), 0.5f);
    }
}

} // namespace
} // namespace vq
