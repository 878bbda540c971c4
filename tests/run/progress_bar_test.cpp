// The text of the progress bar: the figures it shows and its width.
#include <gtest/gtest.h>

#include "run/progress_bar.hpp"
#include "run/time_left.hpp"

namespace vq::testing {
namespace {

TEST(ProgressBar, ShowsTimePercentRateAndTimeLeftWithinTheLine)
{
    // half of 100 s in 10 s of wall-clock time, 500 steps, 10 s left
    const std::string t = ProgressBar::text(50.0f, 100.0f, 500, 10.0, 10.0, 80);
    EXPECT_NE(t.find(" 50%"), std::string::npos) << t;
    EXPECT_NE(t.find("t = 50.0 of 100.0 s"), std::string::npos) << t;
    EXPECT_NE(t.find("50 steps/s"), std::string::npos) << t;
    EXPECT_NE(t.find("0:10 left"), std::string::npos) << t;
    EXPECT_EQ(t.front(), '[');
    EXPECT_NE(t.find("#."), std::string::npos) << t;
    EXPECT_NE(ProgressBar::text(4000.0f, 8000.0f, 10, 4000.0, 4000.0, 80).find("1:06:40 left"), std::string::npos);
    EXPECT_NE(ProgressBar::text(100.4f, 100.0f, 10, 4.0, 0.0, 80).find("100%"), std::string::npos);
    // never as wide as the terminal, so that it never wraps
    for (const int columns : {1, 10, 30, 50, 80, 200}) {
        for (const std::optional<double> left : {std::optional<double>{}, std::optional<double>{1.0e6}}) {
            const std::string s = ProgressBar::text(12.5f, 3600.0f, 123456, 7.0, left, columns);
            EXPECT_LT(static_cast<int>(s.size()), std::max(columns, 1)) << columns << ": " << s;
        }
    }
    const std::string unknown = ProgressBar::text(5.0f, 100.0f, 50, 2.0, std::nullopt, 80);
    EXPECT_NE(unknown.find("estimating"), std::string::npos) << unknown;
    EXPECT_EQ(unknown.find("left"), std::string::npos) << unknown;
}

// A run that advances 2 simulated seconds per wall-clock second, then slows
// to 1 as the flood comes ashore, sampled four times a second.
struct RunOfTwoRates {
    double slow_from; // wall-clock s
    double sim(double wall) const { return wall < slow_from ? 2.0 * wall : 2.0 * slow_from + (wall - slow_from); }
};

TEST(TimeLeft, WaitsForASteadyRateThenFollowsTheRecentOne)
{
    const RunOfTwoRates run{30.0};
    const double sim_end = 400.0;
    TimeLeft left;
    double wall = 0.0;
    auto at = [&](double until) {
        for (; wall <= until + 1e-9; wall += 0.25)
            left.sample(wall, run.sim(wall));
        return left.seconds_left(sim_end);
    };
    EXPECT_FALSE(at(9.0)) << "a few seconds of rate are no estimate";
    const std::optional<double> steady = at(20.0);
    ASSERT_TRUE(steady);
    EXPECT_NEAR(*steady, (sim_end - 40.0) / 2.0, 1.0);
    // just after the slow-down the recent rate is not steady: no figure
    EXPECT_FALSE(at(40.0));
    // a minute on, the estimate is that of the slower rate, not the average
    const std::optional<double> later = at(100.0);
    ASSERT_TRUE(later);
    EXPECT_NEAR(*later, sim_end - run.sim(100.0), 1.0);
    // at the end nothing is left
    EXPECT_NEAR(at(400.0).value_or(-1.0), 0.0, 1e-9);
}

} // namespace
} // namespace vq::testing
