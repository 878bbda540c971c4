// Console lines in list-directed form: one leading blank, items one blank
// apart, reals in 16 columns with nine significant digits.
#include <gtest/gtest.h>

#include "io/console.hpp"

namespace vq {
namespace {

TEST(Console, ListDirectedReals)
{
    EXPECT_EQ(list_real(0.454336882f), " 0.454336882    ");
    EXPECT_EQ(list_real(10.0f), "  10.0000000    ");
    EXPECT_EQ(list_real(0.0f), "  0.00000000    ");
    EXPECT_EQ(list_real(5.65578416e-2f), "  5.65578416E-02");
    EXPECT_EQ(list_real(-3.5f), " -3.50000000    ");
    EXPECT_EQ(ConsoleLine().text(" time1=").real(1.0f).text(" dt=").real(0.5f).str(),
              "  time1=   1.00000000      dt=  0.500000000    ");
    EXPECT_EQ(ConsoleLine().text("end of dinput").str(), " end of dinput");
}

} // namespace
} // namespace vq
