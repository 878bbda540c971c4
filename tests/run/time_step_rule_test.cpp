// The time step from two Courant numbers (--courant FLOW,WAVE): the limit of
// each speed on its own, and a run-up under it as stable and as wet as under
// the default step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "hydro/step_terms.hpp"
#include "run/time_loop.hpp"
#include "support/model_builder.hpp"
#include "support/quiet_schedule.hpp"

namespace vq::testing {
namespace {

struct RuleCase {
    const char *name;
    float dx, dy, depth, flow, wave, dtmax;
    float speed; // m/s of the old flow through one interior cell; 0 for none
};

class RuleTimeStep : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RuleTimeStep, EachSpeedOnItsOwnLimit)
{
    const RuleCase c = GetParam();
    ModelState s = make_flat_basin(7, 8, c.dx, c.depth);
    s.grid.dy = c.dy;
    s.control.dtmax = c.dtmax;
    s.scheme.courant = TimeStepRule{true, c.flow, c.wave};
    build_initial_state(s);
    // a uniform flux through cell (4, 5): both of its x faces carry it
    const float h = std::max(c.depth, 0.4f);
    s.flow.qxo(4, 5) = s.flow.qxo(5, 5) = c.speed * h;
    step_terms(s.grid, s.constants, s.scheme, s.control, s.fronts, s.clock, s.bed, s.flow, s.faces);

