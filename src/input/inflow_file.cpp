/*
 * Reads a record of the boundary surface from CSV or NetCDF and checks it against itself and
 * against the run. The leading bytes of the file choose the format. A CSV record is read whole at
 * once, in two passes over its lines; a NetCDF record can first be read as a declaration, and
 * read_record_values fetches its values once ny is known. check_inflow_record looks at the first
 * and last sample, so it comes after the values are in. Messages find the place of a sample
 * through the runs kept in place_runs.
 */
#include "input/inflow_file.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "io/errors.hpp"
#include "io/input_file.hpp"
#include "io/list_reader.hpp"
#include "io/message_text.hpp"
#include "io/number_text.hpp"

namespace vq {

namespace {

std::string_view trim(std::string_view t)
{
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
        t.remove_suffix(1);
    return t;
}

// The cells of a line, into `cells` (kept from line to line: no allocation
// per line).
void split_cells(std::string_view line, std::vector<std::string_view> &cells)
{
    // The cells are views into the line, so they must be used before the next line is fetched.
    cells.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        // Empty cells are kept: "1,,3" gives three cells, the middle one empty, so the column
        // count stays right and cell_number refuses the gap.
        cells.push_back(
            trim(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
        if (comma == std::string_view::npos) return;
        start = comma + 1;
    }
}

// A whole cell as a single-precision number, correctly rounded.
bool cell_number(std::string_view t, float &x)
{
    // from_chars does not accept a leading plus, so it is dropped here. A lone "+" is left in
    // place and fails below.
    if (t.size() > 1 && t[0] == '+') t.remove_prefix(1);
    const auto r = std::from_chars(t.data(), t.data() + t.size(), x);
    // The number must use up the whole cell, so "1.5m" is refused. Texts such as "inf" and "nan"
    // do parse; check_samples rejects them later.
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// "j7": the name of the column of boundary row 7.
std::string row_column(std::size_t j)
{
    std::string name(1, 'j');
    return name.append(std::to_string(j));
}

// The header names the layout: "time,surface", or "time,j1,...,jN".
int header_rows(const std::string &file, int line, const std::vector<std::string_view> &cells)
{
    const auto fail = [&]() {
        throw InputError(file + ", line " + std::to_string(line) +
                         ": the header must be 'time,surface' (one surface for the edge) or 'time,j1,j2,...,jN' "
                         "(one surface per boundary row)");
    };
    if (cells.size() < 2 || cells[0] != "time") fail();
    // Zero rows stands for one surface for the whole edge, as per_row and width expect.
    if (cells.size() == 2 && cells[1] == "surface") return 0;
    // Column c must be called j followed by c, so "time,j1,j2" gives 2 rows and "time,j2,j1" is
    // refused at its second column.
    for (std::size_t c = 1; c < cells.size(); ++c)
        if (cells[c] != row_column(c))
            throw InputError(file + ", line " + std::to_string(line) + ": column " + std::to_string(c + 1) +
                             " of the header is '" + printable(cells[c]) +
                             "'; a per-row record names its columns j1, j2, ... in order (expected '" + row_column(c) +
                             "')");
    return static_cast<int>(cells.size()) - 1;
}

// Every value finite and the times strictly increasing, as the model holds them.
void check_samples(const InflowRecord &r)
{
    // Later checks take the first and last time, which an empty record does not have.
    if (r.samples() == 0) throw InputError(r.file + ": the record holds no sample");
    const std::size_t w = r.width();
    for (std::size_t n = 0; n < r.samples(); ++n) {
        if (!std::isfinite(r.time[n]))
            throw InputError(r.where(n) + "the time " + float_text(r.time[n]) + " is not finite");
        for (std::size_t j = 0; j < w; ++j)
            if (!std::isfinite(r.surface[n * w + j]))
                throw InputError(r.where(n) + "the surface" +
                                 (r.per_row() ? " of row j = " + std::to_string(j + 1) : "") + " is not finite (" +
                                 float_text(r.surface[n * w + j]) + ")");
        // Times are compared as stored, so 16777216 and 16777217, distinct in the file, become the
        // same float and are refused.
        if (n > 0 && !(r.time[n] > r.time[n - 1]))
            throw InputError(r.where(n) + "the time " + float_text(r.time[n]) +
                             " s does not increase (the sample before is at " + float_text(r.time[n - 1]) +
                             " s; times must be strictly increasing in single precision)");
    }
}

// A file that cannot be opened counts as not NetCDF and goes on to the CSV reader.
bool is_netcdf(const std::string &file)
{
    std::FILE *f = std::fopen(file.c_str(), "rb");
    if (!f) return false;
    unsigned char head[8] = {};
    const std::size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // The byte counts guard against short files. NetCDF-4 files are HDF5 files, hence the second
    // signature.
    const bool classic = n >= 4 && std::memcmp(head, "CDF", 3) == 0 && (head[3] == 1 || head[3] == 2 || head[3] == 5);
    const bool hdf5 = n == 8 && std::memcmp(head, "\x89HDF\r\n\x1a\n", 8) == 0;
    return classic || hdf5;
}

} // namespace

std::string InflowRecord::where(std::size_t n) const
{
    return file + ", " + place_name + " " + std::to_string(place(n)) + ": ";
}

void InflowRecord::add_place(std::size_t n, int p)
{
    if (place_runs.empty() || static_cast<std::size_t>(p - place_runs.back().second) != n - place_runs.back().first)
        place_runs.emplace_back(n, p);
}

int InflowRecord::place(std::size_t n) const
{
    const auto after = std::upper_bound(place_runs.begin(), place_runs.end(), n,
                                        [](std::size_t m, const auto &run) { return m < run.first; });
    // No run starts at or before n, as when no place was recorded.
    if (after == place_runs.begin()) return 0;
    const auto &run = *(after - 1);
    return run.second + static_cast<int>(n - run.first);
}

namespace {

// The record from its lines, given by `open()` as often as asked (each a
// source with next(line)): once to count the lines of values, so that its
// arrays are sized once, then to read them. The record is held once, in
// single precision; no line is kept.
template <class Open> InflowRecord parse_csv_lines(const std::string &file, Open open)
{
    InflowRecord r;
    r.file = file;
    bool header = false;
    std::size_t most_samples = 0;
    {
        // This pass also counts the header, so the result is an upper bound used only to reserve
        // storage. The block ends the first source before the second one is opened.
        auto count = open();
        std::string_view l;
        while (count.next(l))
            if (!trim(l.substr(0, l.find('#'))).empty()) ++most_samples;
    }
    std::vector<std::string_view> cells;
    auto lines = open();
    std::string_view l;
    // Blank and comment lines are counted too, so the numbers in messages match the file.
    for (int line = 1; lines.next(l); ++line) {
        // Without a '#', find returns npos and substr keeps the whole line.
        l = trim(l.substr(0, l.find('#')));
        if (l.empty()) continue;
        split_cells(l, cells);
        if (!header) {
            r.rows = header_rows(file, line, cells);
            r.header_line = line;
            header = true;
            r.time.reserve(most_samples);
            // The room needed depends on the width, which is known only once the header has been
            // read.
            r.surface.reserve(most_samples * r.width());
            continue;
        }
        const std::size_t w = r.width();
        // One column for the time and w for the surfaces.
        if (cells.size() != w + 1)
            throw InputError(file + ", line " + std::to_string(line) + ": " + std::to_string(cells.size()) +
                             " columns, the header has " + std::to_string(w + 1));
        float t = 0.0f;
        if (!cell_number(cells[0], t))
            throw InputError(file + ", line " + std::to_string(line) + ": the time '" + printable(cells[0]) +
                             "' is not a number");
        // Must precede the push, while the size of time is still the index of the new sample.
        r.add_place(r.time.size(), line);
        r.time.push_back(t);
        for (std::size_t c = 1; c <= w; ++c) {
            float v = 0.0f;
            if (!cell_number(cells[c], v))
                throw InputError(file + ", line " + std::to_string(line) + ": the surface" +
                                 (r.per_row() ? " of row j = " + std::to_string(c) : "") + " '" + printable(cells[c]) +
                                 "' is not a number");
            // Appending in column order yields the layout n * width() + (j - 1) that readers of
            // surface rely on.
            r.surface.push_back(v);
        }
    }
    // A file with nothing but blanks and comments ends here; one with a header but no samples is
    // refused by check_samples.
    if (!header) throw InputError(file + ": the file has no header line ('time,surface' or 'time,j1,j2,...,jN')");
    check_samples(r);
    return r;
}

} // namespace

InflowRecord parse_inflow_csv(const std::string &file, std::string_view text)
{
    // A byte-order mark left by a spreadsheet program is not part of the header.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // Each call gives a new cursor at the start of the text, as the two passes require.
    return parse_csv_lines(file, [text]() { return LineCursor(text); });
}

InflowRecord read_inflow_declaration(const std::string &file)
{
    // Only a regular file of a sane size is read: a folder, a pipe or a device
    // would fail late or never end.
    std::error_code ec;
    // The error_code forms report failure by value instead of throwing, so that the message can
    // name the file.
    const auto status = std::filesystem::status(file, ec);
    if (ec || !std::filesystem::exists(status))
        throw InputError(file + ": cannot open the file for reading (it does not exist or is not readable)");
    if (!std::filesystem::is_regular_file(status)) throw InputError(file + ": not a regular file");
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (!ec && size > max_record_bytes)
        throw InputError(file + ": the file holds " + std::to_string(size) +
                         " bytes, more than a boundary record may (" + std::to_string(max_record_bytes) + ")");
    // Only the declaration is read here, because the number of grid rows may not be known yet.
    if (is_netcdf(file)) return read_inflow_netcdf(file, false);
    // read a block at a time: the record is held, not the text of the file
    return parse_csv_lines(file, [&file]() { return LineFile(file, max_record_bytes, "a boundary record"); });
}

void read_record_values(InflowRecord &r, int ny)
{
    // CSV records leave values_pending false, so they return here unchanged.
    if (!r.values_pending) return;
    // The condition repeats the first test of check_inflow_record, which therefore throws before
    // it touches the times, still empty at this point. The 0.0f is never looked at.
    if (r.per_row() && r.rows != ny) check_inflow_record(r, ny, 0.0f); // refused, naming the rows
    // Replaces the whole record, so references into the old arrays do not survive this call.
    r = read_inflow_netcdf(r.file);
    check_samples(r);
}

InflowRecord read_inflow_file(const std::string &file)
{
    InflowRecord r = read_inflow_declaration(file);
    // Passing the record's own row count makes the row test pass, since there is no grid to
    // compare with.
    read_record_values(r, r.rows);
    return r;
}

void check_inflow_record(const InflowRecord &r, int ny, float comp_time)
{
    if (r.per_row() && r.rows != ny)
        throw InputError(
            r.file +
            (r.header_line > 0 ? ", line " + std::to_string(r.header_line) : std::string(", variable surface")) +
            ": the record has a surface for " + std::to_string(r.rows) +
            " boundary rows, the grid has ny = " + std::to_string(ny) + " rows");
    // Needs at least one sample, so a record with pending values must go through
    // read_record_values first.
    const float first = r.time.front(), last = r.time.back();
    if (first > 0.0f)
        throw InputError(r.where(0) + "the record starts at " + float_text(first) + " s, " + float_text(first) +
                         " s after the start of the run; its first time must be 0 or earlier");
    // The end may fall exactly on comp_time. A record ending at 3590 s for a run of 3600 s is
    // refused as 10 s short; the difference is taken in double to avoid further rounding.
    if (last < comp_time)
        throw InputError(r.where(r.samples() - 1) + "the record ends at " + float_text(last) + " s, " +
                         number_text(static_cast<double>(comp_time) - static_cast<double>(last), float_digits) +
                         " s before the end of the run (comp_time = " + float_text(comp_time) +
                         " s); it must reach comp_time");
}

} // namespace vq
