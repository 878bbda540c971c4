#pragma once
// The grid file: the one text layout of every gridded input and output.
//
// Line 1 is a header (nx, ny in 5 columns each, three reals in 10 columns with
// 2 decimals). Then one block per i holding (i, 1..ny), ten 8-column fields
// to a line, every block starting on a new line. A file has a number of
// decimals d: the decimals written, and on reading the implied decimals of a
// field written without a decimal point.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "io/errors.hpp"
#include "io/list_reader.hpp"
#include "io/output_file.hpp"
#include "state/field.hpp"
#include "state/parallel.hpp"

namespace vq {

// Writes x right-justified in `width` columns with `decimals` decimals,
// rounded from its exact binary value to nearest, ties to even (as printf
// rounds); a value whose text needs more columns is written as `width`
// asterisks. Returns out + width.
char *format_fixed(char *out, float x, int width, int decimals);
// An integer right-justified in `width` columns, asterisks if it does not fit.
char *format_int(char *out, int n, int width);

// Reads one 8-column field: blanks anywhere are ignored, an empty field is 0,
// a field without a decimal point has `decimals` implied decimals. False if
// the field is not a number. blank_inside tells whether a blank stood
// between two of its characters (" 1 1 1 1" reads as 1111).
bool read_field(std::string_view field, int decimals, float &x, bool &blank_inside);
bool read_field(std::string_view field, int decimals, float &x);

// Reads the nx blocks of a grid file into f(1..nx, 1..ny) from `lines`, whose
// next line is line index `first` (0-based) of the file. Throws InputError
// naming the file, the line and the value when a line is missing, a field is
// not a number, or the last line of the file, without its line end, stops
// short of its fields (a file cut short). Warns once per file of a field with
// blanks between its characters: the file was probably written in free format.
void read_blocks(const std::string &file, LineCursor lines, std::size_t first, Field &f, int nx, int ny, int decimals);

// The lines of a grid file's text after its header line (line index 1 on).
LineCursor block_lines(std::string_view text);

// Opens a grid file (a regular file no larger than an nx x ny grid can need),
// skips its header line and reads its blocks.
void read_grid_file(const std::string &file, Field &f, int nx, int ny, int decimals);

struct GridHeader {
    int nx = 0, ny = 0;
    float r1 = 0.0f, r2 = 0.0f, dx = 0.0f;
};

// Writes a grid file (created or replaced, whole or not at all: see
// OutputFile): header, then value(i, j) for every block. Every block has the same length (ny fields of 8 characters and
// its line ends), so the blocks are formatted side by side on all threads, a
// few hundred kilobytes at a time, and written in order; value is called from
// several threads at once and must only read. Throws OutputError naming the
// file when it cannot be created or written.
template <class Value> void write_grid_file(const std::string &file, const GridHeader &h, int decimals, Value value);
// The same into an output file the caller completes (several files that
// are to appear together).
template <class Value> void write_grid(OutputFile &out, const GridHeader &h, int decimals, Value value);
// The same with a header line of the caller's (ending in a newline), for a
// header whose reals need more than 2 decimals or 10 columns.
template <class Value>
void write_grid_file(const std::string &file, const std::string &header, int nx, int ny, int decimals, Value value);

// Appends the header line of a grid file.
void append_header(std::string &out, const GridHeader &h);

// The characters of one block of ny values.
inline std::size_t block_length(int ny)
{
    return static_cast<std::size_t>(ny) * 8 + (static_cast<std::size_t>(ny) + 9) / 10;
}

template <class Value> char *format_block(char *p, int i, int ny, int decimals, Value &value)
{
    for (int j = 1; j <= ny; ++j) {
        p = format_fixed(p, value(i, j), 8, decimals);
        if (j % 10 == 0 || j == ny) *p++ = '\n';
    }
    return p;
}

template <class Value>
void write_grid(OutputFile &out, const std::string &header, int nx, int ny, int decimals, Value value)
{
    out.write(header.data(), header.size());
    if (nx > 0 && ny > 0) {
        const std::size_t len = block_length(ny);
        const int per_piece = static_cast<int>(std::max<std::size_t>(1, (std::size_t{1} << 19) / len));
        const int pieces = (nx + per_piece - 1) / per_piece;
        std::string buf(static_cast<std::size_t>(std::min(per_piece, nx)) * len, ' ');
        [[maybe_unused]] const int team = team_size(static_cast<long>(nx) * static_cast<long>(ny));
        for (int piece = 0; piece < pieces; ++piece) {
            const int i0 = 1 + piece * per_piece;
            const int n = std::min(per_piece, nx - i0 + 1);
#pragma omp parallel for schedule(static) num_threads(team)
            for (int k = 0; k < n; ++k)
                format_block(buf.data() + static_cast<std::size_t>(k) * len, i0 + k, ny, decimals, value);
            out.write(buf.data(), static_cast<std::size_t>(n) * len);
        }
    }
}

template <class Value> void write_grid(OutputFile &out, const GridHeader &h, int decimals, Value value)
{
    std::string header;
    append_header(header, h);
    write_grid(out, header, h.nx, h.ny, decimals, value);
}

template <class Value>
void write_grid_file(const std::string &file, const std::string &header, int nx, int ny, int decimals, Value value)
{
    OutputFile out(file);
    write_grid(out, header, nx, ny, decimals, value);
    out.close();
}

template <class Value> void write_grid_file(const std::string &file, const GridHeader &h, int decimals, Value value)
{
    std::string header;
    append_header(header, h);
    write_grid_file(file, header, h.nx, h.ny, decimals, value);
}

} // namespace vq
