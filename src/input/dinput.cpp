/*
 * Fills the model state from the control file and the grid files it names, throwing InputError on
 * values the model cannot use. The control records come first because they hold the file names and
 * switches; the bathymetry then gives nx and ny and sizes the grid, and roughness, occupancy and
 * sediment fill fields of that size. All steps share one ModelState, so their order matters.
 * Roughness, occupancy and grain size start from a uniform value that a grid file may replace.
 */
#include "input/dinput.hpp"

#include <algorithm>
#include <cstdio>

#include "input/control_file.hpp"
#include "io/errors.hpp"
#include "io/grid_file.hpp"
#include "io/list_reader.hpp"
#include "io/system_memory.hpp"

namespace vq {

namespace {

std::string value_text(float x)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(x));
    return buf;
}

void check_range(const std::string& file, const char* what, const char* name, int v, int lo, int hi)
{
    // Both bounds are accepted values.
    if (v < lo || v > hi)
        throw InputError(file + ": " + what + " " + name + " = " + std::to_string(v) + " is outside the accepted range " +
                         std::to_string(lo) + ".." + std::to_string(hi));
}

// A negative roughness or occupancy would put a negative number under the
// square root of the composite Manning coefficient.
void check_not_negative(const Field& f, int nx, int ny, const std::string& file, const char* what)
{
    // Cells are visited in the block order of the grid files, so the message names the first bad
    // cell met there.
    for (int i = 1; i <= nx; ++i)
        for (int j = 1; j <= ny; ++j)
            if (f(i, j) < 0.0f)
                throw InputError(file + ": " + what + " at cell (i = " + std::to_string(i) + ", j = " + std::to_string(j) +
                                 ") is " + value_text(f(i, j)) + "; it must not be negative");
}

// A large grid is refused before its fields are allocated when they would
// not fit the memory the process may still take.
void check_grid_memory(const std::string& file, int nx, int ny, bool sediment)
{
    const std::size_t need = ModelState::grid_bytes(nx, ny, sediment);
    const AvailableMemory have = available_memory();
    if (need > have.bytes)
        throw InputError(file + ": a grid of " + std::to_string(nx) + " x " + std::to_string(ny) + " cells needs " +
                         bytes_text(need) + " for the fields of the model" + (sediment ? " (with sediment)" : "") +
                         ", but only " + bytes_text(have.bytes) + " of memory are " + have.source);
}

} // namespace

void read_bathymetry(ModelState& s)
{
    // The name is padded with blanks in the state and must be trimmed before it can serve as a
    // path.
    const std::string file = trimmed(s.depfile);
    parse_bathymetry(s, file, read_whole_file(file));
}

// The header goes into locals and passes its checks before the state is touched, so a refused
// header leaves the state as it was. A bad block further down is found only after the grid has
// been allocated.
void parse_bathymetry(ModelState& s, const std::string& file, std::string_view text)
{
    ListReader r(file, text);
    int nx = 0, ny = 0;
    float r1 = 0.0f, r2 = 0.0f, dx = 0.0f;
    r.begin_record(1, "bathymetry header");
    r.integer(nx, "nx");
    r.integer(ny, "ny");
    r.real(r1, "first header real");
    r.real(r2, "second header real");
    r.real(dx, "dx");
    r.end_record();
    check_range(file, "number of cells in x", "nx", nx, 2, s.large_grid ? large_grid_max : max_nx);
    check_range(file, "number of cells in y", "ny", ny, 2, s.large_grid ? large_grid_max : max_ny);
    // Written as a negated comparison so that a dx that is not a number is refused too.
    if (!(dx > 0.0f))
        throw InputError(file + ": grid spacing dx = " + value_text(dx) + " is not positive (it must be > 0)");
    // Must come before allocate_grid. Sediment fields count towards the need unless the switch is
    // "no", the same test dinput uses before it allocates them.
    if (s.large_grid) check_grid_memory(file, nx, ny, !switch_equals(s.sedsw, "no"));

    s.allocate_grid(nx, ny);
    s.bathy_header_r1 = r1;
    s.bathy_header_r2 = r2;
    s.dx = dx;
    // The blocks start at the line after the header record. The 2 is the number of implied
    // decimals: a field "1234" without a point is read as 12.34.
    read_blocks(file, r.lines(), r.next_line(), s.dep, nx, ny, 2);
    s.dy = s.dx;
    // A non-zero isign flips the sign of the file's values. This has to precede the depth below,
    // which takes ground under the still water level as negative.
    if (s.isign != 0)
        for (int j = 1; j <= ny; ++j)
            for (int i = 1; i <= nx; ++i) s.dep(i, j) = -s.dep(i, j);
    for (int i = 1; i <= nx; ++i)
        for (int j = 1; j <= ny; ++j) {
            s.eta(i, j) = 0.0f;
            s.etao(i, j) = 0.0f;
            // With a still water level of 0, dep = -5 gives a depth of 5, and dep = 2 is dry land
            // with depth 0.
            s.D(i, j) = std::max(s.etao(i, j) - s.dep(i, j), 0.0f);
        }
}

