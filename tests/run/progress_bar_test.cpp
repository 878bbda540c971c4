// The text of the progress bar: the figures it shows and its width.
#include <gtest/gtest.h>

#include "run/progress_bar.hpp"

namespace vq::testing {
namespace {

TEST(ProgressBar, ShowsTimePercentRateAndTimeLeftWithinTheLine)
{
    // half of 100 s in 10 s of wall-clock time, 500 steps: 10 s left
    const std::string t = ProgressBar::text(50.0f, 100.0f, 500, 10.0, 80);
    EXPECT_NE(t.find(" 50%"), std::string::npos) << t;
    EXPECT_NE(t.find("t = 50.0 of 100.0 s"), std::string::npos) << t;
    EXPECT_NE(t.find("50 steps/s"), std::string::npos) << t;
    EXPECT_NE(t.find("0:10 left"), std::string::npos) << t;
    EXPECT_EQ(t.front(), '[');
    EXPECT_NE(t.find("#."), std::string::npos) << t;
    EXPECT_NE(ProgressBar::text(4000.0f, 8000.0f, 10, 4000.0, 80).find("1:06:40 left"), std::string::npos);
    EXPECT_NE(ProgressBar::text(100.4f, 100.0f, 10, 4.0, 80).find("100%"), std::string::npos);
    // never as wide as the terminal, so that it never wraps
    for (const int columns : {1, 10, 30, 50, 80, 200}) {
        const std::string s = ProgressBar::text(12.5f, 3600.0f, 123456, 7.0, columns);
        EXPECT_LT(static_cast<int>(s.size()), std::max(columns, 1)) << columns << ": " << s;
    }
}

} // namespace
} // namespace vq::testing
