#pragma once
// A record of the surface at the western boundary read from a file, in place
// of the short series of the control file: samples at their own times, for
// the whole edge or for every boundary row.
//
// Layouts:
//   CSV  "time,surface"          one surface for the edge (scaled along it
//                                by the boundary factors of the control file)
//   CSV  "time,j1,j2,...,jN"     one surface per boundary row j = 1..N
//   NetCDF  time(time), surface(time) or surface(time, j)
// A CSV file has its header line first; '#' starts a comment; blank lines are
// skipped. Times are seconds from the start of the run, strictly increasing.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vq {

struct InflowRecord {
    std::string file;
    int rows = 0;               // 0: one surface for the edge; otherwise the number of rows
    std::vector<float> time;    // s, strictly increasing
    std::vector<float> surface; // m, sample n of row j at n * width() + (j - 1)
    // Where each sample stands: the line of the CSV file (NetCDF: the time
    // index from 1), kept as runs of samples on consecutive lines, each by
    // its first sample and place (one run where no comment or blank line
    // comes between samples).
    std::vector<std::pair<std::size_t, int>> place_runs;
    const char *place_name = "line";
    int header_line = 0; // line of the CSV header; 0 for NetCDF
    // A NetCDF record whose values are still in the file: its declaration
    // was read, and the count of its samples.
    bool values_pending = false;
    std::size_t declared_samples = 0;

    bool per_row() const { return rows > 0; }
    std::size_t width() const { return rows > 0 ? static_cast<std::size_t>(rows) : 1; }
    std::size_t samples() const { return time.size(); }
    // Sample n stands at `place`; samples are added in order.
    void add_place(std::size_t n, int place);
    int place(std::size_t n) const;
    // "FILE, line 12: " for messages about sample n.
    std::string where(std::size_t n) const;
};

// Largest boundary record file read (4 GiB: millions of samples of
// thousands of rows).
inline constexpr std::uintmax_t max_record_bytes = std::uintmax_t{1} << 32;

// Reads a CSV or NetCDF record (told apart by the first bytes of the file).
// Throws InputError naming the file when it is not a regular file or is too
// large, and naming the file and line of a malformed header or row, a
// value that is not a finite number, or a time that does not increase.
InflowRecord read_inflow_file(const std::string &file);
// The same, but of a NetCDF record only its declaration (variables, units,
// sizes): its values are read by read_record_values once the grid is known.
InflowRecord read_inflow_declaration(const std::string &file);
// The values of a record read by its declaration, for a grid of ny rows: a
// record of other rows, or larger than the memory left, is refused before
// anything is read. Nothing to do for a record read whole.
void read_record_values(InflowRecord &r, int ny);
InflowRecord parse_inflow_csv(const std::string &file, std::string_view text);
// The NetCDF layout, its declaration only when `values` is false; throws
// InputError in a build without NetCDF support.
InflowRecord read_inflow_netcdf(const std::string &file, bool values = true);

// Checks the record against the run: a per-row record has one column for each
// of the ny rows, and the samples cover the run from time 0 to comp_time.
void check_inflow_record(const InflowRecord &r, int ny, float comp_time);

} // namespace vq
