/*
 * Converts between grids of floats and text in fixed columns. For reading, read_grid_file() loads
 * the whole file, block_lines() steps over the header, and read_blocks() cuts each line into
 * 8-column fields that read_field() hands to parse_decimal(). For writing, format_fixed() and
 * format_int() fill exactly the width asked for and return the position after it, so that calls
 * chain along one buffer, as append_header() does. format_fixed() works in integers on the bits of
 * the float and keeps no shared state, so threads can format separate blocks at once.
 */
#include "io/grid_file.hpp"

#include <cstdint>
#include <cstring>

#include "io/input_file.hpp"
#include "io/list_reader.hpp"
#include "io/message_text.hpp"
#include "io/warning.hpp"

namespace vq {

bool parse_decimal(std::string_view tok, int implied, float &x); // list_reader.cpp

namespace {

// Indexed by the number of decimals, which must therefore lie between 0 and 6.
constexpr std::uint64_t pow10[] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull};

char *stars(char *out, int width)
{
    std::memset(out, '*', static_cast<std::size_t>(width));
    return out + width;
}

} // namespace

namespace {

// scaled / 10^d and scaled % 10^d, with the divisor a constant in each case
// so that the division becomes a multiplication.
inline void split_decimals(std::uint64_t scaled, int decimals, std::uint64_t &ip, std::uint64_t &fp)
{
    // With 2 decimals, scaled = 1234 gives ip = 12 and fp = 34. The default case serves 6
    // decimals.
    switch (decimals) {
    case 0:
        ip = scaled, fp = 0;
        return;
    case 1:
        ip = scaled / 10u, fp = scaled % 10u;
        return;
    case 2:
        ip = scaled / 100u, fp = scaled % 100u;
        return;
    case 3:
        ip = scaled / 1000u, fp = scaled % 1000u;
        return;
    case 4:
        ip = scaled / 10000u, fp = scaled % 10000u;
        return;
    case 5:
        ip = scaled / 100000u, fp = scaled % 100000u;
        return;
    default:
        ip = scaled / 1000000u, fp = scaled % 1000000u;
        return;
    }
}

} // namespace

