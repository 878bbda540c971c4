/*
 * Checks the loop that repeats passes over the surface and the two fluxes until they converge or
 * the pass limit is reached. The first test calls converged alone, which compares eta, qx and qy
 * with etai, qxi and qyi, the copies from the start of a pass. The others run the whole loop and
 * look at the pass count it returns, and two of them also at the values it leaves.
 */
#include <gtest/gtest.h>

#include "hydro/inner_iteration.hpp"
#include "hydro/wave_fixture.hpp"
#include "support/threads.hpp"

namespace vq {
namespace {

using testing::for_each_cell;
using testing::for_each_place;
using testing::make_still_flat_basin;

int inner_iteration(ModelState &s)
{
    return vq::inner_iteration(s.grid, s.constants, s.clock, s.scheme, s.bed, s.inflow.incident, s.flow, s.faces, s.x,
                               s.y);
}

// A still basin whose copies of the start of the pass equal the current
// values, with one value then moved.
struct ConvergenceCase {
    const char *what;
    Field Flow::*field;
    int i, j; // in units of the grid: 0 = first, -1 = last (nx or ny), -2 = halo
    // Added to the current value only, so it becomes the difference from the copy.
    float change;
    bool converged;
};

// Lets a case name an edge without the grid size: on the 20 by 30 basin, -1 gives column 20 or row
// 30, and -2 gives 21 or 31.
int place(int k, int n)
{
    return k == -1 ? n : k == -2 ? n + 1 : k;
}

// The window is columns 1 to nx and rows 2 to ny, and a change equal to the tolerance still counts
// as converged.
TEST(InnerIteration, ConvergedWhenNoValueOfTheWindowMovedBeyondItsTolerance)
{
    const ConvergenceCase cases[] = {
        {"flux change at the tolerance", &Flow::qx, 9, 7, 0.001f, true},
        {"x flux beyond it", &Flow::qx, 9, 7, 0.0011f, false},
        {"y flux beyond it, backwards", &Flow::qy, 9, 7, -0.0011f, false},
        {"surface change at its tolerance", &Flow::eta, 9, 7, 0.0001f, true},
        {"surface beyond it", &Flow::eta, 9, 7, 0.00011f, false},
        {"first column, first window row", &Flow::eta, 1, 2, 0.01f, false},
        {"last column, last row", &Flow::qy, -1, -1, 0.01f, false},
        {"the ghost row 1 is outside the window", &Flow::qx, 9, 1, 1.0f, true},
        {"so is the halo column", &Flow::qx, -2, 7, 1.0f, true},
    };
    for (int threads : {1, 2, 4}) {
        const testing::TeamOf team(threads);
        for (const ConvergenceCase &c : cases) {
            ModelState s = make_still_flat_basin(20, 30, 10.0f, 2.0f);
            for_each_place(s, [&](int i, int j) {
                s.flow.etai(i, j) = s.flow.eta(i, j);
                s.flow.qxi(i, j) = s.flow.qx(i, j);
                s.flow.qyi(i, j) = s.flow.qy(i, j);
            });
            // Shows that the state is converged before the change, so a false result afterwards
            // comes from the one value moved.
            ASSERT_TRUE(converged(s.grid, s.constants, s.flow));
            (s.flow.*c.field)(place(c.i, s.grid.nx), place(c.j, s.grid.ny)) += c.change;
            EXPECT_EQ(converged(s.grid, s.constants, s.flow), c.converged) << c.what << ", " << threads << " threads";
        }
    }
}

TEST(InnerIteration, StillWaterTakesOnePassAndStaysStill)
{
    ModelState s = make_still_flat_basin(12, 10, 10.0f, 3.0f);
    // The first pass leaves still water as it was, so the check that follows it already ends the
    // loop.
    EXPECT_EQ(inner_iteration(s), 1);
    for_each_cell(s, [&](int i, int j) {
        EXPECT_EQ(s.flow.eta(i, j), 0.0f) << i << "," << j;
        EXPECT_EQ(s.flow.qx(i, j), 0.0f) << i << "," << j;
        EXPECT_EQ(s.flow.qy(i, j), 0.0f) << i << "," << j;
    });
}

TEST(InnerIteration, StopsAfterTheLastPassWhateverItChanged)
{
    ModelState s = testing::wave_on_a_shelf();
    s.constants.tolq = -1.0f; // every flux counts as changed
    EXPECT_EQ(inner_iteration(s), max_inner_passes);
}

// A wave entering over a shelf: the passes until convergence, and every
// value they leave, are the same on any number of threads.
TEST(InnerIteration, SamePassesAndValuesOnAnyNumberOfThreads)
{
    const ModelState start = testing::wave_on_a_shelf();
    ModelState one = start;
    int passes = 0;
    {
        const testing::TeamOf team(1);
        passes = inner_iteration(one);
    }
    // A count strictly between 1 and the limit means that convergence ended the loop after real
    // changes, so the counts compared below do test the check across threads.
    EXPECT_GT(passes, 1);
    EXPECT_LT(passes, max_inner_passes);
    for (int threads : {2, 4}) {
        const testing::TeamOf team(threads);
        ModelState s = start;
        EXPECT_EQ(inner_iteration(s), passes) << threads << " threads";
        for_each_place(s, [&](int i, int j) {
            // ASSERT_EQ returns from the lambda only, so after a mismatch the scan goes on with
            // the next place.
            ASSERT_EQ(s.flow.eta(i, j), one.flow.eta(i, j)) << i << "," << j << ", " << threads << " threads";
            ASSERT_EQ(s.flow.qx(i, j), one.flow.qx(i, j)) << i << "," << j << ", " << threads << " threads";
            ASSERT_EQ(s.flow.qy(i, j), one.flow.qy(i, j)) << i << "," << j << ", " << threads << " threads";
        });
    }
}

} // namespace
} // namespace vq
