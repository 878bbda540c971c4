/*
 * Checks the index range and storage order of a field, the sizing of the model state's fields and
 * the comparison of input switches.
 */
#include <gtest/gtest.h>

#include "state/field.hpp"
#include "state/model_state.hpp"

namespace vq {

TEST(Field, HaloIndicesExistAndStartAtZero)
{
    Field f;
    f.allocate(3, 2);
    EXPECT_EQ(f(0, 0), 0.0f);
    EXPECT_EQ(f(4, 3), 0.0f);
    f(4, 3) = 7.0f;
    f(1, 1) = 2.0f;
    EXPECT_EQ(f(4, 3), 7.0f);
    // i is fastest in storage
    EXPECT_EQ(&f(2, 1) - &f(1, 1), 1);
    // One row is nx + 2 = 3 + 2 values long, halo included.
    EXPECT_EQ(&f(1, 2) - &f(1, 1), 5);
    // Column 31 lies beyond the last halo column, 4, so the answer is zero.
    EXPECT_EQ(f.value_or_zero(31, 1), 0.0f);
}

TEST(ModelState, FieldsSizedToTheGridRead)
{
    ModelState s;
    s.allocate_grid(100, 100);
    EXPECT_FALSE(s.has_sediment());
    // A 100 x 100 grid stays small: well under 10 MB of fields.
    EXPECT_LT(s.field_bytes(), 10u * 1024u * 1024u);
    EXPECT_EQ(s.flow.eta(101, 101), 0.0f);
}

TEST(ModelState, SwitchComparedAsBlankPaddedWord)
{
    EXPECT_TRUE(switch_equals("no", "no"));
    EXPECT_TRUE(switch_equals("no        ", "no"));
    EXPECT_FALSE(switch_equals("NO", "no"));
    // Only trailing blanks count as padding; a leading one makes the words differ.
    EXPECT_FALSE(switch_equals(" no", "no"));
    EXPECT_FALSE(switch_equals("nope", "no"));
    EXPECT_TRUE(switch_equals("yes   ", "yes"));
}

} // namespace vq
