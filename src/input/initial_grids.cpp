/*
 * Turns a grid file into a field of offsets in metres and adds such a field to the bed of the
 * model state. Reading compares the header with the run's grid before the field is allocated, then
 * checks the values cell by cell. Applying a bed change needs the bed and eta already set, and a
 * second call adds the change again.
 */
#include "input/initial_grids.hpp"

#include <algorithm>
#include <cmath>

#include "io/errors.hpp"
#include "io/grid_file.hpp"
#include "io/input_file.hpp"
#include "io/list_reader.hpp"
#include "io/number_text.hpp"

namespace vq {

namespace {

constexpr int initial_grid_decimals = 3; // mm, as the snapshots

// nx and ny of a header line: the first two items, in 5 columns each as the
// writers put them, or separated by blanks.
bool header_grid(std::string_view line, int &nx, int &ny)
{
    std::size_t p = 0;
    const auto next_int = [&](int &v) {
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t'))
            ++p;
        const std::size_t start = p;
        while (p < line.size() && line[p] >= '0' && line[p] <= '9')
            ++p;
        // Nine digits at most keep std::stoi within int: 999999999 fits, while a longer run of
        // digits is refused here instead of throwing std::out_of_range.
        if (p == start || p - start > 9) return false;
        v = std::stoi(std::string(line.substr(start, p - start)));
        return true;
    };
    return next_int(nx) && next_int(ny);
}

} // namespace

void read_initial_grid(const std::string &file, Field &f, int nx, int ny)
{
    const std::string text = read_input_file(file, grid_file_limit(nx, ny),
                                             "a grid of " + std::to_string(nx) + " x " + std::to_string(ny) + " cells");
    // Without a newline find gives npos, so the minimum takes the whole text as the header.
    const std::string_view first(text.data(), std::min(text.find('\n'), text.size()));
    int hx = 0, hy = 0;
    if (!header_grid(first, hx, hy))
        throw InputError(file + ": line 1: the header does not begin with the grid's nx and ny (" + std::to_string(nx) +
                         " " + std::to_string(ny) + ")");
    if (hx != nx || hy != ny)
        throw InputError(file + ": line 1: a grid of " + std::to_string(hx) + " x " + std::to_string(hy) +
                         " cells; the bathymetry has " + std::to_string(nx) + " x " + std::to_string(ny));
    f.allocate(nx, ny);
    read_blocks(file, block_lines(text), 1, f, nx, ny, initial_grid_decimals);
    for (int i = 1; i <= nx; ++i)
        for (int j = 1; j <= ny; ++j) {
            const float v = f(i, j);
            // The finite test is needed for NaN, which compares false with the limit and would
            // pass.
            if (!std::isfinite(v) || std::fabs(v) > largest_initial_offset)
                throw InputError(file + ": cell i = " + std::to_string(i) + ", j = " + std::to_string(j) + ": " +
                                 float_text(v) + " m is beyond the +-" + float_text(largest_initial_offset) +
                                 " m an earthquake moves the sea floor or the sea");
        }
}

void apply_bed_change(ModelState &s, const Field &change)
{
    for (int j = 1; j <= s.grid.ny; ++j)
        for (int i = 1; i <= s.grid.nx; ++i) {
            s.bed.dep(i, j) = s.bed.dep(i, j) + change(i, j);
            s.bed.dep0(i, j) = s.bed.dep0(i, j) + change(i, j);
            // Uses the bed already moved above: with eta = 0, a bed of -10 raised by 2 becomes -8
            // and D = 8; a bed above eta gives 0.
            s.flow.D(i, j) = std::max(s.flow.eta(i, j) - s.bed.dep(i, j), 0.0f);
        }
}

} // namespace vq
