#pragma once
// The grid file: the one text layout of every gridded input and output.
//
// Line 1 is a header (nx, ny in 5 columns each, three reals in 10 columns with
// 2 decimals). Then one block per i holding (i, 1..ny), ten 8-column fields
// to a line, every block starting on a new line. A file has a number of
// decimals d: the decimals written, and on reading the implied decimals of a
// field written without a decimal point.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "input/input_error.hpp"
#include "state/field.hpp"

namespace vq {

// Writes x right-justified in `width` columns with `decimals` decimals,
// rounded from its exact binary value to nearest, ties to even (as printf
// rounds); a value whose text needs more columns is written as `width`
// asterisks. Returns out + width.
char* format_fixed(char* out, float x, int width, int decimals);
// An integer right-justified in `width` columns, asterisks if it does not fit.
char* format_int(char* out, int n, int width);

// Reads one 8-column field: blanks anywhere are ignored, an empty field is 0,
// a field without a decimal point has `decimals` implied decimals. False if
// the field is not a number.
bool read_field(std::string_view field, int decimals, float& x);

// Reads the nx blocks of a grid file into f(1..nx, 1..ny), starting at line
// index `first` of `lines`. Throws InputError naming the file, the line and the
// value when a line is missing or a field is not a number.
void read_blocks(const std::string& file, const std::vector<std::string_view>& lines, std::size_t first,
                 Field& f, int nx, int ny, int decimals);

// Opens a grid file, skips its header line and reads its blocks.
void read_grid_file(const std::string& file, Field& f, int nx, int ny, int decimals);

struct GridHeader {
    int nx = 0, ny = 0;
    float r1 = 0.0f, r2 = 0.0f, dx = 0.0f;
};

// Formats a whole grid file in memory: header, then value(i, j) for every
// block; then writes it to `file` (created or replaced). Throws OutputError
// naming the file when it cannot be created or written.
template <class Value>
void write_grid_file(const std::string& file, const GridHeader& h, int decimals, Value value);

void write_text_file(const std::string& file, const std::string& text);

// Appends the header line of a grid file.
void append_header(std::string& out, const GridHeader& h);

template <class Value>
void write_grid_file(const std::string& file, const GridHeader& h, int decimals, Value value)
{
    std::string out;
    const std::size_t lines_per_block = (static_cast<std::size_t>(h.ny) + 9) / 10;
    out.reserve(64 + static_cast<std::size_t>(h.nx) * (static_cast<std::size_t>(h.ny) * 8 + lines_per_block));
    append_header(out, h);
    std::size_t pos = out.size();
    out.resize(out.capacity());
    char* p = out.data() + pos;
    for (int i = 1; i <= h.nx; ++i) {
        for (int j = 1; j <= h.ny; ++j) {
            p = format_fixed(p, value(i, j), 8, decimals);
            if (j % 10 == 0 || j == h.ny) *p++ = '\n';
        }
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
    write_text_file(file, out);
}

} // namespace vq
