/*
 * Checks the surface elevation that inflow_boundary writes to column 1 from a time series and a
 * factor along the boundary. The helper fills the control values before inflow_setup, and the
 * tests then set clock.time and call inflow_boundary. Expected values are the series interpolated
 * in time, times the factor at row j.
 */
#include <gtest/gtest.h>

#include "run/inflow.hpp"

namespace vq {
namespace {

ModelState boundary(float comp_time, std::initializer_list<float> series, float bfac1, float bfacn, int ny = 5)
{
    ModelState s;
    s.allocate_grid(3, ny);
    s.control.comp_time = comp_time;
    s.control.nts = static_cast<int>(series.size());
    // The series is stored from index 1: three values fill ts[1] to ts[3].
    int k = 1;
    for (float v : series)
        s.control.ts[static_cast<std::size_t>(k++)] = v;
    s.control.bfac1 = bfac1;
    s.control.bfacn = bfacn;
    inflow_setup(s);
    return s;
}

struct InflowCase {
    const char *what;
    float time;
    float expect; // surface at j = 1
};

TEST(Inflow, InterpolatesTheSeriesInTime)
{
    // comp_time 100, three values: dts = 50
    ModelState s = boundary(100.0f, {0.0f, 2.0f, 1.0f}, 1.0f, 1.0f);
    EXPECT_EQ(s.inflow.dts, 50.0f);
    const InflowCase cases[] = {
        {"between samples", 75.0f, 1.5f},         {"at a sample", 50.0f, 2.0f},
        {"first interval", 25.0f, 1.0f},          {"the last step overshoots the run", 120.0f, 1.0f},
        {"far beyond the series", 1000.0f, 1.0f},
    };
    for (const auto &c : cases) {
        s.clock.time = c.time;
        inflow_boundary(s);
        for (int j = 1; j <= s.grid.ny; ++j)
            EXPECT_FLOAT_EQ(s.flow.eta(1, j), c.expect) << c.what << " j=" << j;
    }
    EXPECT_EQ(s.flow.eta(2, 3), 0.0f); // nothing but column 1 is touched
    EXPECT_EQ(s.flow.eta(1, 0), 0.0f);
    EXPECT_EQ(s.flow.eta(1, 6), 0.0f);
}

TEST(Inflow, TwoValuesRampOverTheRun)
{
    ModelState s = boundary(10.0f, {0.0f, 1.0f}, 1.0f, 1.0f);
    s.clock.time = 2.5f;
    inflow_boundary(s);
    EXPECT_FLOAT_EQ(s.flow.eta(1, 2), 0.25f);
}

TEST(Inflow, FactorRunsLinearlyAlongTheBoundary)
{
    // A constant series takes time out of the result; the factor falls by 0.25 a row, so row 2
    // gives 2 * 0.75 = 1.5.
    ModelState s = boundary(100.0f, {2.0f, 2.0f}, 1.0f, 0.0f, 5);
    s.clock.time = 10.0f;
    inflow_boundary(s);
    const float expect[] = {2.0f, 1.5f, 1.0f, 0.5f, 0.0f};
    for (int j = 1; j <= 5; ++j)
        EXPECT_FLOAT_EQ(s.flow.eta(1, j), expect[j - 1]) << j;
}

} // namespace
} // namespace vq