    const double g = 9.81, spacing = std::min(c.dx, c.dy);
    const double depth = c.depth, speed = c.speed, flow_number = c.flow, wave_number = c.wave;
    const double first = 0.5 * spacing / std::sqrt(g * std::max(depth, 1.0));
    const double wave = wave_number * spacing / std::sqrt(g * std::max(depth, 0.4));
    const double flow = speed > 0.0 ? flow_number * spacing / speed : 1e30;
    const double cap = std::min(first * (wave_number / 0.5), 10.0);
    const double dt = std::max(std::min({cap, wave, flow, static_cast<double>(c.dtmax)}), std::min(first / 100, 0.01));
    EXPECT_NEAR(s.clock.dt, dt, 3e-6 * dt);
    EXPECT_EQ(s.clock.dtdx, s.clock.dt / s.grid.dx);
    EXPECT_EQ(s.clock.dt2dy, s.clock.dt / (2.0f * s.grid.dy));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RuleTimeStep,
    ::testing::Values(RuleCase{"LongWave", 20.0f, 20.0f, 5.0f, 0.45f, 1.2f, 100.0f, 0.0f},
                      RuleCase{"SmallerSpacing", 20.0f, 10.0f, 5.0f, 0.45f, 0.6f, 100.0f, 0.0f},
                      RuleCase{"FastFlow", 20.0f, 20.0f, 5.0f, 0.45f, 0.6f, 100.0f, 30.0f},
                      RuleCase{"SlowFlowDoesNotCount", 20.0f, 20.0f, 5.0f, 0.45f, 0.6f, 100.0f, 2.0f},
                      RuleCase{"FirstEstimateScaled", 20.0f, 20.0f, 0.1f, 0.45f, 0.6f, 100.0f, 0.0f},
                      RuleCase{"UpperBound", 20.0f, 20.0f, 5.0f, 0.45f, 0.6f, 0.5f, 0.0f},
                      RuleCase{"TenSecondCeiling", 1000.0f, 1000.0f, 5.0f, 0.45f, 3.0f, 100.0f, 0.0f}),
    [](const ::testing::TestParamInfo<RuleCase> &p) { return std::string(p.param.name); });

// A wave running up a beach and draining again, in a basin walled by land:
// the steps, the water balance and the highest surface on the beach.
struct RunUp {
    int steps = 0;
    double balance = 0.0; // |stored - inflow| / water exchanged
    float highest = 0.0f; // m, the highest surface on the upper beach
    bool finite = true;
};

RunUp run_up(const TimeStepRule &rule)
{
    ModelState s;
    s.scheme.courant = rule;
    prepare(s, walled_basin(true));
    const auto stored = [&] {
        double v = 0.0;
        for (int j = 3; j <= s.grid.ny - 1; ++j)
            for (int i = 2; i <= s.grid.nx - 2; ++i)
                v += static_cast<double>(s.flow.eta(i, j));
        return v * static_cast<double>(s.grid.dx) * static_cast<double>(s.grid.dy);
    };
    const auto face_flux = [&](const Field &q) {
        double sum = 0.0;
        for (int j = 3; j <= s.grid.ny - 1; ++j)
            sum += static_cast<double>(q(2, j));
        return sum;
    };
    RunUp r;
    const double v0 = stored();
    double inflow = 0.0, exchanged = 0.0;
    Schedule sch = quiet();
    try {
        while (s.clock.time < s.control.comp_time) {
            const double old_flux = face_flux(s.flow.qxo);
            time_step(s, sch);
            const double q = 0.5 * static_cast<double>(s.clock.dt) * (old_flux + face_flux(s.flow.qx)) *
                             static_cast<double>(s.grid.dy);
            inflow += q;
            exchanged += std::fabs(q);
            ++r.steps;
            for (int j = 5; j <= 12; ++j)
                for (int i = 22; i <= 30; ++i)
                    if (s.flow.D(i, j) > 0.01f) r.highest = std::max(r.highest, s.flow.eta(i, j));
        }
    } catch (const RunFailure &) {
        r.finite = false;
    }
    r.balance = std::fabs(stored() - v0 - inflow) / exchanged;
    return r;
}

TEST(TimeStepRule, RunUpAsUnderTheDefaultStepInFewerSteps)
{
    const RunUp base = run_up(TimeStepRule{});
    const RunUp rule = run_up(TimeStepRule{true, 0.45f, 1.0f});
    ASSERT_TRUE(base.finite && rule.finite);
    // Measured: 149 steps under the default step (pinned: the default is
    // untouched) and 65 under 0.45,1, the long wave in the 3 m of the basin
    // setting both; the highest surface on the beach 0.678 and 0.665 m; both
    // balances closed to 2e-7.
    EXPECT_EQ(base.steps, 149);
    EXPECT_LT(rule.steps * 2, base.steps);
    EXPECT_LT(base.balance, 1e-4);
    EXPECT_LT(rule.balance, 1e-4);
    EXPECT_GT(base.highest, 0.1f);
    EXPECT_NEAR(rule.highest, base.highest, 0.03f * base.highest);
}

// A small pulse down an open channel, whose edge rows are wet and explicit:
// beyond about 0.7 of a cell per step they, and the inner iteration, need
// the surface's answer in the lines (long_wave_coupling.hpp) to stay stable.
TEST(TimeStepRule, LongWaveFasterThanACellPerStepKeepsItsSpeed)
{
    ModelState s;
    s.scheme.courant = TimeStepRule{true, 0.45f, 1.5f};
    const Scenario c = pulse_channel();
    prepare(s, c);
    const int i1 = 20, i2 = 80, j = 15;
    const float front = 0.002f;
    float f1 = -1.0f, f2 = -1.0f, largest = 0.0f;
    int steps = 0;
    Schedule sch = quiet();
    while (s.clock.time < s.control.comp_time) {
        time_step(s, sch); // throws RunFailure if the solution blows up
        ++steps;
        if (f1 < 0.0f && s.flow.eta(i1, j) > front) f1 = s.clock.time;
        if (f2 < 0.0f && s.flow.eta(i2, j) > front) f2 = s.clock.time;
        for (int jj = 2; jj <= s.grid.ny; ++jj)
            for (int i = 1; i <= s.grid.nx; ++i)
                largest = std::max(largest, std::fabs(s.flow.eta(i, jj)));
    }
    ASSERT_GT(f2, f1);
    const double speed = static_cast<double>(i2 - i1) * static_cast<double>(c.dx) / static_cast<double>(f2 - f1) /
                         std::sqrt(9.81 * static_cast<double>(pulse_channel_depth));
    // Measured: 82 steps (273 under the default step), the front at 0.953
    // of sqrt(g h) (0.992), no surface above the pulse's 2 cm.
    EXPECT_LT(steps * 3, 273);
    EXPECT_NEAR(speed, 1.0, 0.06);
    EXPECT_LE(largest, 0.02f);
}

} // namespace
} // namespace vq::testing