char *format_fixed(char *out, float x, int width, int decimals)
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // Taken from the sign bit, not from x < 0, so negative zero keeps its minus sign.
    const bool negative = (bits >> 31) != 0;
    const int biased = static_cast<int>((bits >> 23) & 0xffu);
    if (biased == 255) {
        const char *t = (bits & 0x7fffffu) ? "NaN" : (negative ? "-Inf" : "Inf");
        const int n = static_cast<int>(std::strlen(t));
        if (n > width) return stars(out, width);
        std::memset(out, ' ', static_cast<std::size_t>(width - n));
        std::memcpy(out + width - n, t, static_cast<std::size_t>(n));
        return out + width;
    }
    // |x| >= 2^27 never fits in the widths used here (at most 10 columns).
    if (biased >= 127 + 27) return stars(out, width);
    // x = m * 2^e exactly; the text is round(m * 10^d * 2^e) with d decimals.
    std::uint64_t scaled = 0;
    // A biased exponent of 0 means zero or a subnormal, far below half of the last decimal, so
    // scaled stays 0.
    if (biased != 0) {
        // Restores the implicit leading bit: m is below 2^24 and p below 2^44. As e is at most 3
        // after the range check above, p << e cannot overflow 64 bits.
        const std::uint64_t m = (bits & 0x7fffffu) | 0x800000u;
        const int e = biased - 150;
        const std::uint64_t p = m * pow10[decimals];
        if (e >= 0) {
            scaled = p << e;
        } else {
            const int sh = -e;
            // A shift of 64 or more would be undefined; p is then far below one half anyway, so 0
            // is the rounded result.
            if (sh < 64) {
                const std::uint64_t q = p >> sh;
                const std::uint64_t r = p & ((std::uint64_t{1} << sh) - 1);
                const std::uint64_t half = std::uint64_t{1} << (sh - 1);
                // Ties go to the even neighbour. With 2 decimals, 0.125 gives q = 12 and r ==
                // half, so it stays 12 (0.12); 0.375 gives q = 37 and r == half, and becomes 38
                // (0.38).
                scaled = q + ((r > half || (r == half && (q & 1u))) ? 1u : 0u);
            }
        }
    }
    std::uint64_t ip, fp;
    split_decimals(scaled, decimals, ip, fp);
    // Every text that fits the widths used here has fewer than ten integer
    // digits; narrower arithmetic is quicker for the digits.
    if (ip >= 1000000000u) return stars(out, width);
    std::uint32_t ip32 = static_cast<std::uint32_t>(ip), fp32 = static_cast<std::uint32_t>(fp);
    // Starts at 1 because zero still takes a digit: 0.5 is written with its leading 0. The
    // do-while loop below writes by the same rule, and the two must agree for n to be the true
    // length.
    int digits = 1;
    for (std::uint32_t v = ip32; v >= 10u; v /= 10u)
        ++digits;
    // For -3.5 with 2 decimals this is 1 + 1 + 3 = 5 columns, leaving three blanks in a width of
    // 8.
    const int n = (negative ? 1 : 0) + digits + (decimals > 0 ? decimals + 1 : 0);
    if (n > width) return stars(out, width);
    // Right to left: decimals, point, integer digits, sign, then blanks.
    char *p = out + width;
    // Runs a fixed number of times so that leading zeros of the fraction are kept: fp32 = 5 with 2
    // decimals writes 05.
    for (int k = 0; k < decimals; ++k) {
        *--p = static_cast<char>('0' + fp32 % 10u);
        fp32 /= 10u;
    }
    if (decimals > 0) *--p = '.';
    do {
        *--p = static_cast<char>('0' + ip32 % 10u);
        ip32 /= 10u;
    } while (ip32);
    if (negative) *--p = '-';
    while (p > out)
        *--p = ' ';
    return out + width;
}

char *format_int(char *out, int v, int width)
{
    char buf[16];
    const int n = std::snprintf(buf, sizeof buf, "%d", v);
    if (n > width) return stars(out, width);
    std::memset(out, ' ', static_cast<std::size_t>(width - n));
    std::memcpy(out + width - n, buf, static_cast<std::size_t>(n));
    return out + width;
}

bool read_field(std::string_view field, int decimals, float &x, bool &blank_inside)
{
    // Holds 16 characters without a bounds check, so a field must not have more non-blank ones;
    // read_blocks() passes at most 8 columns.
    char buf[16];
    std::size_t n = 0;
    bool gap = false; // a blank after the first character
    blank_inside = false;
    for (char c : field) {
        if (c != ' ' && c != '\t') {
            // Blanks before the first or after the last character do not count: a trailing blank
            // sets gap, but no character follows to report it.
            blank_inside = blank_inside || gap;
            buf[n++] = c;
        } else if (n > 0) {
            gap = true;
        }
    }
    if (n == 0) {
        x = 0.0f;
        return true;
    }
    return parse_decimal(std::string_view(buf, n), decimals, x);
}

bool read_field(std::string_view field, int decimals, float &x)
{
    bool blank_inside;
    return read_field(field, decimals, x, blank_inside);
}

namespace {

std::string cell_text(int i, int j)
{
    return "(i = " + std::to_string(i) + ", j = " + std::to_string(j) + ")";
}

std::string number_text(float x)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(x));
    return buf;
}

} // namespace