void write_processed_bathymetry(const ModelState& s)
{
    // The two header reals pass through unchanged from the input, while dep is written as the
    // model holds it, after any sign change.
    const GridHeader h{s.nx, s.ny, s.bathy_header_r1, s.bathy_header_r2, s.dx};
    write_grid_file(processed_bathymetry_name, h, 2, [&](int i, int j) { return s.dep(i, j); });
}

// For both fields the uniform value is set first, a file overwrites it when its switch is
// non-zero, and only the source in use is checked for negatives. Occupancy is capped at 99 last,
// so the divisor 100 - occ stays at least 1.
void set_roughness_and_occupancy(ModelState& s)
{
    s.rgh.fill(0.0f);
    for (int j = 1; j <= s.ny; ++j)
        for (int i = 1; i <= s.nx; ++i) s.rgh(i, j) = s.rgh0;
    if (s.irgh != 0) {
        // Five implied decimals: a field "3500" without a point is a roughness of 0.035.
        read_grid_file(trimmed(s.rghfile), s.rgh, s.nx, s.ny, 5);
        check_not_negative(s.rgh, s.nx, s.ny, trimmed(s.rghfile), "roughness");
    } else if (s.rgh0 < 0.0f) {
        throw InputError(std::string(control_file_name) + ", record 6: uniform roughness rgh0 = " + value_text(s.rgh0) +
                         " must not be negative");
    }

    for (int j = 1; j <= s.ny; ++j)
        for (int i = 1; i <= s.nx; ++i) s.occ(i, j) = s.occ0;
    if (s.iocc != 0) {
        read_grid_file(trimmed(s.occfile), s.occ, s.nx, s.ny, 2);
        check_not_negative(s.occ, s.nx, s.ny, trimmed(s.occfile), "occupancy");
    } else if (s.occ0 < 0.0f) {
        throw InputError(std::string(control_file_name) + ", record 8: uniform occupancy occ0 = " + value_text(s.occ0) +
                         " must not be negative");
    }
    // The building term divides by 100 - occ.
    for (int j = 1; j <= s.ny; ++j)
        for (int i = 1; i <= s.nx; ++i) s.occ(i, j) = std::min(s.occ(i, j), 99.0f);
}

// Grain parameters need a positive grain size, grains heavier than water and
// a porosity below 1 (the bulk factor is 1/(1 - porosity)); otherwise every
// derived value is infinite or not a number.
void check_sediment_values(const ModelState& s)
{
    const std::string ctl = control_file_name;
    // The negated form also refuses a porosity that is not a number. A porosity of 0.5 gives a
    // bulk factor of 2.
    if (!(s.porosity >= 0.0f && s.porosity < 1.0f))
        throw InputError(ctl + ", record 16: porosity = " + value_text(s.porosity) + " is outside the accepted range 0 <= porosity < 1");
    if (!(s.density > 1.0f))
        throw InputError(ctl + ", record 17: relative density = " + value_text(s.density) +
                         " must be greater than 1 (grains heavier than water)");
    for (int i = 1; i <= s.nx; ++i)
        for (int j = 1; j <= s.ny; ++j)
            if (!(s.d50(i, j) > 0.0f)) {
                // Without grid files each cell holds dmean, so the fault lies in the control file
                // and not in a cell.
                if (s.Ksedc == 0)
                    throw InputError(ctl + ", record 14: grain diameter dmean = " + value_text(s.dmean) + " must be positive");
                // Multiplying by 10000 undoes the conversion in set_sediment_grids, so the message
                // shows the value in the units of the file.
                throw InputError(trimmed(s.d50file) + ": grain size at cell (i = " + std::to_string(i) + ", j = " +
                                 std::to_string(j) + ") is " + value_text(s.d50(i, j) * 10000.0f) + "; it must be positive");
            }
}

void set_sediment_grids(ModelState& s)
{
    // The sediment fields need their storage before anything is read or assigned. The mask file is
    // read whatever Ksedc is.
    s.allocate_sediment();
    read_grid_file(trimmed(s.maskfile), s.mask, s.nx, s.ny, 2);
    for (int j = 1; j <= s.ny; ++j)
        for (int i = 1; i <= s.nx; ++i) {
            s.msf(i, j) = s.m_s;
            s.d50(i, j) = s.dmean;
        }
    // The files replace the uniform values. A grain size of 2.0 in the file becomes 0.0002 m,
    // whereas dmean is used as given.
    if (s.Ksedc != 0) {
        read_grid_file(trimmed(s.msfile), s.msf, s.nx, s.ny, 2);
        read_grid_file(trimmed(s.d50file), s.d50, s.nx, s.ny, 5);
        // the grain-size file is in units of 0.1 mm
        for (int j = 1; j <= s.ny; ++j)
            for (int i = 1; i <= s.nx; ++i) s.d50(i, j) = s.d50(i, j) / 10000.0f;
    }
}

// The echo is written before any grid file is opened, so it is there to consult when a later step
// throws.
void dinput(ModelState& s)
{
    read_control_file(s);
    write_echo_file(s);
    read_bathymetry(s);
    write_processed_bathymetry(s);
    set_roughness_and_occupancy(s);
    if (!switch_equals(s.sedsw, "no")) {
        set_sediment_grids(s);
        check_sediment_values(s);
    }
    // Taken last, so dep0 has the same sign convention as dep.
    s.dep0 = s.dep;
}

} // namespace vq
