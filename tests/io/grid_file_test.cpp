/*
 * Checks the fixed-column grid format from single fields up to whole files. read_field and
 * format_fixed are tested first, on chosen cases and on pseudo-random values compared with the C
 * library. read_blocks is then given text with short, missing and unreadable parts, and last a
 * file from write_grid_file is read back into a second Field. The generators have fixed seeds, so
 * a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "io/errors.hpp"
#include "io/grid_file.hpp"
#include "io/input_file.hpp"
#include "io/list_reader.hpp"

namespace vq {
namespace {

struct FieldCase {
    const char *field;
    int decimals;
    float value;
};

TEST(GridFile, ReadsFieldsWithImpliedDecimalsAndBlanks)
{
    // Without a decimal point the last digits count as decimals: "-1250" with 2 gives -12.5, and
    // "15E1" gives 0.15 times 10, or 1.5. A written point overrides the implied one, blanks
    // between digits are skipped, and a blank or empty field is 0.
    const FieldCase cases[] = {
        {"  -12.50", 2, -12.5f}, {"   -1250", 2, -12.5f},  {"     150", 2, 1.5f},  {"     150", 5, 0.0015f},
        {" 1.5E+02", 2, 150.0f}, {"1.5e-1  ", 5, 0.15f},   {" 1 2. 5 ", 2, 12.5f}, {"        ", 2, 0.0f},
        {"", 3, 0.0f},           {" 2.00000", 5, 2.0f},    {"  15E1  ", 2, 1.5f},  {"   +3.00", 2, 3.0f},
        {"  1.5D+2", 2, 150.0f}, {"  -0.001", 3, -0.001f}, {"     100", 2, 1.0f},
    };
    for (const auto &c : cases) {
        // A starting value that no case expects, so a reader that reports success without storing
        // a result is noticed.
        float x = -99.0f;
        EXPECT_TRUE(read_field(c.field, c.decimals, x)) << c.field;
        EXPECT_EQ(x, c.value) << '"' << c.field << "\" d=" << c.decimals;
    }
    // "1e99" is refused because it overflows a float, the others because they are not complete
    // numbers.
    for (const char *bad :
         {"     abc", "  1.2.3 ", "   --1.0", "  1.0E  ", "    1e99", "     nan", "       -", "   1,5  "}) {
        float x;
        EXPECT_FALSE(read_field(bad, 2, x)) << bad;
    }
}

// Every field reads as the nearest float to its decimal value.
TEST(GridFile, FieldsReadAsNearestFloat)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> value(-5000.0, 5000.0);
    std::uniform_int_distribution<int> decimals(0, 5);
    for (int k = 0; k < 200000; ++k) {
        char text[32];
        const int d = decimals(rng);
        // One text in three is in exponent form. One value in seven is divided by 1e4, which
        // leaves at most 0.5 in magnitude, so that it fits eight columns even with five decimals.
        std::snprintf(text, sizeof text, k % 3 ? "%8.*f" : "%8.*e", d, value(rng) / (k % 7 ? 1.0 : 1e4));
        if (std::strlen(text) > 8) continue;
        float got = 0.0f;
        ASSERT_TRUE(read_field(text, 2, got)) << text;
        const std::string field(text);
        // With no point the two readers rightly differ: "-1234" is -12.34 to read_field with two
        // implied decimals but -1234 to strtof. Such texts are only checked to be readable.
        if (field.find_first_of(".") == std::string::npos) continue;
        EXPECT_EQ(got, std::strtof(field.c_str(), nullptr)) << field;
    }
}

// Builds the string from the width and not from a terminator, so format_fixed has to fill all w
// characters. The width must not exceed the 16 bytes of the buffer.
std::string fixed(float x, int w, int d)
{
    char buf[16];
    format_fixed(buf, x, w, d);
    return std::string(buf, static_cast<std::size_t>(w));
}

TEST(GridFile, WritesValuesAsPrintfRoundsThem)
{
    // A value is judged by its length after rounding: 9999.999 just fills eight columns, while
    // 10000.000 needs nine and becomes asterisks. A negative value loses one column to its sign,
    // which stays even when the digits round to zero.
    EXPECT_EQ(fixed(-12.5f, 8, 2), "  -12.50");
    EXPECT_EQ(fixed(9999.999f, 8, 3), "9999.999");
    EXPECT_EQ(fixed(9999.9996f, 8, 3), "********");
    EXPECT_EQ(fixed(10000.0f, 8, 3), "********");
    EXPECT_EQ(fixed(-999.999f, 8, 3), "-999.999");
    EXPECT_EQ(fixed(-1234.5f, 8, 3), "********");
    EXPECT_EQ(fixed(-0.0001f, 8, 3), "  -0.000");
    EXPECT_EQ(fixed(0.0f, 8, 3), "   0.000");
    EXPECT_EQ(fixed(0.0625f, 8, 3), "   0.062"); // a tie goes to the even digit
    EXPECT_EQ(fixed(1e30f, 8, 3), "********");
    EXPECT_EQ(fixed(0.0009f, 8, 5), " 0.00090");
    EXPECT_EQ(fixed(5.0f, 10, 2), "      5.00");

    // Any float agrees with printf, over the whole range that fits.
    std::mt19937 rng(12345);
    // The default range covers all 32-bit patterns, so very small and very large values,
    // infinities and NaNs turn up as well.
    std::uniform_int_distribution<std::uint32_t> bits;
    for (int d : {2, 3, 5}) {
        for (int k = 0; k < 200000; ++k) {
            std::uint32_t b = bits(rng);
            float x;
            // Copying the bytes turns the bit pattern into a float without breaking the aliasing
            // rules.
            std::memcpy(&x, &b, sizeof x);
            // bring most values into the range where digits matter
            if (std::isfinite(x) && k % 2 == 0) x = std::fmod(x, 20000.0f);
            if (!std::isfinite(x)) continue;
            char want[64];
            // snprintf returns the full length of the text, and the 8 in the format is only a
            // minimum width, so a result above 8 means that the value does not fit.
            int n = std::snprintf(want, sizeof want, "%8.*f", d, static_cast<double>(x));
            std::string expect = n > 8 ? std::string(8, '*') : std::string(want);
            ASSERT_EQ(fixed(x, 8, d), expect) << x;
        }
    }
}

TEST(GridFile, ReadsBlocksOfTenFieldsPerLine)
{
    // ny = 11: two lines per block, the second with one value in columns 1-8
    const std::string text = "header\n"
                             "    1.00    2.00    3.00    4.00    5.00    6.00    7.00    8.00    9.00   10.00\n"
                             "   11.00\n"
                             "    1.00    2.00\n" // a short line reads its missing fields as 0
                             "\n";
    Field f;
    f.allocate(2, 11);
    // The 1 steps over the header line. Two values and then an empty line make up the second
    // block, so its cells from j = 3 to 11 read as 0.
    read_blocks("g.dat", block_lines(text), 1, f, 2, 11, 2);
    EXPECT_EQ(f(1, 10), 10.0f);
    EXPECT_EQ(f(1, 11), 11.0f);
    EXPECT_EQ(f(2, 2), 2.0f);
    EXPECT_EQ(f(2, 3), 0.0f);
    EXPECT_EQ(f(2, 11), 0.0f);
    EXPECT_EQ(f(3, 1), 0.0f); // the halo is untouched
}

TEST(GridFile, MissingLinesAndBadFieldsNameFileLineAndCell)
{
    Field f;
    f.allocate(3, 11);
    // Three blocks of two lines need six lines after the header and only five are here, so the
    // third block lacks its second line.
    const std::string two_blocks =
        "h\n    1.00    2.00    3.00    4.00    5.00    6.00    7.00    8.00    9.00   10.00\n   11.00\n"
        "    1.00\n    2.00\n    1.00\n";
    try {
        read_blocks("bathy.dat", block_lines(two_blocks), 1, f, 3, 11, 2);
        FAIL();
    } catch (const InputError &e) {
        EXPECT_NE(std::string(e.what()).find("bathy.dat"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("block 3"), std::string::npos) << e.what();
    }
    const std::string letters = "h\n    1.00     abc\n";
    f.allocate(1, 2);
    try {
        read_blocks("bathy.dat", block_lines(letters), 1, f, 1, 2, 2);
        FAIL();
    } catch (const InputError &e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("bathy.dat, line 2"), std::string::npos) << m;
        EXPECT_NE(m.find("j = 2"), std::string::npos) << m;
        EXPECT_NE(m.find("abc"), std::string::npos) << m;
    }
}

TEST(GridFile, WriterLayoutReadsBack)
{
    Field f;
    f.allocate(2, 25);
    // Gives each cell its own value, 0.01 to 0.25 for i = 1 and 1.01 to 1.25 for i = 2, so swapped
    // or shifted cells cannot pass unnoticed.
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 25; ++j)
            f(i, j) = static_cast<float>(i * 100 + j) * 0.01f - 1.0f;
    const std::string path = ::testing::TempDir() + "vq_grid_writer.mdt";
    write_grid_file(path, GridHeader{2, 25, 1.5f, -2.0f, 5.0f}, 3, [&](int i, int j) { return f(i, j); });
    const std::string text = read_whole_file(path);
    const auto lines = split_lines(text);
    ASSERT_EQ(lines.size(), 1u + 2u * 3u); // 25 values: lines of 10, 10 and 5
    EXPECT_EQ(lines[0], "    2   25      1.50     -2.00      5.00");
    // The last line of the first block holds five values of eight columns and no padding up to ten
    // values.
    EXPECT_EQ(lines[3].size(), 40u);
    Field g;
    g.allocate(2, 25);
    read_blocks(path, block_lines(text), 1, g, 2, 25, 3);
    // The tolerance is half a unit of the third decimal, the most that rounding on writing may
    // change.
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 25; ++j)
            EXPECT_NEAR(g(i, j), f(i, j), 0.0005f);
    std::remove(path.c_str());
}

} // namespace
} // namespace vq