void read_blocks(const std::string &file, LineCursor lines, std::size_t first, Field &f, int nx, int ny, int decimals)
{
    // Rounded up to whole lines: ny = 25 takes 3, ny = 20 takes 2.
    const std::size_t per_block = (static_cast<std::size_t>(ny) + 9) / 10;
    std::size_t line = first;
    bool warned = false;
    for (int i = 1; i <= nx; ++i) {
        for (std::size_t b = 0; b < per_block; ++b, ++line) {
            std::string_view l;
            if (!lines.next(l))
                throw InputError(file + ": the file ends at line " + std::to_string(line) + ", in block " +
                                 std::to_string(i) + " of " + std::to_string(nx) + " (each block takes " +
                                 std::to_string(per_block) + " lines of ten values)");
            // For ny = 25 the third line (b = 2) covers j = 21 to 25, so needed is 40 columns.
            const int j0 = static_cast<int>(b) * 10 + 1;
            const int j1 = j0 + 9 < ny ? j0 + 9 : ny;
            const std::size_t needed = static_cast<std::size_t>(j1 - j0 + 1) * 8;
            // A short line that has its line end is accepted, its absent fields reading as 0. Only
            // an unterminated one is refused; with 20 characters, two fields are whole and the
            // message names j0 + 2 as the first missing value.
            if (!lines.line_ended() && l.size() < needed)
                throw InputError(file + ", line " + std::to_string(line + 1) + ": the file ends inside this line, " +
                                 std::to_string(l.size()) + " of its " + std::to_string(needed) +
                                 " columns, without a line end: it was cut short (an interrupted copy?); "
                                 "the values from " +
                                 cell_text(i, j0 + static_cast<int>(l.size() / 8)) + " on are missing");
            for (int j = j0; j <= j1; ++j) {
                const std::size_t col = static_cast<std::size_t>(j - j0) * 8;
                // The test keeps substr() from throwing when the field starts past the end of the
                // line; a field cut by the end is passed on shortened.
                std::string_view fld = col < l.size() ? l.substr(col, 8) : std::string_view();
                float v;
                bool blank_inside;
                if (!read_field(fld, decimals, v, blank_inside))
                    throw InputError(file + ", line " + std::to_string(line + 1) + ", columns " +
                                     std::to_string(col + 1) + "-" + std::to_string(col + 8) + " " + cell_text(i, j) +
                                     ": " + quoted_value(fld) + " is not a number");
                // warned outlives the lines and blocks, giving one warning per call; the value is
                // stored all the same.
                if (blank_inside && !warned) {
                    warned = true;
                    warning(file + ", line " + std::to_string(line + 1) + ", columns " + std::to_string(col + 1) + "-" +
                            std::to_string(col + 8) + " " + cell_text(i, j) + ": the field " + quoted_value(fld) +
                            " has blanks between its characters and reads as " + number_text(v) +
                            "; the file was probably written in free format, not in 8-column fields");
                }
                // Cells are stored as they are read, so an exception later in the file leaves f
                // partly overwritten.
                f(i, j) = v;
            }
        }
    }
}

LineCursor block_lines(std::string_view text)
{
    LineCursor lines(text);
    std::string_view header;
    // The header is skipped unchecked: the grid size comes from the caller, not from this line.
    lines.next(header);
    return lines;
}

void read_grid_file(const std::string &file, Field &f, int nx, int ny, int decimals)
{
    const std::string text = read_input_file(file, grid_file_limit(nx, ny),
                                             "a grid of " + std::to_string(nx) + " x " + std::to_string(ny) + " cells");
    // Also true for a file holding only a byte-order mark, which read_input_file() has removed by
    // now.
    if (text.empty())
        throw InputError(file + ": the file is empty (a header line and " + std::to_string(nx) + " blocks are needed)");
    read_blocks(file, block_lines(text), 1, f, nx, ny, decimals);
}

void append_header(std::string &out, const GridHeader &h)
{
    // The line takes 5 + 5 + 3 * 10 + 1 = 41 characters. A number too wide for its columns becomes
    // asterisks, as nx = 100000 would, and does not shift the others.
    char buf[64];
    char *p = buf;
    p = format_int(p, h.nx, 5);
    p = format_int(p, h.ny, 5);
    p = format_fixed(p, h.r1, 10, 2);
    p = format_fixed(p, h.r2, 10, 2);
    p = format_fixed(p, h.dx, 10, 2);
    *p++ = '\n';
    out.append(buf, static_cast<std::size_t>(p - buf));
}

} // namespace vq
